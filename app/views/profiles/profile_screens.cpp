/*
 * Holds the process-wide set of functions that open the profile screens and calls the matching one
 * for each request. Readers get the set as const, and setProfileScreens swaps it as a whole.
 */
#include "app/views/profiles/profile_screens.h"

#include "app/common/foundation/common_print.h"

#include <utility>

namespace profilescreens {

// The mutable access stays in this source file's functions; it is built on first use, with every
// entry empty.
ProfileScreens &installed()
{
    static ProfileScreens screens;
    return screens;
}

void missing(const char *screen)
{
    commonPrint().log(QStringLiteral("profile screen not available: ") + QLatin1String(screen), LogLevel::info);
}

// `name` is just the label for the log, which is why it can differ from the field: editCustom
// reports "custom editor".
void run(const ProfileScreens::ProfileEntry &entry, const char *name, QWidget *context, const Profile &profile)
{
    if (entry)
        entry(context, profile);
    else
        missing(name);
}

void edit(QWidget *context, const Profile &profile)
{
    run(installed().edit, "edit", context, profile);
}

void preview(QWidget *context, const Profile &profile)
{
    run(installed().preview, "preview", context, profile);
}

void extend(QWidget *context, const Profile &profile)
{
    run(installed().extend, "extend", context, profile);
}

void editCustom(QWidget *context, const Profile &profile)
{
    run(installed().editCustom, "custom editor", context, profile);
}

void renameCustom(QWidget *context, const Profile &profile)
{
    run(installed().renameCustom, "rename", context, profile);
}

void addCustom(QWidget *context, const QString &label, bool replace)
{
    // Checked by hand because this entry takes a label and a flag instead of a profile, so it does
    // not fit run.
    if (const auto &entry = installed().addCustom)
        entry(context, label, replace);
    else
        missing("new custom profile");
}

} // namespace profilescreens

const ProfileScreens &profileScreens()
{
    return profilescreens::installed();
}

ProfileScreens setProfileScreens(ProfileScreens screens)
{
    // Replaces all entries at once, so one left empty in `screens` is lost. To change a single
    // entry, start from a copy of profileScreens(). The returned set lets the caller put the old
    // one back.
    return std::exchange(profilescreens::installed(), std::move(screens));
}
