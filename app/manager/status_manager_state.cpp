#include "app/manager/status_manager_state.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/base/unique_id.h"

#include <algorithm>

StatusManagerState::StatusManagerState(TimerSource &timers, std::function<bool()> isMobileView)
    : _source(timers)
    , _isMobileView(std::move(isMobileView))
{
}

StatusManagerState::~StatusManagerState()
{
    _listener = nullptr;
    _timers.clear();
    _waiting.clear();
}

std::chrono::milliseconds StatusManagerState::resolveDuration(MessageLevel level,
                                                              const std::optional<MessageActionState> &action)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        CommonMessage::durationFor(level, action.has_value()));
}

int StatusManagerState::maxVisibleMessages() const
{
    return _isMobileView && _isMobileView() ? kMaxVisibleNarrow : kMaxVisibleWide;
}

NoticeEntries StatusManagerState::visibleEntries() const
{
    NoticeEntries shown;
    for (const NoticeEntry &entry : _entries) {
        if (entry.visible)
            shown.push_back(entry);
    }
    return shown;
}

void StatusManagerState::onEntriesChanged(std::function<void(const NoticeEntries &)> listener)
{
    _listener = std::move(listener);
}

void StatusManagerState::publish(NoticeEntries entries)
{
    _entries = std::move(entries);
    if (_listener)
        _listener(_entries);
}

void StatusManagerState::message(const QString &text, std::optional<MessageActionState> actionState,
                                 MessageLevel level)
{
    if (text.isEmpty())
        return;
    CommonMessage posted{.id = uuidV4(),
                         .text = text,
                         .level = level,
                         .duration = resolveDuration(level, actionState),
                         .actionState = std::move(actionState)};
    commonPrint().log(QStringLiteral("message: ") + text, LogLevel::info);
    if (mergeMessage(posted))
        return;
    _waiting.push_back(std::move(posted));
    trimBuffer();
    processQueue();
}

bool StatusManagerState::isSameMessage(const CommonMessage &a, const CommonMessage &b)
{
    return a.text == b.text && a.level == b.level;
}

bool StatusManagerState::mergeMessage(const CommonMessage &message)
{
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        const NoticeEntry &entry = _entries.at(i);
        if (!entry.visible || !isSameMessage(entry.message, message))
            continue;
        CommonMessage merged = message;
        merged.id = entry.message.id;
        NoticeEntries next = _entries;
        next[i].message = merged;
        publish(std::move(next));
        startTimer(merged);
        return true;
    }
    // The waiting one keeps its own duration and action.
    return std::any_of(_waiting.begin(), _waiting.end(),
                       [&](const CommonMessage &waiting) { return isSameMessage(waiting, message); });
}

void StatusManagerState::trimBuffer()
{
    while (int(_waiting.size()) > kMaxWaiting) {
        auto victim = std::find_if(_waiting.begin(), _waiting.end(),
                                   [](const CommonMessage &m) { return m.level != MessageLevel::error; });
        _waiting.erase(victim == _waiting.end() ? _waiting.begin() : victim);
    }
}

void StatusManagerState::processQueue()
{
    if (_draggedId)
        return;
    while (!_waiting.empty()) {
        std::optional<CommonMessage> taken;
        if (visibleEntries().size() < maxVisibleMessages()) {
            taken = std::move(_waiting.front());
            _waiting.pop_front();
        } else {
            auto error = std::find_if(_waiting.begin(), _waiting.end(),
                                      [](const CommonMessage &m) { return m.level == MessageLevel::error; });
            if (error == _waiting.end())
                return;
            // The oldest visible non-error is the last one of the newest-first list.
            auto oldest = std::find_if(_entries.crbegin(), _entries.crend(), [](const NoticeEntry &e) {
                return e.visible && e.message.level != MessageLevel::error;
            });
            if (oldest == _entries.crend())
                return;
            taken = std::move(*error);
            _waiting.erase(error);
            const QString displaced = oldest->message.id;
            hideMessage(displaced);
        }
        showMessage(*taken);
    }
}

void StatusManagerState::showMessage(const CommonMessage &message)
{
    NoticeEntries next;
    next.reserve(_entries.size() + 1);
    next.push_back(NoticeEntry{.message = message});
    next.append(_entries);
    publish(std::move(next));
    startTimer(message);
}

void StatusManagerState::startTimer(const CommonMessage &message)
{
    _timers.erase(message.id);
    if (_draggedId)
        return;
    const QString id = message.id;
    _timers[id] = _source.start(std::chrono::duration_cast<std::chrono::milliseconds>(message.duration), [this, id] {
        hideMessage(id);
        processQueue();
    });
}

void StatusManagerState::hideMessage(const QString &id, bool swiped)
{
    _timers.erase(id);
    const qsizetype at = indexOf(id);
    if (at < 0 || !_entries.at(at).visible)
        return;
    NoticeEntries next = _entries;
    next[at].visible = false;
    next[at].swiped = swiped;
    publish(std::move(next));
}

qsizetype StatusManagerState::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries.at(i).message.id == id)
            return i;
    }
    return -1;
}

void StatusManagerState::cancelMessage(const QString &id, bool swiped)
{
    if (_draggedId == id)
        _draggedId.reset();
    std::erase_if(_waiting, [&](const CommonMessage &m) { return m.id == id; });
    hideMessage(id, swiped);
    resumeTimers();
    processQueue();
}

void StatusManagerState::setDragging(const QString &id, bool dragging)
{
    if (dragging) {
        if (_draggedId == id)
            return;
        _draggedId = id;
        _timers.clear();
        return;
    }
    if (_draggedId != id)
        return;
    _draggedId.reset();
    resumeTimers();
    processQueue();
}

void StatusManagerState::resumeTimers()
{
    for (const NoticeEntry &entry : visibleEntries()) {
        if (!_timers.contains(entry.message.id))
            startTimer(entry.message);
    }
}

void StatusManagerState::removeMessage(const QString &id)
{
    if (indexOf(id) < 0)
        return;
    NoticeEntries next = _entries;
    next.removeIf([&](const NoticeEntry &e) { return e.message.id == id; });
    publish(std::move(next));
}
