#include "app/screen_support/status_messages.h"

#include "app/foundation/text/common_print.h"

namespace BuildContextExtension {

bool showNotifier(const QWidget *widget, const QString &text, MessageLevel level,
                  std::optional<MessageActionState> action)
{
    // The log keeps what each notice said, also after it has left the screen.
    const LogLevel logged = level == MessageLevel::error ? LogLevel::warning : LogLevel::info;
    commonPrint().log(QStringLiteral("notice: ") + text, logged);
    const StatusMessagesScope *scope = widget ? StatusMessagesScope::of(widget) : nullptr;
    if (!scope || !scope->value()) {
        commonPrint().log(QStringLiteral("notice dropped: ") + text, LogLevel::debug);
        return false;
    }
    scope->post(StatusMessage{text, level, std::move(action)});
    return true;
}

} // namespace BuildContextExtension
