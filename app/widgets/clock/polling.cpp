/*
 * Runs a poll in a loop while the owner is mounted, its page is active and the application is
 * resumed, and builds a tick counter on top of it. Changes of those three flags meet in
 * syncPolling, which starts or stops the loop. A poll that ends while still current arms a
 * one-shot timer, which runs the next. Starts and stops raise the generation number, so that a
 * poll or timer of an ended loop finds itself out of date.
 */
#include "app/widgets/clock/polling.h"

#include "app/foundation/text/common_print.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/ui/scope/app_lifecycle.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/scopes.h"

ActivePolling::ActivePolling(ui::View *owner, std::chrono::milliseconds interval, Poll poll, QString typeName)
    : QObject(owner)
    , _owner(owner)
    , _interval(interval)
    , _poll(std::make_shared<const Poll>(std::move(poll)))
    , _typeName(std::move(typeName))
{
    ui::AppLifecycle &lifecycle = ui::AppLifecycle::instance();
    _resumed = lifecycle.isResumed();
    connect(&lifecycle, &ui::AppLifecycle::resumedChanged, this, [this](bool resumed) {
        if (resumed == _resumed)
            return;
        _resumed = resumed;
        syncPolling();
    });
    owner->onScope<ui::PageActivityScope>(
        [self = QPointer<ActivePolling>(this)](bool active) {
            if (!self || active == self->_pageActive)
                return;
            self->_pageActive = active;
            // Before the first frame the change is only recorded; the post-frame callback then
            // syncs with the latest value.
            if (self->_mounted)
                self->syncPolling();
        },
        true);
    ui::FrameTicker::of(owner).addPostFrameCallback(
        [this] {
            _mounted = true;
            syncPolling();
        },
        this);
}

ActivePolling::~ActivePolling()
{
    _mounted = false;
    _resumed = false;
    stopPolling();
}

void ActivePolling::syncPolling()
{
    if (canPoll())
        startPolling();
    else
        stopPolling();
}

void ActivePolling::startPolling()
{
    // A second start must not raise the generation, or the running poll would turn stale and its
    // result be dropped.
    if (!canPoll() || _polling)
        return;
    _polling = true;
    ++_generation;
    // The poll of the ended loop starts this one's when it is back.
    if (!_pollOut)
        runPoll(_generation);
}

void ActivePolling::stopPolling()
{
    _polling = false;
    ++_generation;
    delete _timer.data();
}

bool ActivePolling::isCurrentPoll(int generation) const
{
    return canPoll() && _polling && generation == _generation;
}

void ActivePolling::runPoll(int generation)
{
    [[maybe_unused]] auto run = pollOnce(generation);
}

QCoro::Task<> ActivePolling::pollOnce(int generation)
{
    QPointer<ActivePolling> self(this);
    const std::shared_ptr<const Poll> poll = _poll;
    IsCurrent isCurrent = [self, generation] { return self && self->isCurrentPoll(generation); };
    _pollOut = true;
    try {
        co_await (*poll)(std::move(isCurrent));
    } catch (...) {
        if (self)
            commonPrint().log(_typeName + QStringLiteral(" poll error: ") + compactError(std::current_exception()),
                              LogLevel::warning);
    }
    if (!self)
        co_return;
    _pollOut = false;
    // Say poll 1 is out when a stop raises the generation to 2 and a start to 3: it comes back
    // stale, and the loop goes on with a poll for 3 at once, without the pause.
    if (isCurrentPoll(generation))
        schedulePoll(generation);
    else if (_polling && canPoll())
        runPoll(_generation);
}

void ActivePolling::schedulePoll(int generation)
{
    delete _timer.data();
    auto *timer = new QObject(this);
    _timer = timer;
    ui::FrameTicker &frames = _owner ? ui::FrameTicker::of(_owner) : ui::FrameTicker::global();
    frames.singleShot(_interval, timer, [this, timer, generation] {
        timer->deleteLater();
        // Cleared before the next poll: one that never suspends, such as TickBuilder's, reaches
        // schedulePoll within this callback, and the delete there would otherwise destroy the
        // timer whose callback is running.
        _timer = nullptr;
        if (isCurrentPoll(generation))
            runPoll(generation);
    });
}

TickBuilder::TickBuilder(std::chrono::milliseconds interval, Builder builder, QWidget *parent)
    : View(parent)
    , _builder(std::move(builder))
{
    _polling = new ActivePolling(
        this, interval,
        [this](const ActivePolling::IsCurrent &) -> QCoro::Task<> {
            // Counted even without a builder, so tick() goes on rising.
            ++_tick;
            if (_builder)
                _builder(_tick);
            co_return;
        },
        QStringLiteral("_TickBuilderState"));
}

void TickBuilder::setChild(QWidget *child)
{
    if (adoptChild(_child, child, this))
        child->show();
    updateGeometry();
}

QSize TickBuilder::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

int TickBuilder::heightForWidth(int width) const
{
    return childHeightForWidth(_child, width);
}

void TickBuilder::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}
