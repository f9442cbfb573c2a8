#pragma once

// The service-status card: whether well-known services can be reached over
// the current route, one service per page of a small pager, with the
// service's tile, name and status, the outbound address of the node that
// served the check, its delay and page dots. A tap opens the service
// sheet. The card registers only the service under the pager (never while
// it is dragged) and the node of that service's check, the new key before
// the old one goes, and remembers the service the pager settles on.
// The pager (service_pager.h), its pages (service_page.h) and the aside
// (service_aside.h) are its parts.

#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/service_aside.h"
#include "app/views/dashboard/service_page.h"
#include "app/views/dashboard/service_pager.h"
#include "app/views/dashboard/service_status_content.h"
#include "app/views/dashboard/dashboard_registry.h"

#include "platform/cells/cells.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CommonCard;
class QGraphicsOpacityEffect;
class NodeAddressWatch;
class OutboundIpLine;
class ProbeStartHold;
class ServiceBadge;
class ServiceTitle;
class SkeletonText;
class StatusPill;

namespace ui {
class AnimationController;
class DragRecognizer;
} // namespace ui

class ServiceStatusCard final : public ui::View
{
public:
    explicit ServiceStatusCard(QWidget *parent = nullptr);
    ~ServiceStatusCard() override;

    // What the card asks of its page: `choose` stores the service the pager
    // settles on; `watch` and `unwatch` register the service under the
    // pager with the checks (the new one before the old one goes).
    struct Intents
    {
        std::function<void(ServiceTarget)> choose;
        std::function<void(ServiceTarget)> watch;
        std::function<void(ServiceTarget)> unwatch;
    };

    // The card's hold of the route and the node of the shown service's
    // check live in the page's cells.
    void connectTo(cells::ProviderContainer &cells, Intents intents);
    // A change of the enabled list moves the pager to the current service's
    // new place (or its old place clamped) and stores that choice.
    void setContent(const ServiceCardContent &content);

    [[nodiscard]] ServicePager *pager() const { return _pager; }
    [[nodiscard]] ServiceAside *aside() const { return _aside; }
    [[nodiscard]] const ProbeStartHold &hold() const { return *_hold; }
    [[nodiscard]] std::optional<ServiceTarget> shownTarget() const { return _shownTarget; }
    [[nodiscard]] std::optional<QString> shownNode() const;
    [[nodiscard]] std::optional<ServiceTarget> current() const { return _content.current; }

    // What a tap does.
    void _openSheet();

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> openSheet();
    void refresh();
    void _show(std::optional<ServiceTarget> target);
    // Stores and returns the service to show after the enabled list moved
    // from `previous` to `next`; none for an empty list.
    std::optional<ServiceTarget> _onTargetsChanged(const std::optional<QList<ServiceTarget>> &previous,
                                                   const QList<ServiceTarget> &next,
                                                   const std::optional<QString> &saved);
    void _onTargetChanged(int index);
    void layOut();

    DashboardMetrics _metrics;
    Intents _intents;
    std::unique_ptr<ProbeStartHold> _hold;
    std::unique_ptr<NodeAddressWatch> _nodes;
    std::optional<ServiceTarget> _shownTarget;
    ServiceCardContent _content;
    // The enabled list of the last content, to see it change.
    std::optional<QList<ServiceTarget>> _enabled;
    bool _scrolling = false;
    CommonCard *_card;
    QWidget *_body;
    ServicePager *_pager;
    ServiceAside *_aside;
};

// The card for the dashboard page: its pager's choice goes to the page's
// settings action, the shown service's registration to its service-status
// action; `update` hands it the card's content.
[[nodiscard]] DashboardCardBinding serviceStatusCard(Screen &page, QWidget *parent);
