#pragma once

// One page of the service-status card's pager: one service's tile, name,
// status and the outbound address of the node that served its check. It
// follows only its own entries (through `serviceEntriesOf`); the card tells
// it whether it is the current page, whether the card's hold is on and
// whether the pager moves.

#include "app/views/dashboard/service_status_content.h"
#include "app/shell/screen.h"

#include <QPointer>

class OutboundIpLine;
class ServiceBadge;
class ServiceTitle;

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
    ServiceEntries _entries;
    ServicePageContent _content;
    bool _shown = false;
    int _builds = 0;
    double _start = 12;
    double _badgeSize = 40;
    double _badgeRadius = 12;
    ServiceBadge *_badge;
    ServiceTitle *_title;
    QWidget *_second = nullptr;
    // The second line while it is the outbound address.
    QPointer<OutboundIpLine> _line;
};
