#pragma once

// The one way a component polls: at a fixed pause measured from the end of
// each poll, only while its owner lives, the application is in front
// (ui::AppLifecycle) and the owner's page is the active one
// (ui::PageActivityScope). A poll that began before a stop may still finish,
// but it is no longer current: it must apply nothing, and it arms no timer.
// Never two polls at once: a start while such a poll is still out polls when
// it ends.
//
//   _polling = new ActivePolling(this, 2s, [this](ActivePolling::IsCurrent isCurrent) -> QCoro::Task<> {
//       const auto memory = co_await core.getMemory();
//       if (isCurrent())
//           setMemory(memory);
//   }, QStringLiteral("_MemoryInfoState"));
//
// The first sync runs after the next frame of the owner's frame ticker, and
// the pause is that ticker's one-shot delay, so a test clock drives both.

#include "platform/ui/controls/view.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class ActivePolling final : public QObject
{
public:
    // Tells, at any moment, whether the poll it was given to is still wanted.
    using IsCurrent = std::function<bool()>;
    using Poll = std::function<QCoro::Task<>(IsCurrent isCurrent)>;

    // `typeName` opens the warning line of a failed poll.
    ActivePolling(ui::View *owner, std::chrono::milliseconds interval, Poll poll, QString typeName);
    ~ActivePolling() override;

    [[nodiscard]] bool canPoll() const { return _mounted && _resumed && _pageActive; }
    [[nodiscard]] bool isPolling() const { return _polling; }
    // A poll has been asked and has not ended.
    [[nodiscard]] bool isPollOut() const { return _pollOut; }
    [[nodiscard]] int generation() const { return _generation; }
    [[nodiscard]] std::chrono::milliseconds interval() const { return _interval; }

    // Starts the loop with a poll at once (once the poll still out of an
    // ended loop is back), when it may poll and is not polling already.
    void startPolling();
    // Ends the loop: the poll in flight is no longer current, the timer goes.
    void stopPolling();

private:
    void syncPolling();
    void runPoll(int generation);
    void schedulePoll(int generation);
    [[nodiscard]] bool isCurrentPoll(int generation) const;
    QCoro::Task<> pollOnce(int generation);

    QPointer<ui::View> _owner;
    std::chrono::milliseconds _interval;
    // Shared with the polls in flight: a poll that outlives its loop keeps
    // the function (and what it captured) until it ends.
    std::shared_ptr<const Poll> _poll;
    QString _typeName;
    // Deleting it cancels the pending one-shot delay.
    QPointer<QObject> _timer;
    bool _mounted = false;
    bool _resumed = false;
    bool _pageActive = true;
    bool _polling = false;
    bool _pollOut = false;
    int _generation = 0;
};

// Calls its builder with a tick count that rises by one each `interval`
// while its page is active and the application is in front; the first tick
// (1) comes at once when polling starts. The builder sets the content of
// what the tick builder shows (`setChild`, laid out to fill it).
class TickBuilder final : public ui::View
{
public:
    using Builder = std::function<void(int tick)>;

    TickBuilder(std::chrono::milliseconds interval, Builder builder, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] int tick() const { return _tick; }
    [[nodiscard]] const ActivePolling &polling() const { return *_polling; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Builder _builder;
    QPointer<QWidget> _child;
    ActivePolling *_polling;
    int _tick = 0;
};
