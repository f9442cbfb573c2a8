/*
 * Asks for a new name in an input dialog and hands a changed one to the profiles action. The
 * coroutine keeps its own copy of the profile and takes what it needs from the context widget
 * before the wait, so nothing after the dialog closes touches that widget.
 */
#include "app/views/profiles/custom/rename_profile.h"

#include "app/l10n/l10n.h"
#include "app/actions/profiles_action.h"
#include "app/views/profiles/custom/custom_profile_content.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/screen_support/input_filters.h"

#include "platform/cells_widgets/cell_watcher.h"

#include <QPointer>

QCoro::Task<> renameProfile(QWidget *context, Profile profile, bool selectAll)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The action is read now: the dialog may outlive the page that asked.
    const std::shared_ptr<ProfilesAction> profiles = cells::containerOf(context).read(profilesActionProvider);
    auto *dialog = new InputDialog({.title = texts.rename(),
                                    .value = profile.label,
                                    .label = texts.name(),
                                    .validator =
                                        [](const QString &text) {
                                            return customprofile::validateProfileName(currentAppLocalizations(), text);
                                        },
                                    .maxLength = customprofile::kProfileNameMaxLength,
                                    .inputRules = TextInputLimits::limit(customprofile::kProfileNameMaxLength),
                                    .selectAll = selectAll});
    const std::optional<QString> entered = co_await showCommonDialog<QString>(dialog, context);
    // An empty answer means no name was entered. The comparison is exact: turning "Home" into
    // "home" is passed on, while confirming "Home" unchanged ends here without a write.
    if (!entered || *entered == profile.label)
        co_return;
    profiles->putProfile(profile.copyWith([&](Profile &p) { p.label = *entered; }));
}
