#pragma once

// "Edit global rules": the global added rules as switch rows, each on while
// the rule is in force for one profile, with a search over the rules. It
// reads through `globalRulesLists`, filters with `globalRulesContent` and
// switches rules with `ExtendAction::setGlobalRuleEnabled`.
//
//   navigator.pushRoute(std::make_unique<CommonDesktopRoute>(makeScreen<EditGlobalAddedRules>(profileId)));

#include "app/foundation/text/search_query.h"
#include "app/shell/screen.h"
#include "app/views/profiles/extend/extend_content.h"

class CommonScaffold;
class NullStatusSwitcher;
class RuleStatusItem;
class QVBoxLayout;

namespace extendview {

class EditGlobalAddedRules : public Screen
{
public:
    explicit EditGlobalAddedRules(qint64 profileId, QWidget *parent = nullptr);

    [[nodiscard]] const GlobalRulesContent &content() const { return _content; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] QList<RuleStatusItem *> rows() const { return _rows; }
    // A new search text, as the app bar's field reports it.
    void setQuery(const QString &text);
    // Switches the rule on or off for the profile, as its row's switch.
    void setEnabled(qint64 ruleId, bool enabled);

private:
    void recompute();
    void refresh(GlobalRulesContent content);
    void openAddedRules();

    qint64 _profileId;
    RuleSearchTexts _searchTexts;
    GlobalRulesContent _content;
    CommonScaffold *_scaffold;
    NullStatusSwitcher *_switcher;
    QVBoxLayout *_rowsHost;
    QList<RuleStatusItem *> _rows;
    QList<qint64> _rowIds;
    SearchQuery _query;
    // The lists as last read.
    GlobalRulesLists _lists;
};

} // namespace extendview
