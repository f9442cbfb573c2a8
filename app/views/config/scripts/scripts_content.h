#pragma once

// What the scripts page reads, and its pure rules: the rows of the stored
// scripts with their menus (none while a script downloads), the start
// template of a new script, the name rule, the label of an import and the
// delete question.

#include "app/models/script.h"
#include "app/widgets/lists/resource_list_content.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class AppLocalizations;

namespace cells {
class Ref;
} // namespace cells

namespace scriptspage {

struct ScriptsContent
{
    // The stored scripts in the user's order; empty until the list has its
    // value.
    QList<Script> scripts;
    // The ids of the scripts being downloaded now.
    QSet<qint64> updating;
    bool loaded = false;
    // A run of the page is going on.
    bool loading = false;
    bool mobile = false;

    friend bool operator==(const ScriptsContent &, const ScriptsContent &) = default;
};

[[nodiscard]] ScriptsContent scriptsContent(cells::Ref &ref);

// The keys of the Add menu's and the rows' entries.
namespace entry {
inline constexpr auto scratch = "scratch";
inline constexpr auto importUrl = "importUrl";
inline constexpr auto importFile = "importFile";
inline constexpr auto edit = "edit";
inline constexpr auto url = "url";
inline constexpr auto sync = "sync";
inline constexpr auto remove = "delete";
} // namespace entry

// The longest name a user gives a script.
inline constexpr int kNameLimit = 64;

// The text a new script starts from: three lines, no final line break.
[[nodiscard]] QString startTemplate();

// Edit, then URL and Sync for a script with a URL, then Delete; nothing at
// all while the script downloads.
[[nodiscard]] QList<ResourceMenuEntry> rowMenu(const Script &script, bool updating, const AppLocalizations &texts);
[[nodiscard]] QList<ResourceMenuEntry> addEntries(const AppLocalizations &texts);
[[nodiscard]] ResourceListContent listContent(const ScriptsContent &content, const AppLocalizations &texts);

// The name rule: trimmed; empty: "Name cannot be empty"; the label of a
// script other than `except`: "Name already exists".
[[nodiscard]] std::optional<QString> validateName(const QString &text, const QList<Script> &scripts,
                                                  const std::optional<Script> &except, const AppLocalizations &texts);
// The label an import of `fileName` gets: the free form of its stem,
// "Script" without one.
[[nodiscard]] QString importLabel(const QList<Script> &scripts, const QString &fileName,
                                  const AppLocalizations &texts);
// The file name of a download: the URL's last non-empty path segment, or
// the empty text.
[[nodiscard]] QString urlFileName(const QString &url);
// Names the kind, never the script's own label.
[[nodiscard]] QString deleteQuestion(const AppLocalizations &texts);

} // namespace scriptspage
