/*
 * Feeds one service at a time to the pager, the aside and the node watch, and turns the user's
 * moves into a stored choice. Content comes in through setContent(), and a microtask later
 * refresh() hands it to the parts and lays them out. A settled pager calls the `choose` intent,
 * and the stored choice returns as later content. _show() alone changes which service is
 * registered, and does nothing until connectTo() has supplied the intents.
 */
#include "app/views/dashboard/service_status_card.h"

#include "app/actions/service_status_action.h"
#include "app/actions/settings_action.h"
#include "app/views/dashboard/probe_start_hold.h"
#include "app/shell/screen.h"
#include "app/views/dashboard/route_card_body.h"
#include "app/views/dashboard/service_status_parts.h"
#include "app/views/dashboard/service_status_sheet.h"
#include "app/widgets/cards/card.h"

#include "platform/cells/microtask.h"
#include "platform/cells/task.h"

#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

ServiceStatusCard::ServiceStatusCard(QWidget *parent)
    : View(parent)
    , _body(new RouteCardBody([this] { layOut(); }))
{
    _card = new CommonCard({.type = CommonCardType::plain, .padding = QMarginsF()}, _body, this);
    _card->setOnPressed([this] { _openSheet(); });
    // The aside takes the pager, so the pager is made first, and its `moved` callback reads an
    // _aside that is set only afterwards.
    _pager = new ServicePager({.pageChanged = [this](int index) { _onTargetChanged(index); },
                               .scrollStarted = [this] { _scrolling = true; },
                               .scrollEnded =
                                   [this] {
                                       // The flag falls first because refresh() reads it: still
                                       // set, it would keep the placeholders of a drag and skip
                                       // the registration.
                                       _scrolling = false;
                                       _show(_content.current);
                                       refresh();
                                   },
                               .moved = [this] { _aside->update(); }},
                              _body);
    _aside = new ServiceAside(_pager, _body);
    onScope<DashboardWidgetMetrics>([this](double) { lookChanged(); }, 0.0);
}

void ServiceStatusCard::connectTo(cells::ProviderContainer &cells, Intents intents)
{
    // The intents go in before the hold, whose callback runs refresh() and through it _show().
    _intents = std::move(intents);
    _hold = std::make_unique<ProbeStartHold>(cells, [this] { refresh(); });
    _nodes = std::make_unique<NodeAddressWatch>(cells);
}

void ServiceStatusCard::setContent(const ServiceCardContent &content)
{
    // The first content has no previous list, so it counts as unchanged and stores no choice.
    // Later lists are compared in order, so a mere reordering counts as a change.
    const std::optional<QList<ServiceTarget>> previous = std::exchange(_enabled, content.enabled);
    const bool targetsChanged = previous && *previous != content.enabled;
    _content = content;
    // Registering keys and storing the choice change cells, which the page's
    // watching part may not do: the card follows right after it.
    cells::queueMicrotask(this, [this, previous, targetsChanged, saved = content.saved] {
        // A new choice comes back as the next content; showing this one
        // would register its service for a frame.
        if (targetsChanged) {
            // With A, B, C enabled and B saved, dropping B gives index 1, so C is chosen, while
            // the content's current service has already fallen back to A. They differ, so this
            // refresh is left to the content that brings C.
            const std::optional<ServiceTarget> chosen = _onTargetsChanged(previous, _content.enabled, saved);
            if (chosen && chosen != _content.current && _intents.choose)
                return;
        }
        refresh();
    });
}

ServiceStatusCard::~ServiceStatusCard()
{
    // Unregisters the shown service while the intents still exist. The node watch and the hold go
    // next, and refresh() accepts either being null.
    _show(std::nullopt);
    _nodes.reset();
    _hold.reset();
}

std::optional<QString> ServiceStatusCard::shownNode() const
{
    return _nodes ? _nodes->shownNode() : std::nullopt;
}

void ServiceStatusCard::refresh()
{
    const std::optional<ServiceTarget> current = _content.current;
    const QList<ServiceTarget> &enabled = _content.enabled;
    // An empty list has no current service and gives index 0.
    const int index = current ? int(enabled.indexOf(*current)) : 0;
    _pager->setTargets(enabled, index);
    // During a drag the registration stays with the old service; the end of the drag catches up.
    if (!_scrolling)
        _show(current);
    const ProbeEntry<ServiceCheck> &entry = _content.entry;
    const bool held = _hold && _hold->isActive();
    _aside->setContent(serviceAsideOf(entry, held, _scrolling), int(enabled.size()));
    if (_nodes)
        _nodes->_showNode(entry.value ? entry.value->node() : std::nullopt);
    // Flags are set after setTargets(), which may have replaced the pages.
    for (ServicePage *page : _pager->pages())
        page->setFlags({.isCurrent = current && page->target() == *current, .held = held, .scrolling = _scrolling});
    layOut();
}

