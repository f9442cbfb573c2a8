#pragma once

// What the icon sets page and its preview read, and their pure rules: the
// rows of the stored sets with their covers, icon counts and menus, the
// name rule of a local set, what the options of a remote set come to, the
// delete question, and the preview's title and the icons its search shows.

#include "app/foundation/text/search_query.h"
#include "app/models/icon_set.h"
#include "app/widgets/grid/icon_grid.h"
#include "app/widgets/lists/resource_list_content.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

class AppLocalizations;

namespace cells {
class Ref;
} // namespace cells

namespace iconsetspage {

struct IconSetsContent
{
    // The stored icon sets in the user's order; empty until the list has
    // its value.
    QList<IconSet> sets;
    bool loaded = false;
    // A run of the page is going on.
    bool loading = false;
    bool mobile = false;

    friend bool operator==(const IconSetsContent &, const IconSetsContent &) = default;
};

[[nodiscard]] IconSetsContent iconSetsContent(cells::Ref &ref);

// The keys of the Add menu's and the rows' entries.
namespace entry {
inline constexpr auto importUrl = "importUrl";
inline constexpr auto importFile = "importFile";
inline constexpr auto sync = "sync";
inline constexpr auto options = "options";
inline constexpr auto remove = "delete";
} // namespace entry

// The longest name a user gives a set.
inline constexpr int kNameLimit = 64;

// Sync for a remote set, then Options and Delete.
[[nodiscard]] QList<ResourceMenuEntry> rowMenu(const IconSet &set, const AppLocalizations &texts);
// Import from URL and from file; no empty set.
[[nodiscard]] QList<ResourceMenuEntry> addEntries(const AppLocalizations &texts);
[[nodiscard]] ResourceListContent listContent(const IconSetsContent &content, const AppLocalizations &texts);

// A local set's name: blank: "Name cannot be empty".
[[nodiscard]] std::optional<QString> validateName(const QString &text, const AppLocalizations &texts);
[[nodiscard]] QString deleteQuestion(const IconSet &set, const AppLocalizations &texts);

// What the options dialog of a remote set asks for: the same URL stores
// the new name at once; a new URL downloads the set under the new name
// and URL, stored only when the download succeeds. An empty name keeps the
// old one.
struct Rename
{
    QString name;
    friend bool operator==(const Rename &, const Rename &) = default;
};
struct Resync
{
    IconSet set;
    friend bool operator==(const Resync &, const Resync &) = default;
};
[[nodiscard]] std::variant<Rename, Resync> remoteOptions(const IconSet &set, const QString &name, const QString &url);

// The preview of one set: the set (none when it is not stored), its icons'
// labels, and those lower-cased, for the search; both made once per set.
struct IconSetPreviewContent
{
    std::optional<IconSet> set;
    QStringList labels;
    QStringList searchLabels;

    friend bool operator==(const IconSetPreviewContent &, const IconSetPreviewContent &) = default;
};

// The set with `id` in the list, the last known list while the cell
// reloads.
[[nodiscard]] IconSetPreviewContent iconSetPreviewContent(cells::Ref &ref, qint64 id);
// The content of `set` as it is now.
[[nodiscard]] IconSetPreviewContent previewOf(std::optional<IconSet> set);
// The set's name, or "Icon sets" without a set.
[[nodiscard]] QString previewTitle(const IconSetPreviewContent &content, const AppLocalizations &texts);
// The set's icons in order whose lower-cased label holds every term of
// `query`; none without a set.
[[nodiscard]] QList<IconSetIcon> shownIcons(const IconSetPreviewContent &content, const SearchQuery &query);
// The same icons by their index in the set.
[[nodiscard]] QList<qsizetype> shownIndexes(const IconSetPreviewContent &content, const SearchQuery &query);
// The grid's items of the icons at `indexes`: each icon's URL and label.
[[nodiscard]] QList<IconGridItem> gridItemsOf(const IconSetPreviewContent &content, const QList<qsizetype> &indexes);

} // namespace iconsetspage
