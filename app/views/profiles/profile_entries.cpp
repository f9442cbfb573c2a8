/*
 * Keeps one process-wide table of functions that open profile screens, and forwards each open call
 * to its entry. The table is looked up at the moment of the call, so an entry installed or
 * replaced later takes effect from the next call on. Nothing here locks the table.
 */
#include "app/views/profiles/profile_entries.h"

#include "app/common/foundation/common_print.h"

namespace profileentries {

// The arguments are passed by value, which suits the pointers and ids used here. `name` serves
// only the log line.
template <class Entry, class... Args>
void run(const Entry &entry, const char *name, Args... args)
{
    if (!entry) {
        commonPrint().log(QStringLiteral("no entry for ") + QString::fromLatin1(name), LogLevel::info);
        return;
    }
    entry(args...);
}

} // namespace profileentries

ProfileEntries &profileEntries()
{
    // Created on first use, so start-up code can install entries without depending on the
    // initialization order of other globals.
    static ProfileEntries entries;
    return entries;
}

void openAddProfilePage(QWidget *context)
{
    profileentries::run(profileEntries().showAddProfilePage, "showAddProfilePage", context);
}

void openProfilePreview(QWidget *context, qint64 profileId)
{
    profileentries::run(profileEntries().showProfilePreview, "showProfilePreview", context, profileId);
}

void openCustomProfile(QWidget *context, qint64 profileId)
{
    profileentries::run(profileEntries().showCustomProfileSheet, "showCustomProfileSheet", context, profileId);
}

void openNewCustomProfile(QWidget *context)
{
    profileentries::run(profileEntries().createCustomProfile, "createCustomProfile", context);
}

void openRenameProfile(QWidget *context, qint64 profileId)
{
    profileentries::run(profileEntries().renameProfile, "renameProfile", context, profileId);
}
