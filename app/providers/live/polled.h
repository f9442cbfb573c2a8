#pragma once

// A live reading of the core (traffic, connections, memory), polled by the
// cell that holds it: one read at once when it becomes wanted, then one
// `interval` after the end of each read, never two reads of the rhythm at
// once. It is wanted while someone watches it, the core is connected
// (unless the cell reads without one), the cell's own condition (a cell of
// bool, when it has one) holds and the program is in front or a watcher
// asked to be served in the background too. A read that began before a
// stop may still end, but its answer is dropped, and so is any answer older
// than the one shown.
//
// A cell derives from Polled<T> and hands its options (the read, an action
// call, is given by the layer that defines the cell, so this one includes
// no action). Readers watch it with `watchPolled(ref, provider)` (or
// `keepPolling` when they read what the cell keeps beside it) in their
// content adapter: the watch lasts as long as the adapter's part does.
// Other owners pair `watch()` and `unwatch()` (a page or card whose wish
// follows its page's activity, through a PollDemand). An unwatch takes effect a
// turn later, so a part that runs again (unwatch, then watch) keeps the
// rhythm instead of reading at once.
//
// Time comes from `appTimerSource()`, so tests step it with their clock.

#include "app/common/tasks/timer_source.h"
#include "app/enum/core_enums.h"
#include "app/providers/app_state_cells.h"

#include "platform/cells/cells.h"
#include "platform/cells/microtask.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Whether a watcher needs the reading only while the program is in front.
enum class PollWatch { inFront, inBackground };

template <class T>
struct PolledOptions
{
    std::chrono::milliseconds interval{1000};
    // One reading; none when there is nothing to show (the read has logged
    // why). A failure raised is logged and counts as none.
    std::function<QCoro::Task<std::optional<T>>()> read;
    // A further condition, followed while the cell lives; none: always.
    const cells::Provider<bool> *condition = nullptr;
    // Off for a reading that is also taken without the core: it goes on
    // without one.
    bool needsCore = true;
    // Without `needsCore`: the reading has a part of the core's and one of
    // its own, so it is taken again at once when the core comes or goes.
    bool readsOnCoreChange = true;
    // The last reading goes (the cell holds none) once nobody watches, so
    // the next watcher starts from a fresh reading; `forget()` is called.
    bool forgetsUnwatched = false;
};

namespace polled_detail {

// "<cell> read failed: " and the error, at the level of a failed core call.
void logReadFailure(const QString &cell, const std::exception_ptr &error);

} // namespace polled_detail

template <class T>
class Polled : public cells::Notifier<std::optional<T>>
{
public:
    using Value = std::optional<T>;

    explicit Polled(PolledOptions<T> options)
        : _options(std::move(options))
    {
    }

    // The last reading survives a rebuild; the cell listens, never watches,
    // so it is built once.
    Value build(cells::Ref &ref) override
    {
        _alive = ref.context();
        _inFront = ref.read(appVisibleProvider);
        _connected = ref.read(coreStatusProvider) == CoreStatus::connected;
        ref.listen(appVisibleProvider, [this](bool visible) {
            _inFront = visible;
            sync();
        });
        ref.listen(coreStatusProvider, [this](CoreStatus status) {
            const bool connected = status == CoreStatus::connected;
            // A reading with a part of the core's and one of its own is
            // taken again at once when the core comes or goes.
            if (connected != std::exchange(_connected, connected) && !_options.needsCore &&
                _options.readsOnCoreChange)
                stop();
            sync();
        });
        if (_options.condition) {
            _condition = ref.read(*_options.condition);
            ref.listen(*_options.condition, [this](bool holds) {
                _condition = holds;
                sync();
            });
        }
        // Whoever watched before a rebuild still does.
        later();
        return _latest;
    }

    void watch(PollWatch kind = PollWatch::inFront)
    {
        ++countOf(kind);
        sync();
    }

    // `watch` from a build or a watching part, where no cell may change: the
    // read it may start comes a turn later.
    void watchLater(PollWatch kind = PollWatch::inFront)
    {
        ++countOf(kind);
        later();
    }

    void unwatch(PollWatch kind = PollWatch::inFront)
    {
        int &count = countOf(kind);
        if (count == 0)
            return;
        --count;
        later();
    }

    [[nodiscard]] bool wanted() const
    {
        const bool watched = _background > 0 || (_front > 0 && _inFront);
        return watched && (_connected || !_options.needsCore) && _condition;
    }

