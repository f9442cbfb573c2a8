#pragma once

// The screens the profiles page opens but does not own: the edit view, the
// final-configuration preview, the extend view and the custom-profile
// editor. Start-up fills the entries as those screens become available;
// an empty entry shows nothing and logs one info line, so the page works
// before they land.
//
//   ProfileScreens screens = profileScreens();
//   screens.edit = [](QWidget *context, const Profile &profile) { openEditProfile(context, profile); };
//   setProfileScreens(std::move(screens));

#include "app/models/profile.h"

#include <functional>

class QWidget;

struct ProfileScreens
{
    using ProfileEntry = std::function<void(QWidget *context, const Profile &profile)>;

    // The edit view of a file or url profile, in an extended sheet.
    ProfileEntry edit;
    // The final-configuration preview, pushed.
    ProfileEntry preview;
    // The extend view of a file or url profile, pushed.
    ProfileEntry extend;
    // The custom-profile editor of a stored custom profile (not new).
    ProfileEntry editCustom;
    // The rename dialog of a custom profile.
    ProfileEntry renameCustom;
    // Creates an empty custom profile labelled `label` and opens its editor
    // from `context`: in place of the page of `context` when `replace`,
    // else pushed on the navigator of `context`.
    std::function<void(QWidget *context, const QString &label, bool replace)> addCustom;
};

[[nodiscard]] const ProfileScreens &profileScreens();
// Installs `screens`; gives the ones it replaces.
ProfileScreens setProfileScreens(ProfileScreens screens);

namespace profilescreens {

// Each runs its entry, or logs that the screen is not available yet.
void edit(QWidget *context, const Profile &profile);
void preview(QWidget *context, const Profile &profile);
void extend(QWidget *context, const Profile &profile);
void editCustom(QWidget *context, const Profile &profile);
void renameCustom(QWidget *context, const Profile &profile);
void addCustom(QWidget *context, const QString &label, bool replace);

} // namespace profilescreens