void ServiceStatusCard::_show(std::optional<ServiceTarget> target)
{
    // Without a `watch` intent the target is not recorded either, so a later call can still
    // register it.
    if (target == _shownTarget || !_intents.watch)
        return;
    // Recorded before the intents run, so a nested call for the same target stops at the check
    // above. From A to B this watches B, then unwatches A; from none to A it only watches.
    const std::optional<ServiceTarget> previous = std::exchange(_shownTarget, target);
    if (target)
        _intents.watch(*target);
    if (previous && _intents.unwatch)
        _intents.unwatch(*previous);
}

std::optional<ServiceTarget> ServiceStatusCard::_onTargetsChanged(const std::optional<QList<ServiceTarget>> &previous,
                                                                  const QList<ServiceTarget> &next,
                                                                  const std::optional<QString> &saved)
{
    if (next.isEmpty())
        return std::nullopt;
    const int index = indexAfterTargetsChanged(previous, next, saved);
    if (_intents.choose)
        _intents.choose(next.at(index));
    // Waits for a later turn of the event loop, since the pager may still hold the old list here.
    // The card as context cancels the jump if it is destroyed first.
    QTimer::singleShot(0, this, [this, index] {
        if (_pager->index() != index)
            _pager->jumpTo(index);
    });
    return next.at(index);
}

void ServiceStatusCard::_onTargetChanged(int index)
{
    const QList<ServiceTarget> &enabled = _content.enabled;
    // The pager counts in the list it was last given, while _content may already hold a shorter
    // one.
    if (index < 0 || index >= enabled.size())
        return;
    if (_content.current != enabled.at(index) && _intents.choose)
        _intents.choose(enabled.at(index));
}

void ServiceStatusCard::_openSheet()
{
    cells::spawn(openSheet(), QStringLiteral("service status sheet"));
}

QCoro::Task<> ServiceStatusCard::openSheet()
{
    // The card can be destroyed while the sheet is open, so no member may be touched after the
    // wait until this pointer is checked.
    QPointer<ServiceStatusCard> self(this);
    const std::optional<ServiceTarget> chosen = co_await showServiceStatusSheet(this);
    if (!self || !chosen)
        co_return;
    // Looked up after the wait, as the list may have changed meanwhile. Only the pager is moved
    // here; its pageChanged callback stores the choice once it settles.
    const int index = int(_content.enabled.indexOf(*chosen));
    if (index >= 0 && chosen != _content.current)
        _pager->_select(index);
}

int ServiceStatusCard::heightForWidth(int) const
{
    return int(std::lround(_metrics.heightOf(1)));
}

QSize ServiceStatusCard::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void ServiceStatusCard::lookChanged()
{
    const DashboardMetrics metrics = DashboardMetrics::of(this);
    // Compared before the old metrics are overwritten. The size hint depends on them alone, so
    // other look changes need no new geometry.
    const bool sized = !(metrics == _metrics);
    _metrics = metrics;
    const double r = _metrics.radius();
    _card->setShape(ui::BorderRadius{r, r, r, r});
    if (sized)
        updateGeometry();
    _pager->restyle();
    _aside->update();
    layOut();
}

void ServiceStatusCard::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // The card is sized first because layOut() measures the body inside it.
    _card->setGeometry(rect());
    layOut();
}

void ServiceStatusCard::layOut()
{
    const double h = _metrics.heightOf(1);
    const double r = _metrics.radius();
    // With h = 100 and r = 20 the padding is 14, the badge 100 − 28 = 72 and its radius 72 × 20 /
    // 100 = 14.4. A height below twice the padding gives a badge of 0, and a zero height skips the
    // division.
    const double c = 0.7 * r;
    const double s = std::max(0.0, h - 2 * c);
    _pager->setPageGeometry(c, s, h > 0 ? s * r / h : 0);
    const double inset = _metrics.inset();
    const double asideWidth = _aside->reservedWidth();
    const int w = _body->width();
    const int bodyHeight = _body->height();
    // With w = 400, an aside of 60.4 and an inset of 16, the pager gets 324 pixels. The aside is
    // rounded up to 61, so it is not narrower than it asked for.
    const int pagerWidth = std::max(0, int(std::lround(w - asideWidth - inset)));
    _pager->setGeometry(0, 0, pagerWidth, bodyHeight);
    _aside->setGeometry(pagerWidth, 0, int(std::ceil(asideWidth)), bodyHeight);
}


DashboardCardBinding serviceStatusCard(Screen &page, QWidget *parent)
{
    auto *card = new ServiceStatusCard(parent);
    // The card keeps this callback and may outlast the page; a choice made then is dropped.
    const QPointer<Screen> screen(&page);
    // The card releases its service as it goes, after its page's parts: it
    // keeps the action rather than reaching it through the page.
    const std::shared_ptr<ServiceStatusAction> services = page.action(serviceStatusActionProvider);
    card->connectTo(page.container(),
                    {.choose =
                         [screen](ServiceTarget target) {
                             if (screen)
                                 screen->action(settingsActionProvider)->setCurrentService(target);
                         },
                     .watch = [services](ServiceTarget target) { services->watchService(target); },
                     .unwatch = [services](ServiceTarget target) { services->unwatchService(target); }});
    return {card, [card](cells::Ref &ref) { card->setContent(serviceCardContent(ref)); }};
}