    // One read now, out of the rhythm (after a change the user asked for):
    // its answer is shown unless a newer one is, and given back; none when
    // the read failed or the cell went.
    [[nodiscard]] QCoro::Task<std::optional<T>> readNow()
    {
        const auto self = this->retain();
        const qint64 ticket = ++_issued;
        std::optional<T> reading = co_await guardedRead(this->ref().name(), _options.read);
        if (reading && this->mounted())
            show(ticket, *reading);
        co_return reading;
    }
    [[nodiscard]] bool isPolling() const { return _polling; }
    [[nodiscard]] bool isReadOut() const { return _readOut; }
    [[nodiscard]] int watchers() const { return _front + _background; }
    [[nodiscard]] std::chrono::milliseconds interval() const { return _options.interval; }

protected:
    // A reading is taken, just before it is shown: what the cell's owner
    // keeps beside it (a history, say) is written here.
    virtual void taken(const T &) {}
    // With `forgetsUnwatched`: the last watcher went; what the owner keeps
    // beside the reading goes too.
    virtual void forget() {}

private:
    [[nodiscard]] int &countOf(PollWatch kind) { return kind == PollWatch::inFront ? _front : _background; }

    // A sync on the next turn, skipped once the cell is gone.
    void later()
    {
        if (!_alive)
            return;
        cells::queueMicrotask(_alive, [this] { sync(); });
    }

    void sync()
    {
        if (!this->mounted())
            return;
        if (wanted())
            start();
        else
            stop();
        if (_options.forgetsUnwatched && watchers() == 0 && _latest) {
            // An answer still out is older than the forgetting: dropped.
            _shown = _issued + 1;
            _latest.reset();
            forget();
            this->setValue(std::nullopt);
        }
    }

    void start()
    {
        if (_polling)
            return;
        _polling = true;
        ++_generation;
        // The read of the ended loop starts this one's when it is back.
        if (!_readOut)
            spawnRead(_generation);
    }

    void stop()
    {
        if (!_polling)
            return;
        _polling = false;
        ++_generation;
        _timer.reset();
    }

    [[nodiscard]] bool isCurrent(qint64 generation) const { return _polling && generation == _generation; }

    void spawnRead(qint64 generation)
    {
        cells::spawn(readOnce(generation), this->ref().name() + QStringLiteral(" read"));
    }

    // The read's answer; a failure raised is logged and counts as none.
    static QCoro::Task<std::optional<T>> guardedRead(QString name, std::function<QCoro::Task<std::optional<T>>()> read)
    {
        try {
            std::optional<T> reading = co_await read();
            co_return reading;
        } catch (...) {
            polled_detail::logReadFailure(name, std::current_exception());
        }
        co_return std::nullopt;
    }

    void show(qint64 ticket, const T &reading)
    {
        if (ticket < _shown)
            return;
        _shown = ticket;
        taken(reading);
        _latest = reading;
        this->setValue(reading);
    }

    QCoro::Task<> readOnce(qint64 generation)
    {
        const auto self = this->retain();
        const qint64 ticket = ++_issued;
        _readOut = true;
        std::optional<T> reading = co_await guardedRead(this->ref().name(), _options.read);
        _readOut = false;
        if (!this->mounted())
            co_return;
        if (!isCurrent(generation)) {
            if (_polling)
                spawnRead(_generation);
            co_return;
        }
        if (reading)
            show(ticket, *reading);
        // Setting the value may have ended the loop (a listener stopped it).
        if (isCurrent(generation))
            arm(generation);
    }

    void arm(qint64 generation)
    {
        const std::weak_ptr<cells::detail::NotifierBase> weak = this->retain();
        _timer = appTimerSource().start(_options.interval, [this, weak, generation] {
            const auto self = weak.lock();
            if (!self || !this->mounted() || !isCurrent(generation))
                return;
            _timer.reset();
            spawnRead(generation);
        });
    }

    PolledOptions<T> _options;
    Value _latest;
    int _front = 0;
    int _background = 0;
    bool _inFront = false;
    bool _connected = false;
    bool _condition = true;
    bool _polling = false;
    bool _readOut = false;
    qint64 _generation = 0;
    // Every read's ticket, and that of the answer shown.
    qint64 _issued = 0;
    qint64 _shown = 0;
    // One-shot, armed after each read.
    std::unique_ptr<TimerSource::Timer> _timer;
    // Gone with the cell: its queued microtasks do not run.
    QPointer<QObject> _alive;
};

// From a build or a watching part: the polled cell `provider` polls while
// that build or part lives, for readers whose data the cell keeps elsewhere.
template <class P>
void keepPolling(cells::Ref &ref, const P &provider, PollWatch kind = PollWatch::inFront)
{
    auto &polled = ref.notifier(provider);
    using N = std::decay_t<decltype(polled)>;
    const std::weak_ptr<N> weak = std::static_pointer_cast<N>(polled.retain());
    polled.watchLater(kind);
    ref.onDispose([weak, kind] {
        if (const auto held = weak.lock(); held && held->mounted())
            held->unwatch(kind);
    });
}

// `keepPolling`, and the reading, watched: the part runs again with each.
template <class P>
[[nodiscard]] typename P::Value watchPolled(cells::Ref &ref, const P &provider, PollWatch kind = PollWatch::inFront)
{
    keepPolling(ref, provider, kind);
    return ref.watch(provider);
}
