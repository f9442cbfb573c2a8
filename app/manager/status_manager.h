#pragma once

// The manager layer of the notices: it hands the status-messages scope down
// to everything it wraps (so `BuildContextExtension::showNotifier` from any
// page, sheet or dialog, and the dialog service posting from the root
// navigator, reach it), keeps the queue and draws its one column on the
// window overlay, above every route and every other overlay entry. It shows
// its one child unchanged and never rebuilds it for a notice.

#include "app/enum/ui_enums.h"
#include "app/models/message_action_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

class NoticeColumn;
class StatusManagerState;
class StatusMessagesScope;
class TimerSource;

class StatusManager : public QWidget
{
public:
    // `container` must outlive the manager; `timers` null: the app's timer
    // source at construction.
    StatusManager(cells::ProviderContainer &container, QWidget *child, QWidget *parent = nullptr,
                  TimerSource *timers = nullptr);
    ~StatusManager() override;

    // Posts a notice (what the scope's function does).
    void message(const QString &text, std::optional<MessageActionState> actionState = std::nullopt,
                 MessageLevel level = MessageLevel::info);

    [[nodiscard]] StatusManagerState &state() const { return *_state; }
    // The column, once the manager is shown in a window.
    [[nodiscard]] NoticeColumn *column() const;

protected:
    bool event(QEvent *event) override;

private:
    void mountColumn();

    cells::ProviderContainer &_container;
    std::unique_ptr<StatusManagerState> _state;
    StatusMessagesScope *_scope;
    QPointer<NoticeColumn> _column;
    std::unique_ptr<cells::Subscription> _topOffset;
};
