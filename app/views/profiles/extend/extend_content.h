#pragma once

// What the extend view shows, as plain values: the mode header, the added
// rules with their selection, the MATCH target and its sheet, the global
// rules of "Edit global rules" and the script choice. The adapters taking a
// `cells::Ref` only read; the rest are pure functions of the cells' values.
// The views hand the results to their widgets.

#include "app/enum/settings_enums.h"
#include "app/models/clash_config/clash_config.h"
#include "app/models/clash_config/rule.h"
#include "app/models/script.h"
#include "app/actions/extend_action.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class AppLocalizations;
class SearchQuery;
namespace cells {
class Ref;
} // namespace cells

namespace extendview {

using extendselection::scriptIdAfterTap;
using extendselection::selectAllToggled;
using extendselection::selectedIds;
using extendselection::selectionKeyOf;
using extendselection::selectionToggled;

// The profile's extend mode.
[[nodiscard]] ExtendType extendTypeOf(cells::Ref &ref, qint64 profileId);

struct ModeCardContent
{
    ExtendType type = ExtendType::standard;
    QString label;
    bool selected = false;
    friend bool operator==(const ModeCardContent &, const ModeCardContent &) = default;
};

struct TitleContent
{
    QString header;
    // Standard, then script.
    QList<ModeCardContent> cards;
    QString description;
    friend bool operator==(const TitleContent &, const TitleContent &) = default;
};

[[nodiscard]] TitleContent titleContent(const AppLocalizations &texts, ExtendType current);
[[nodiscard]] TitleContent titleContent(cells::Ref &ref, qint64 profileId);

// The buttons at the end of the "Added rules" header, in order.
enum class HeaderAction { quickActions, add, remove, selectAll };

struct RuleRowContent
{
    qint64 id = 0;
    // The rule line, a MATCH target shown as "MATCH-TARGET".
    QString text;
    bool selected = false;
    // What the row shows.
    Rule rule;
    friend bool operator==(const RuleRowContent &, const RuleRowContent &) = default;
};

struct AddedRulesContent
{
    QList<HeaderAction> actions;
    QList<RuleRowContent> rows;
    // Some row is selected: a tap toggles instead of editing.
    bool selecting = false;
    // The rules shown, in order: what the rule dialog edits.
    QList<Rule> rules;
    friend bool operator==(const AddedRulesContent &, const AddedRulesContent &) = default;
};

// The line a rule row shows: the rule's line, with a MATCH target (in any
// case) written as the `matchTarget` message.
[[nodiscard]] QString ruleRowText(const AppLocalizations &texts, const Rule &rule);

[[nodiscard]] AddedRulesContent addedRulesContent(const AppLocalizations &texts, const QList<Rule> &rules,
                                                const QSet<QString> &selection, bool presetsAvailable);
// The profile's added rules with the selection held under `selectionKey`.
[[nodiscard]] AddedRulesContent addedRulesContent(cells::Ref &ref, qint64 profileId, const QString &selectionKey,
                                                  bool presetsAvailable);

struct MatchTargetContent
{
    // The target, or "Follow profile".
    QString text;
    // The stored target is not among what the read configuration names.
    bool error = false;
    friend bool operator==(const MatchTargetContent &, const MatchTargetContent &) = default;
};

// The stored target, trimmed; none for a blank one.
[[nodiscard]] std::optional<QString> effectiveMatchTarget(const std::optional<QString> &stored);

// `config` is null while the profile's configuration has not been read.
[[nodiscard]] MatchTargetContent matchTargetContent(const AppLocalizations &texts,
                                                    const std::optional<QString> &stored, const ClashConfig *config);
[[nodiscard]] MatchTargetContent matchTargetContent(cells::Ref &ref, qint64 profileId);

struct SelectionItem
{
    QString text;
    std::optional<QString> subtitle;
    friend bool operator==(const SelectionItem &, const SelectionItem &) = default;
};

struct SelectionSectionContent
{
    std::optional<QString> title;
    QList<SelectionItem> items;
    friend bool operator==(const SelectionSectionContent &, const SelectionSectionContent &) = default;
};

// The four sections of the target sheet: the empty text (shown as "Follow
// profile"), the built-in targets that no group shadows, the groups with
// their types and the proxies with theirs. Without a configuration the last
// two are empty.
[[nodiscard]] QList<SelectionSectionContent> matchTargetSections(const AppLocalizations &texts,
                                                                 const ClashConfig *config);
[[nodiscard]] QList<SelectionSectionContent> matchTargetSections(cells::Ref &ref, qint64 profileId);
// The item the sheet marks: the stored target, or the empty text.
[[nodiscard]] QString markedMatchTarget(const std::optional<QString> &stored);
[[nodiscard]] QString markedMatchTarget(cells::Ref &ref, qint64 profileId);
// What a pick stores: none for the empty text.
[[nodiscard]] std::optional<QString> matchTargetOfPick(const QString &picked);

struct GlobalRuleRowContent
{
    qint64 id = 0;
    QString text;
    // In force for this profile: its id is not switched off.
    bool enabled = true;
    Rule rule;
    friend bool operator==(const GlobalRuleRowContent &, const GlobalRuleRowContent &) = default;
};

struct GlobalRulesContent
{
    // Either list still loads: neither rows nor an empty state.
    bool loading = false;
    QList<GlobalRuleRowContent> rows;
    bool searching = false;
    friend bool operator==(const GlobalRulesContent &, const GlobalRulesContent &) = default;
};

// The search text of each global rule, made once per rule value.
class RuleSearchTexts
{
public:
    [[nodiscard]] const QString &textOf(const Rule &rule);

private:
    struct Entry
    {
        Rule rule;
        QString text;
    };
    QHash<qint64, Entry> _entries;
};

// `rules` and `disabled` are null while they load.
[[nodiscard]] GlobalRulesContent globalRulesContent(const QList<Rule> *rules, const QList<qint64> *disabled,
                                                    const SearchQuery &query, RuleSearchTexts &texts);

// The two lists "Edit global rules" shows, as read; the search is applied
// by `globalRulesContent` when the lists or the query change.
struct GlobalRulesLists
{
    // None while loading.
    std::optional<QList<Rule>> rules;
    std::optional<QList<qint64>> disabled;
    friend bool operator==(const GlobalRulesLists &, const GlobalRulesLists &) = default;
};

[[nodiscard]] GlobalRulesLists globalRulesLists(cells::Ref &ref, qint64 profileId);

struct ScriptOptionContent
{
    qint64 id = 0;
    QString label;
    bool chosen = false;
    friend bool operator==(const ScriptOptionContent &, const ScriptOptionContent &) = default;
};

[[nodiscard]] QList<ScriptOptionContent> scriptOptions(const QList<Script> &scripts,
                                                       const std::optional<qint64> &scriptId);
[[nodiscard]] QList<ScriptOptionContent> scriptOptions(cells::Ref &ref, qint64 profileId);

} // namespace extendview
