#pragma once

// The queue behind the one column of notices, without widgets: a bounded
// queue of waiting notices, the entries on screen (newest first, published
// as a whole list on every change), one expiry timer per notice and the
// drag pause. The column listens to the entries and reports back what the
// user did (a swipe, the action button, a drag) and when a hidden entry's
// exit has ended.
//
//   StatusManagerState state(appTimerSource(), [&] { return cells.read(isMobileViewProvider); });
//   state.onEntriesChanged([column](const NoticeEntries &entries) { column->setEntries(entries); });
//   state.message(QStringLiteral("Copied successfully"), std::nullopt, MessageLevel::success);

#include "app/common/tasks/timer_source.h"
#include "app/models/shell_state.h"

#include <QList>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// One notice on screen or on its way out.
struct NoticeEntry
{
    CommonMessage message;
    // False once it is hiding.
    bool visible = true;
    // The user swiped it away.
    bool swiped = false;

    bool operator==(const NoticeEntry &) const = default;
};

using NoticeEntries = QList<NoticeEntry>;

class StatusManagerState final
{
public:
    static constexpr int kMaxWaiting = 8;
    static constexpr int kMaxVisibleWide = 4;
    static constexpr int kMaxVisibleNarrow = 2;

    // `isMobileView` is asked on every pass of the queue. `timers` must
    // outlive the state.
    StatusManagerState(TimerSource &timers, std::function<bool()> isMobileView);
    // Cancels every timer: no expiry runs after it.
    ~StatusManagerState();
    StatusManagerState(const StatusManagerState &) = delete;
    StatusManagerState &operator=(const StatusManagerState &) = delete;

    // Posts a notice; an empty text is ignored. Never fails.
    void message(const QString &text, std::optional<MessageActionState> actionState = std::nullopt,
                 MessageLevel level = MessageLevel::info);

    // Closed by the user (a swipe, the action button): leaves the screen or
    // the queue, ends the drag pause of this id and shows what waits.
    void cancelMessage(const QString &id, bool swiped = false);
    // Starts the drag pause (every expiry stops, nothing more is shown) or,
    // for the id that started it, ends it: each visible notice gets its
    // full duration again and waiting ones are shown.
    void setDragging(const QString &id, bool dragging);
    // A hidden entry's exit has ended: it leaves the list.
    void removeMessage(const QString &id);

    // Called with the new list after every change.
    void onEntriesChanged(std::function<void(const NoticeEntries &)> listener);

    [[nodiscard]] const NoticeEntries &entries() const { return _entries; }
    [[nodiscard]] NoticeEntries visibleEntries() const;
    [[nodiscard]] const std::deque<CommonMessage> &waiting() const { return _waiting; }
    [[nodiscard]] const std::optional<QString> &draggedId() const { return _draggedId; }
    [[nodiscard]] bool hasTimer(const QString &id) const { return _timers.contains(id); }
    [[nodiscard]] int maxVisibleMessages() const;

    // 3 s for info and success, 5 s for warning, 6 s for error; at least
    // 6 s with an action.
    [[nodiscard]] static std::chrono::milliseconds resolveDuration(MessageLevel level,
                                                                   const std::optional<MessageActionState> &action);

private:
    [[nodiscard]] static bool isSameMessage(const CommonMessage &a, const CommonMessage &b);
    bool mergeMessage(const CommonMessage &message);
    void trimBuffer();
    void processQueue();
    void showMessage(const CommonMessage &message);
    void startTimer(const CommonMessage &message);
    void hideMessage(const QString &id, bool swiped = false);
    void resumeTimers();
    void publish(NoticeEntries entries);
    [[nodiscard]] qsizetype indexOf(const QString &id) const;

    TimerSource &_source;
    std::function<bool()> _isMobileView;
    NoticeEntries _entries;
    std::deque<CommonMessage> _waiting;
    std::map<QString, std::unique_ptr<TimerSource::Timer>> _timers;
    std::optional<QString> _draggedId;
    std::function<void(const NoticeEntries &)> _listener;
};
