#pragma once

// What a card's menu entries and its icon button do: the profile screens
// through the route table, sync under the profiles busy flag, the
// clipboard, the save dialog and the delete question with the provider
// warning.

#include "app/models/profile.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

namespace cells {
class ProviderContainer;
}

class ProfilesAction;
class QWidget;

// What a card's menu entries and its icon button do; the page's are the
// real commands, tests give recording ones.
struct ProfileItemCommands
{
    using Command = std::function<void(QWidget *context, const Profile &profile)>;

    Command edit;
    Command rename;
    Command finalConfig;
    Command extend;
    Command sync;
    Command copyLink;
    Command exportFile;
    Command remove;
    Command subscriptionInfo;
};

// Edit, rename, the preview and extend through the profile screens' entry
// points; sync under the profiles busy flag; the clipboard, the save dialog
// and the delete question with the provider warning.
[[nodiscard]] ProfileItemCommands profileItemCommands();

namespace profilecommands {

// Sync: the profile's update by the profiles action of `cells` under the
// profiles busy flag of `cells`, a failure shown in the "Tip" dialog.
QCoro::Task<> syncProfile(cells::ProviderContainer &cells, Profile profile);
// Copy link: the URL as plain text, then "Copied successfully" while
// `context` is shown.
void copyLink(QWidget *context, const Profile &profile);
// Export file: the profile's bytes to the save dialog under the proposed
// name, then "Export successful" while `context` is shown; a failure as an
// error notice.
QCoro::Task<> exportFile(QPointer<QWidget> context, Profile profile);
// Delete: asks (naming the profiles that use it as a provider) and deletes
// only on Confirm.
QCoro::Task<> deleteProfile(std::shared_ptr<ProfilesAction> action, Profile profile);

} // namespace profilecommands
