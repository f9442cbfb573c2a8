#pragma once

// What the rule providers page reads, and its pure rules: the rows of the
// stored providers with their menus, which providers open in the editor,
// the taken labels, the name and URL rules, free labels for imports and the
// delete question.

#include "app/models/rule_provider.h"
#include "app/widgets/lists/resource_list_content.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class AppLocalizations;
struct Profile;

namespace cells {
class Ref;
} // namespace cells

namespace ruleproviders {

struct RuleProvidersContent
{
    // The stored rule providers in the user's order.
    QList<ClashProvider> providers;
    // The list has its value.
    bool loaded = false;
    // A run of the page is going on.
    bool loading = false;
    bool mobile = false;

    friend bool operator==(const RuleProvidersContent &, const RuleProvidersContent &) = default;
};

[[nodiscard]] RuleProvidersContent ruleProvidersContent(cells::Ref &ref);

// The keys of the Add menu's and the rows' entries.
namespace entry {
inline constexpr auto scratch = "scratch";
inline constexpr auto importUrl = "importUrl";
inline constexpr auto importFile = "importFile";
inline constexpr auto edit = "edit";
inline constexpr auto preview = "preview";
inline constexpr auto sync = "sync";
inline constexpr auto options = "options";
inline constexpr auto remove = "delete";
} // namespace entry

// Local and not compiled already (mrs): its text opens in the editor.
[[nodiscard]] bool isEditable(const ClashProvider &provider);
// Edit when editable, Preview for mrs, Sync when remote, then Options and
// Delete.
[[nodiscard]] QList<ResourceMenuEntry> rowMenu(const ClashProvider &provider, const AppLocalizations &texts);
[[nodiscard]] QList<ResourceMenuEntry> addEntries(const AppLocalizations &texts);
// The page's layout content; `updated` holds the file times read so far
// (a provider without an entry shows no time yet).
[[nodiscard]] ResourceListContent listContent(const RuleProvidersContent &content,
                                              const QHash<qint64, std::optional<QDateTime>> &updated,
                                              const AppLocalizations &texts);

// The labels of the stored providers, leaving out the one with the id of
// `except`.
[[nodiscard]] QSet<QString> reservedLabels(const QList<ClashProvider> &providers,
                                           const std::optional<ClashProvider> &except = std::nullopt);
// The name rule: trimmed; taken: "Name already exists"; empty: "Name cannot
// be empty" unless `optional`. Exact, case-sensitive comparison.
[[nodiscard]] std::optional<QString> validateLabel(const QString &text, const QSet<QString> &taken, bool optional,
                                                   const AppLocalizations &texts);
// The URL rule: trimmed; empty: "URL cannot be empty"; not an http or https
// address (scheme in any letter case): "Only remote providers are
// supported". No host needed.
[[nodiscard]] std::optional<QString> validateProviderUrl(const QString &text, const AppLocalizations &texts);
// A free label for `base` (trimmed, at most 64 characters, "(n)" appended
// while taken), "Rule providers" for an empty base.
[[nodiscard]] QString uniqueLabel(const QString &base, const QSet<QString> &taken, const AppLocalizations &texts);
// The stem of the URL's last non-empty path segment.
[[nodiscard]] QString urlLabelBase(const QString &url);
// New remote providers for a batch of URLs: labels from the URLs made free
// one after another against `taken` as it grows, fresh ids, classical and
// yaml until the core tells.
[[nodiscard]] QList<ClashProvider> batchProviders(const QStringList &urls, QSet<QString> taken,
                                                  const AppLocalizations &texts);
// The delete question, naming the profiles that use the provider.
[[nodiscard]] QString deleteQuestion(const QString &label, const QList<Profile> &users, const AppLocalizations &texts);

} // namespace ruleproviders
