/*
 * One `Dialogs` instance serves the whole process: `installed()` owns it, `dialogs()` reads it and
 * `installDialogs` swaps it. The base class's own answers end at once with none or nothing, so an
 * implementation has to supply only `showNotifier`. `showFailures` builds its notice on top of
 * these and goes through `dialogs()` anew when the action is pressed.
 */
#include "app/providers/dialogs.h"

#include "app/foundation/text/message_lookup.h"
#include "app/models/app_state.h"

#include "platform/cells/task.h"

namespace dialogs_detail {

class SilentDialogs final : public Dialogs
{
public:
    void showNotifier(const QString &, MessageLevel, std::optional<MessageActionState>) override {}
};

// Returns the pointer by reference so that `installDialogs` can exchange it in place; the static
// is built at the first call.
std::shared_ptr<Dialogs> &installed()
{
    static std::shared_ptr<Dialogs> current = std::make_shared<SilentDialogs>();
    return current;
}

} // namespace dialogs_detail

Dialogs &dialogs()
{
    // Ask again at each use instead of keeping the reference: the object may go once another is
    // installed.
    return *dialogs_detail::installed();
}

std::shared_ptr<Dialogs> installDialogs(std::shared_ptr<Dialogs> dialogs)
{
    // Keeps the installed pointer non-null, which `dialogs()` relies on when it dereferences it.
    if (!dialogs)
        dialogs = std::make_shared<dialogs_detail::SilentDialogs>();
    return std::exchange(dialogs_detail::installed(), std::move(dialogs));
}

QCoro::Task<std::optional<bool>> Dialogs::showMessage(MessageDialog)
{
    co_return std::nullopt;
}

void Dialogs::showFailureList(const QList<UpdatingMessage> &failures)
{
    // The coroutine takes the list by value, so it may outlive the caller's `failures`.
    cells::spawn(showFailureDetails(failures), QStringLiteral("failure details"));
}

QCoro::Task<> Dialogs::showFailureDetails(QList<UpdatingMessage>)
{
    co_return;
}

QCoro::Task<> Dialogs::openUrl(QString)
{
    co_return;
}

QCoro::Task<std::optional<QString>> Dialogs::showUrlInput(QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<UrlEntry>> Dialogs::showNamedUrlInput(QString, QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<UrlEntry>>> Dialogs::showNamedUrlsInput(NamedUrlsInput)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Dialogs::showAgeSecretKeyInput()
{
    co_return std::nullopt;
}

void showFailures(const QList<UpdatingMessage> &failures)
{
    if (failures.isEmpty())
        return;
    if (failures.size() == 1) {
        const UpdatingMessage &only = failures.front();
        dialogs().showNotifier(lookupMessage(QStringLiteral("failedItem"), {only.label, only.message}),
                               MessageLevel::error);
        return;
    }
    MessageActionState view;
    view.actionText = lookupMessage(QStringLiteral("view"));
    // The list as it was reported, whichever dialogs are installed when the
    // action is pressed.
    view.action = Callback<void()>([failures] { dialogs().showFailureList(failures); });
    dialogs().showNotifier(lookupMessage(QStringLiteral("failedCount"), {int(failures.size())}), MessageLevel::error,
                           std::move(view));
}
