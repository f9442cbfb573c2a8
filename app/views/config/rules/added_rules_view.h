#pragma once

// The added-rules page: the global rules, in their order. Search, add and
// edit through the rule dialog, add ready-made bundles through Quick
// actions, reorder by a delayed drag (not while searching), select and
// delete. The selection lives in an `itemsProvider` cell under a key drawn
// once per page; Back clears it first. Every write is an
// `AddedRulesAction` method.

#include "app/views/shared/form/list_editor_content.h"
#include "app/shell/screen.h"
#include "app/views/config/rules/added_rules_content.h"

#include <QCoroTask>
#include <QHash>

#include <memory>

class CommonScaffold;
class NullStatusSwitcher;
class RuleItem;
class ScrollController;
class ScrollView;
class SuperSliverReorderableList;

class AddedRulesView : public Screen
{
public:
    explicit AddedRulesView(QWidget *parent = nullptr, ScrollController *controller = nullptr);
    ~AddedRulesView() override;

    [[nodiscard]] const QString &selectionKey() const { return _key; }
    [[nodiscard]] const form::ListEditorContent &content() const { return _content; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    // The row of shown index `index`, while it is built.
    [[nodiscard]] RuleItem *row(int index) const;

    // The intents of the app bar and the rows.
    void setQuery(const QString &text);
    QCoro::Task<> add();
    QCoro::Task<> edit(qint64 id);
    QCoro::Task<> quickActions();
    void toggle(const QString &key);
    void selectAll();
    // Asks first; on Confirm deletes the shown selection.
    QCoro::Task<> deleteSelected();
    // Back: clears a selection; false when there was none.
    bool clearSelection();

private:
    void setPageContent(const AddedRulesPageContent &content);
    // The keys, search texts and key index of the rules, made again when
    // the rules change.
    void indexRules();
    void refresh();
    void applyScaffold();
    [[nodiscard]] QWidget *buildRow(int index);
    // Makes a built row show the rule of shown index `index`; false when it
    // is not a rule row or there is no such rule.
    bool showRow(QWidget *row, int index);
    [[nodiscard]] const Rule *ruleOf(const QString &key) const;

    QString _key;
    AddedRulesPageContent _page;
    form::KeyedSearchTexts<qint64, Rule> _texts;
    std::optional<QStringList> _keys;
    QStringList _searchTexts;
    QHash<QString, qsizetype> _index;
    SearchQuery _query;
    form::ListEditorContent _content;
    std::unique_ptr<ScrollController> _ownController;
    CommonScaffold *_scaffold = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_scroll = nullptr;
    SuperSliverReorderableList *_list = nullptr;
    std::optional<std::tuple<bool, bool, bool>> _applied;
};
