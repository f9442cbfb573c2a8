#pragma once

// The standard mode of the extend view: the added rules in front of the
// profile's own (a reorderable list with a selection), the MATCH-target
// row and the row to the global rules. Plain content in, intents out; the
// view that shows it keeps the selection under `selectionKey`.

#include "app/views/profiles/extend/extend_content.h"

#include "platform/ui/controls/view.h"

#include <QList>

#include <functional>

class Button;
class MoreActionButton;
class RuleItem;
class SuperSliverReorderableList;

namespace extendview {

class MatchTargetItem;

struct StandardIntents
{
    std::function<void()> add;
    std::function<void()> quickActions;
    // Delete the selected rules.
    std::function<void()> remove;
    std::function<void()> selectAll;
    std::function<void()> clearSelection;
    std::function<void(qint64 ruleId)> edit;
    std::function<void(qint64 ruleId)> toggle;
    std::function<void(int from, int to)> move;
    std::function<void()> selectMatchTarget;
    std::function<void()> openGlobalRules;
};

class StandardContent final : public ui::View
{
public:
    StandardContent(QString selectionKey, StandardIntents intents, QWidget *parent);

    void setContent(const AddedRulesContent &content);
    [[nodiscard]] const AddedRulesContent &content() const { return _content; }
    [[nodiscard]] const QString &selectionKey() const { return _selectionKey; }
    // The header's buttons in order.
    [[nodiscard]] QList<Button *> headerButtons() const { return _buttons; }
    [[nodiscard]] Button *headerButton(HeaderAction action) const;
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] RuleItem *row(int index) const;
    [[nodiscard]] MatchTargetItem *matchTarget() const { return _matchTarget; }
    [[nodiscard]] MoreActionButton *globalRulesButton() const { return _globalRules; }

    // As the row's check box.
    void toggle(qint64 ruleId);
    // As a tap on the row: toggles while some rule is selected, else edits.
    void tap(qint64 ruleId);
    // Back: clears a selection and answers false, else true.
    [[nodiscard]] bool handleBack();

private:
    void rebuildHeader();
    [[nodiscard]] QWidget *buildRow(int index);
    static void call(const std::function<void()> &intent);

    QString _selectionKey;
    StandardIntents _intents;
    AddedRulesContent _content;
    QWidget *_headerActions;
    QList<Button *> _buttons;
    QList<HeaderAction> _shownActions;
    SuperSliverReorderableList *_list;
    MatchTargetItem *_matchTarget;
    MoreActionButton *_globalRules;
};

} // namespace extendview
