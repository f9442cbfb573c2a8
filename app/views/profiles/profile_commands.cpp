/*
 * Supplies the actions behind a profile card's menu and icon as a table of functions that take a
 * widget and a profile. Short ones run directly or go through the route table, while longer ones
 * are coroutines started with cells::spawn, which outlive the click that started them. For that
 * reason the coroutines take the profile or its subscription data by value and hold a widget,
 * where they need one, through a QPointer. Sync, export and delete do their work inside the global
 * state's run helpers.
 */
#include "app/views/profiles/profile_commands.h"

#include "app/common/files/profile_file.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/system/picker.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/profiles_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/state/global_state.h"
#include "app/views/profiles/profiles_content.h"
#include "app/widgets/proxy/provider_row.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace profilecommands {

// Runs on a worker thread in exportFile, so it touches nothing but the file. It throws when the
// file does not open, so that the export stops there instead of offering an empty file to save.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MessageException(file.errorString());
    return file.readAll();
}

QCoro::Task<> syncProfile(cells::ProviderContainer &cells, Profile profile)
{
    // The action is read once and shared into the callback. `cells` itself is held by reference
    // and its address is passed on, so the container must outlive this task.
    const std::shared_ptr<ProfilesAction> action = cells.read(profilesActionProvider);
    auto running = globalState().loadingRun(
        [action, profile] { return action->updateProfile(profile, {.showLoading = true}); }, LoadingTag::profiles,
        {.cells = &cells});
    co_await std::move(running);
}

void copyLink(QWidget *context, const Profile &profile)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(profile.url);
    // Only the notice depends on the widget being visible; the link has been copied by then either
    // way.
    if (context && context->isVisible())
        dialogs().showNotifier(currentAppLocalizations().copySuccess(), MessageLevel::success);
}

QCoro::Task<> exportFile(QPointer<QWidget> context, Profile profile)
{
    const QString title = currentAppLocalizations().tip();
    // Three waits in order: find the profile's file, read it off the calling thread, then ask
    // where to save the bytes. An exception in one of them skips the rest and ends the run.
    auto running = globalState().safeRun(
        [context, profile]() -> QCoro::Task<> {
            const QString path = co_await profilefile::file(profile);
            const QByteArray bytes = co_await QtConcurrent::run(&profilecommands::readBytes, path);
            const std::optional<QString> saved =
                co_await picker().saveFile(profileExportFileName(profile.realLabel()), bytes);
            // The widget can be destroyed while the dialog is open, so the pointer is tested again
            // here. No saved path means the dialog was dismissed, and then nothing is announced.
            if (saved && context && context->isVisible())
                dialogs().showNotifier(currentAppLocalizations().exportSuccess(), MessageLevel::success);
        },
        {.title = title});
    co_await std::move(running);
}

QCoro::Task<> deleteProfile(std::shared_ptr<ProfilesAction> action, Profile profile)
{
    // Looked up before asking, since the wording of the question depends on which profiles use
    // this one.
    const QList<Profile> users = co_await action->providerUsers(profile);
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question;
    question.text = profileDeleteQuestion(texts, profile, users);
    question.title = texts.tip();
    const std::optional<bool> answer = co_await showMessageDialog(question);
    // Both a refusal and a dialog closed without an answer (nullopt) differ from true, so either
    // one leaves the profile alone.
    if (answer != true)
        co_return;
    // Only the id goes into the callback; the shared pointer keeps the action alive until the
    // deletion has finished.
    auto deleting = globalState().safeRun([action, id = profile.id] { return action->deleteProfile(id); });
    co_await std::move(deleting);
}

QCoro::Task<> showSubscriptionInfo(QPointer<QWidget> context, SubscriptionInfo info)
{
    auto showing = showCommonDialog<bool>(makeSubscriptionInfoDialog(std::move(info)), context);
    co_await std::move(showing);
}

} // namespace profilecommands

ProfileItemCommands profileItemCommands()
{
    ProfileItemCommands commands;
    commands.edit = [](QWidget *context, const Profile &profile) {
        // Custom profiles have an editor of their own; file and url profiles share the edit view.
        if (profile.type == ProfileType::custom)
            routes::editCustomProfile(context, profile);
        else
            routes::editProfile(context, profile);
    };
    commands.rename = &routes::renameProfile;
    commands.finalConfig = &routes::previewProfile;
    commands.extend = &routes::extendProfile;
    commands.sync = [](QWidget *context, const Profile &profile) {
        // The container is found while the widget is certainly there; the coroutine itself never
        // sees the widget.
        cells::spawn(profilecommands::syncProfile(cells::containerOf(context), profile),
                     QStringLiteral("profile sync"));
    };
    commands.copyLink = &profilecommands::copyLink;
    commands.exportFile = [](QWidget *context, const Profile &profile) {
        cells::spawn(profilecommands::exportFile(QPointer<QWidget>(context), profile),
                     QStringLiteral("profile export"));
    };
    commands.remove = [](QWidget *context, const Profile &profile) {
        // The action is read from the container before the task starts, so closing the page during
        // the question does not take it away.
        cells::spawn(
            profilecommands::deleteProfile(cells::containerOf(context).read(profilesActionProvider), profile),
            QStringLiteral("profile delete"));
    };
    commands.subscriptionInfo = [](QWidget *context, const Profile &profile) {
        // A profile without subscription data opens nothing; the check also guards the dereference
        // in the next line.
        if (profile.subscriptionInfo)
            cells::spawn(profilecommands::showSubscriptionInfo(QPointer<QWidget>(context), *profile.subscriptionInfo),
                         QStringLiteral("profile subscription"));
    };
    return commands;
}
