#pragma once

// Where the notices of screens go. The status manager provides this scope
// above the root navigator, carrying the function that queues a notice in
// its one column; any widget below posts through the nearest one.

#include "app/enum/ui_enums.h"
#include "app/models/message_action_state.h"
#include "platform/ui/scope/scope.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// One notice as a screen posts it.
struct StatusMessage
{
    QString text;
    MessageLevel level = MessageLevel::info;
    std::optional<MessageActionState> action;
};

using PostStatusMessage = std::function<void(const StatusMessage &message)>;

class StatusMessagesScope final : public ui::InheritedScope<StatusMessagesScope, PostStatusMessage>
{
public:
    using InheritedScope::InheritedScope;

    // Readers post through the scope when they need it; none rebuilds when
    // its function is replaced.
    [[nodiscard]] static StatusMessagesScope *of(const QWidget *reader) { return nearest(reader); }
    static bool updateShouldNotify(const PostStatusMessage &, const PostStatusMessage &) { return false; }

    void post(const StatusMessage &message) const
    {
        if (value())
            value()(message);
    }
};

namespace BuildContextExtension {

// Posts a notice to the nearest status manager above `widget` and logs it
// ("notice: " + text). Where no manager encloses the widget (before the root
// is mounted, or a widget outside the window) nothing is shown and
// "notice dropped: " + text is logged at debug. Answers whether a column
// took the notice.
bool showNotifier(const QWidget *widget, const QString &text, MessageLevel level = MessageLevel::info,
                  std::optional<MessageActionState> action = std::nullopt);

} // namespace BuildContextExtension
