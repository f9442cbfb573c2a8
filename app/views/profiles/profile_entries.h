#pragma once

// The ways into the profile screens, as a table of replaceable functions:
// the screens that own them install their entries at start-up, and every
// other screen (the dashboard's profiles card, the profiles page) opens them
// through this table, so that neither waits for the other. An empty entry
// opens nothing and logs at info.
//
//   profileEntries().showAddProfilePage = [](QWidget *context) { ... };
//   openCustomProfile(card, profile.id);

#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

struct ProfileEntries
{
    // The page of the four ways to add a profile.
    std::function<void(QWidget *context)> showAddProfilePage;
    // The preview of the final configuration built for a profile.
    std::function<void(QWidget *context, qint64 profileId)> showProfilePreview;
    // The custom-profile editor of a profile.
    std::function<void(QWidget *context, qint64 profileId)> showCustomProfileSheet;
    // Creates a new custom profile and opens its editor.
    std::function<void(QWidget *context)> createCustomProfile;
    // Asks for a new label of a profile.
    std::function<void(QWidget *context, qint64 profileId)> renameProfile;
};

// The process-wide table.
[[nodiscard]] ProfileEntries &profileEntries();

// Each runs its entry, or logs that it has none and opens nothing.
void openAddProfilePage(QWidget *context);
void openProfilePreview(QWidget *context, qint64 profileId);
void openCustomProfile(QWidget *context, qint64 profileId);
void openNewCustomProfile(QWidget *context);
void openRenameProfile(QWidget *context, qint64 profileId);
