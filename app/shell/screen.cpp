#include "app/shell/screen.h"

#include "app/providers/app_state_cells.h"

#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QPointer>

struct ScreenWatch::Deferred
{
    cells::DeferredEffect effect;
};

ScreenWatch::ScreenWatch(Screen &screen)
    : _screen(screen)
{
}

ScreenWatch::~ScreenWatch()
{
    close();
}

void watchLanguage(cells::Ref &ref)
{
    (void)ref.watch(loadedLocaleProvider);
}

void ScreenWatch::part(std::function<void(cells::Ref &)> part, PartRate rate, QString name)
{
    part = [part = std::move(part)](cells::Ref &ref) {
        watchLanguage(ref);
        part(ref);
    };
    if (rate == PartRate::immediate) {
        keep(container().effect(std::move(part), std::move(name)));
        return;
    }
    auto deferred = std::make_shared<Deferred>();
    auto schedule = [this, weak = std::weak_ptr<Deferred>(deferred)] {
        requestFrame([weak] {
            if (const auto alive = weak.lock())
                alive->effect.runNow();
        });
    };
    deferred->effect = container().deferredEffect(std::move(part), std::move(schedule), std::move(name));
    _entries.push_back(Entry{{}, std::move(deferred), {}});
}

// The ticker is looked up at each request: the screen may have moved under
// another one since it was made.
void ScreenWatch::requestFrame(std::function<void()> callback)
{
    ui::FrameTicker::of(&_screen).addPostFrameCallback(std::move(callback), &_screen);
}

void ScreenWatch::keep(cells::Subscription subscription)
{
    _entries.push_back(Entry{std::move(subscription), nullptr, {}});
}

void ScreenWatch::keepCloser(std::function<void()> closer)
{
    _entries.push_back(Entry{{}, nullptr, std::move(closer)});
}

// A later part may rely on what an earlier one set up, so the later ends first.
void ScreenWatch::close()
{
    while (!_entries.empty()) {
        Entry last = std::move(_entries.back());
        _entries.pop_back();
        if (last.deferred)
            last.deferred->effect.close();
        last.subscription.close();
        if (last.closer)
            last.closer();
    }
}

cells::ProviderContainer &ScreenWatch::container()
{
    if (!_container)
        _container = &cells::containerOf(&_screen);
    return *_container;
}

Screen::Screen(QWidget *parent)
    : View(parent)
    , _watch(std::make_unique<ScreenWatch>(*this))
{
}

void Screen::tearDown()
{
    _watch->close();
    _closed = true;
    lifetime().destroy();
    // A filter the screen set on a part below it would hear that part's
    // last events while the parts around it go.
    for (QObject *part : findChildren<QObject *>())
        part->removeEventFilter(this);
    // Deleted in the order they were made, as Qt would, but while every
    // member of the screen still stands.
    while (!children().isEmpty())
        delete children().constFirst();
}

void Screen::pageLeft()
{
    // A screen inside a nested navigator hears of its own route and again
    // of the page around it.
    if (_left || _closed)
        return;
    _left = true;
    leaving();
}

Screen::~Screen()
{
    // Closing<T> ended the watch before the members of T went; a screen
    // made with a plain `new` would have run its parts into them.
    Q_ASSERT_X(_closed, "Screen", "a screen must be made with makeScreen<T>()");
    _watch->close();
}
