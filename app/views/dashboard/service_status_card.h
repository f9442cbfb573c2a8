#pragma once

// The service-status card: whether well-known services can be reached over
// the current route, one service per page of a small pager, with the
// service's tile, name and status, the outbound address of the node that
// served the check, its delay and page dots. A tap opens the service
// sheet. The card registers only the service under the pager (never while
// it is dragged) and the node of that service's check, the new key before
// the old one goes, and remembers the service the pager settles on.
//
// - ServicePager: one page per service; drags with mouse, touch and
//   trackpad, the arrow keys and the wheel move one page, in 220 ms on an
//   ease-out cubic; a selection made while its own run goes is ignored.
// - ServicePage: one service; it follows only its own entries.
// - ServiceAside: the delay and the page dots, as wide as "0000 ms" or the
//   dots.

#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/service_status_content.h"
#include "app/pages/screen.h"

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

class ServicePage : public Screen
{
public:
    // What the card tells every page.
    struct Flags
    {
        bool isCurrent = false;
        bool held = false;
        bool scrolling = false;
        friend bool operator==(const Flags &, const Flags &) = default;
    };

    ServicePage(ServiceTarget target, QWidget *parent);
    ~ServicePage() override;

    void setFlags(Flags flags);
    // Shows the content again in the look now (a page made before its card
    // joined a window hears of no later look itself).
    void restyle() { present(true); }
    // The card's height and radius give the tile's size and the paddings.
    void setGeometryOf(double startPadding, double badgeSize, double badgeRadius);

    [[nodiscard]] ServiceTarget target() const { return _target; }
    [[nodiscard]] const ServicePageContent &content() const { return _content; }
    [[nodiscard]] ServiceBadge *badge() const { return _badge; }
    // How often the page showed new content.
    [[nodiscard]] int builds() const { return _builds; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    void present(bool force);
    void layOut();

    ServiceTarget _target;
    Flags _flags;
    ProbeEntry<ServiceCheck> _entry;
    ProbeEntry<IpInfo> _ipEntry;
    ServicePageContent _content;
    bool _shown = false;
    int _builds = 0;
    double _start = 12;
    double _badgeSize = 40;
    double _badgeRadius = 12;
    ServiceBadge *_badge;
    ServiceTitle *_title;
    QWidget *_second = nullptr;
};

class ServicePager final : public ui::View
{
public:
    static constexpr std::chrono::milliseconds kDuration{220};

    struct Callbacks
    {
        // Settled on another page, by drag or animation.
        std::function<void(int index)> pageChanged;
        std::function<void()> scrollStarted;
        std::function<void()> scrollEnded;
        // Every movement.
        std::function<void()> moved;
    };

    ServicePager(Callbacks callbacks, QWidget *parent = nullptr);
    ~ServicePager() override;

    // Makes the pages again when the list differs.
    void setTargets(const QList<ServiceTarget> &targets, int index);
    [[nodiscard]] const QList<ServiceTarget> &targets() const { return _targets; }
    [[nodiscard]] const std::vector<ServicePage *> &pages() const { return _pages; }
    [[nodiscard]] ServicePage *pageOf(ServiceTarget target) const;

    // The fractional page.
    [[nodiscard]] double page() const { return _page; }
    [[nodiscard]] int index() const;
    [[nodiscard]] bool isAnimating() const { return _animating; }
    [[nodiscard]] bool isScrolling() const { return _scrolling; }
    [[nodiscard]] const ui::AnimationController &animation() const { return *_animation; }

    // Animates to page i (clamped); ignored while its own animation runs.
    void _select(int index);
    void jumpTo(int index);
    // A wheel signal: the larger of |dx| and |dy| (dy on a tie) steps by
    // its sign; none for no movement. True when taken.
    bool wheel(QPointF delta);
    // A drag: moved by `dx` pixels, then released at `velocity`.
    void dragStart();
    void dragBy(double dx);
    void dragEnd(double velocity);

    void setPageGeometry(double startPadding, double badgeSize, double badgeRadius);
    void restyle();
    // To accessibility: the shown service and its place, "Google, 1/5".
    [[nodiscard]] QString accessibleValue() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setPage(double page);
    void animateTo(int index);
    void settled();
    void layOutPages();
    void refreshFade();

    Callbacks _callbacks;
    QList<ServiceTarget> _targets;
    std::vector<ServicePage *> _pages;
    double _page = 0;
    int _settledIndex = 0;
    bool _animating = false;
    bool _scrolling = false;
    double _from = 0;
    double _to = 0;
    double _start = 12;
    double _badgeSize = 40;
    double _badgeRadius = 12;
    std::unique_ptr<ui::AnimationController> _animation;
    ui::DragRecognizer *_drag;
    QGraphicsOpacityEffect *_fade;
};

class ServiceAside final : public ui::View
{
public:
    ServiceAside(const ServicePager *pager, QWidget *parent = nullptr);
    ~ServiceAside() override;

    void setContent(ServiceAsideContent content, int count);
    [[nodiscard]] const ServiceAsideContent &content() const { return _content; }
    // The width reserved: "0000 ms" or the dots, whichever is wider.
    [[nodiscard]] double reservedWidth() const;
    [[nodiscard]] QList<PageDot> dots() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont numberFont() const;
    [[nodiscard]] QFont unitFont() const;

    const ServicePager *_pager;
    ServiceAsideContent _content;
    int _count = 0;
    SkeletonText *_placeholder;
};

class ServiceStatusCard : public Screen
{
public:
    explicit ServiceStatusCard(QWidget *parent = nullptr);
    ~ServiceStatusCard() override;

    [[nodiscard]] ServicePager *pager() const { return _pager; }
    [[nodiscard]] ServiceAside *aside() const { return _aside; }
    [[nodiscard]] const ProbeStartHold &hold() const { return *_hold; }
    [[nodiscard]] std::optional<ServiceTarget> shownTarget() const { return _shownTarget; }
    [[nodiscard]] std::optional<QString> shownNode() const;
    [[nodiscard]] std::optional<ServiceTarget> current() const { return _current; }

    // What a tap does.
    void _openSheet();

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> openSheet();
    void build(cells::Ref &ref);
    void refresh();
    void _show(std::optional<ServiceTarget> target);
    void _onTargetsChanged(const std::optional<QList<ServiceTarget>> &previous, const QList<ServiceTarget> &next);
    void _onTargetChanged(int index);
    void layOut();

    DashboardMetrics _metrics;
    std::unique_ptr<ProbeStartHold> _hold;
    std::unique_ptr<NodeAddressWatch> _nodes;
    std::optional<ServiceTarget> _shownTarget;
    std::optional<ServiceTarget> _current;
    QList<ServiceTarget> _enabled;
    bool _scrolling = false;
    CommonCard *_card;
    QWidget *_body;
    ServicePager *_pager;
    ServiceAside *_aside;
    cells::Subscription _targetsListener;
};
