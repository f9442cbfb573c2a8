/*
 * Carries a page's feed into its list state, from the first time the page is shown. The watching
 * part reads the feed and compares versions; a changed version passes the optional throttle, then
 * the active check, then the route hold, and only then reaches the apply hook. The first reading
 * skips all three. Lambdas handed out here hold a QPointer to the feed and do nothing once it is
 * gone.
 */
#include "app/shell/live_feed.h"

#include "app/common/tasks/timing.h"
#include "app/shell/screen.h"
#include "app/widgets/lists/painted_list.h"
#include "app/widgets/scroll/scroll_to_end.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_physics.h"

#include <QEvent>
#include <QPointer>

#include <utility>

namespace {

// The counter is shared by all names: a first feed named "LogsView" gets "LogsView#1", and the
// next feed of any name gets a detail ending in "#2".
QString nextThrottleDetail(const QString &name)
{
    static quint64 serial = 0;
    return name + QLatin1Char('#') + QString::number(++serial);
}

} // namespace

LiveFeed::LiveFeed(Screen *page, ScrollController *controller, Key key, std::function<qint64(cells::Ref &)> read,
                   Hooks hooks, LiveFeedForm form)
    : _page(page)
    , _controller(controller)
    , _tag(key.tag)
    , _throttleDetail(nextThrottleDetail(key.name))
    , _read(std::move(read))
    , _hooks(std::move(hooks))
    , _form(form)
    , _hold(page)
{
    // Only a controller made here is owned; one passed in must outlive its use through the raw
    // pointer.
    if (!_controller) {
        _ownController = sheetScrollController(page);
        _controller = _ownController.get();
    }
    _physics = std::make_shared<ui::FollowEndScrollPhysics>(_hooks.following);
    page->installEventFilter(this);
    const QPointer<LiveFeed> self(this);
    page->onScope<ui::PageActivityScope>(
        [self](const bool &active) {
            if (self)
                self->setActive(active);
        },
        true);
}

// Defined here because deleting the owned controller needs its full type, which the header only
// forward-declares.
LiveFeed::~LiveFeed() = default;

void LiveFeed::followPainted(PaintedList *painted, FloatingScrollbar::LabelBuilder label)
{
    const QPointer<LiveFeed> self(this);
    _toEnd = new ScrollToEndBox(
        painted, _controller, _hooks.following(),
        [self] {
            if (self)
                self->_hooks.leaveEnd();
        },
        [self] {
            if (self)
                self->_hooks.reachEnd();
        });
    _scrollbar = new FloatingScrollbar(painted, _controller,
                                       [self, label = std::move(label)](double fraction) -> std::optional<QString> {
                                           if (!self)
                                               return std::nullopt;
                                           return label(fraction);
                                       });
}

void LiveFeed::setFollowing(bool following)
{
    // Before follow() there is no box to tell; the box reads the current state when it is created.
    if (_toEnd)
        _toEnd->setFollowing(following);
}

bool LiveFeed::eventFilter(QObject *watched, QEvent *event)
{
    // _started stays set, so hiding and showing the page again doesn't register a second watching
    // part.
    if (watched == _page && event->type() == QEvent::Show && !_started) {
        _started = true;
        start();
    }
    return QObject::eventFilter(watched, event);
}

void LiveFeed::start()
{
    // The feed is read once the page is in its window, where the state
    // container is: a sheet makes its pages before it places them. The
    // first reading is shown at once.
    const QPointer<LiveFeed> self(this);
    _page->watch().part([self](cells::Ref &ref) {
        if (!self)
            return;
        const qint64 shownVersion = self->_version;
        self->_version = self->_read(ref);
        // A flag, not the initial version of -1, marks the first reading, so the list is filled
        // whatever version comes first. Afterwards 4 then 4 does nothing, while 4 then 5 asks for
        // a refresh.
        if (!self->_listening) {
            self->_listening = true;
            self->_hooks.apply();
        } else if (self->_version != shownVersion) {
            self->requestRefresh();
        }
    });
    if (!_form.opensAtEnd)
        return;
    // Opens at the newest entry: the end once the rows are laid out.
    ui::FrameTicker::of(_page).addPostFrameCallback(
        [self] {
            // front() needs a position to exist, and the jump is meant for a single attached list.
            if (!self || !self->_controller || self->_controller->positions().size() != 1)
                return;
            ui::ScrubbableScrollPosition *position = self->_controller->positions().front();
            position->jumpTo(position->metrics().maxScrollExtent);
        },
        this);
}

void LiveFeed::requestRefresh()
{
    if (!_tag) {
        refresh();
        return;
    }
    const QPointer<LiveFeed> self(this);
    (void)throttler().call(
        TimingKey(*_tag, _throttleDetail),
        [self] {
            if (self)
                self->refresh();
        },
        kRefreshPeriod);
}

void LiveFeed::refresh()
{
    // Checked after the throttle, so a page left during the window is still marked as behind.
    if (!_active) {
        _behind = true;
        return;
    }
    const QPointer<LiveFeed> self(this);
    _hold.updateWhenRouteSettled([self] {
        if (!self)
            return;
        // Counts later refreshes only; the first fill in start() calls the hook directly.
        ++self->_refreshes;
        self->_hooks.apply();
    });
}

void LiveFeed::setActive(bool active)
{
    _active = active;
    // The order matters: while inactive, the exchange is not evaluated and the mark survives. On
    // return it is cleared, so many missed refreshes cost one.
    if (_active && std::exchange(_behind, false))
        refresh();
}
