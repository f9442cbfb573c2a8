#pragma once

// The page layout of the lists of stored resources (rule providers,
// scripts, icon sets): the frame with its title, loading line and one Add
// action opening a menu; the empty state with the page's illustration; the
// rows in the user's order, keyed by id, reorderable in the frame's sort
// mode (offered while there are two rows or more); each row with its menu
// on a secondary click, a long press or the menu key. It takes plain
// content and reports intents; it reads no state of its own.
//
//   auto *view = new ResourceListView({.onAdd = ..., .onTap = ..., .onMenu = ..., .onReorder = ...}, this);
//   watch().part([view](cells::Ref &ref) { view->setContent(scriptsListContent(ref)); });

#include "app/widgets/lists/resource_list_content.h"
#include "platform/ui/controls/view.h"

#include <QPointer>

class CommonPopupBox;
class CommonScaffold;
class ContextMenuRegion;
class DecorationListItem;
class NullStatus;
class NullStatusSwitcher;
class ScrollView;
class SuperSliverReorderableList;
struct CommonPopupMenuItem;
struct ResourceListStyle;

class ResourceListView final : public ui::View
{
public:
    explicit ResourceListView(ResourceListIntents intents, QWidget *parent = nullptr);
    ResourceListView(ResourceListIntents intents, QWidget *parent, const ResourceListStyle &st);
    ~ResourceListView() override;

    void setContent(const ResourceListContent &content);
    [[nodiscard]] const ResourceListContent &content() const { return _content; }

    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] NullStatus *emptyState() const { return _empty; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    // The Add action's box (its target is the button); null before content.
    [[nodiscard]] CommonPopupBox *addBox() const;
    // The built row of `index` and its menu region; null when not built.
    [[nodiscard]] DecorationListItem *rowItem(int index) const;
    [[nodiscard]] ContextMenuRegion *rowMenu(int index) const;

    // Opens the Add menu as the button does.
    void openAddMenu();
    // The entries of a menu as the popup gets them.
    [[nodiscard]] QList<CommonPopupMenuItem> addMenuItems() const;
    [[nodiscard]] QList<CommonPopupMenuItem> rowMenuItems(qint64 id) const;

private:
    void applyFrame();
    [[nodiscard]] QWidget *buildRow(int index);
    // Hands the new rows to the built ones when every row keeps its id and
    // place and changes only in what a row takes in place (its loader or
    // time, its menu); false when the rows must be built again.
    bool updateRowsInPlace(const QList<ResourceListRow> &previous);
    void reorder(int from, int to);

    const ResourceListStyle &_st;
    ResourceListIntents _intents;
    ResourceListContent _content;
    bool _hasContent = false;
    // What came while a row was being dragged.
    std::optional<ResourceListContent> _pending;
    CommonScaffold *_scaffold = nullptr;
    NullStatus *_empty = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_scroll = nullptr;
    SuperSliverReorderableList *_list = nullptr;
    // The Add action's CommonPopupBox; the scaffold owns it.
    QPointer<QWidget> _addBox;
    // What the frame was last given: title, loading, sort offered, mobile,
    // Add entries.
    std::optional<std::tuple<QString, bool, bool, bool, QList<ResourceMenuEntry>>> _frame;
};
