#pragma once

// The proxy groups of a custom profile, under the overview of its editor: a
// "Proxy group" header with its actions, then nothing while the groups load,
// the empty state, or the groups in stored order in a list reordered by
// dragging in sort mode. The section holds the selection and sort mode; Back
// leaves them before the editor. A tap opens a group in its form (or toggles
// it while groups are selected), the row menu copies or deletes one group,
// and every write is a ProxyGroupsAction call.
//
//   auto *groups = new CustomProxyGroupsSection(profileId);
//   column->add(groups);
//   groups->attach(page);    // once the page reaches its cells

#include "app/views/profiles/custom/proxy_groups_content.h"

#include "platform/ui/controls/vstack.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

class AppBarActionButton;
class ContextMenuRegion;
class ListHeader;
class NullStatus;
class ProxyGroupItem;
class ProxyGroupsAction;
class Screen;
class SortModeScope;
class SuperSliverReorderableList;
class TonalButtonGroup;
struct CommonPopupMenuItem;
struct ProxyGroup;

namespace ui {
class CommonPopScope;
} // namespace ui

class CustomProxyGroupsSection : public ui::VStack
{
public:
    explicit CustomProxyGroupsSection(qint64 profileId, QWidget *parent = nullptr);
    ~CustomProxyGroupsSection() override;

    // Watches the groups through `page`: one part for the section and one
    // keyed part per row, so a change of one group rebuilds its row only.
    void attach(Screen &page);

    [[nodiscard]] qint64 profileId() const { return _profileId; }
    [[nodiscard]] const ProxyGroupsSectionContent &content() const { return _content; }
    [[nodiscard]] const QSet<qint64> &heldSelection() const { return _selection; }
    [[nodiscard]] bool isSorting() const { return _sorting; }
    // True while Back leaves the selection and sort mode first.
    [[nodiscard]] bool isGuarding() const;

    [[nodiscard]] ListHeader *header() const { return _header; }
    [[nodiscard]] AppBarActionButton *sortButton() const { return _sort; }
    [[nodiscard]] AppBarActionButton *addButton() const { return _add; }
    [[nodiscard]] AppBarActionButton *deleteButton() const { return _delete; }
    [[nodiscard]] AppBarActionButton *selectAllButton() const { return _selectAll; }
    [[nodiscard]] TonalButtonGroup *selectionActions() const { return _selectionActions; }
    [[nodiscard]] NullStatus *emptyState() const { return _empty; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    // The built row of the group and its menu region; null when not built.
    [[nodiscard]] ProxyGroupItem *rowOf(qint64 id) const;
    [[nodiscard]] ContextMenuRegion *menuOf(qint64 id) const;

    // The intents of the header, the rows and their menus.
    void toggle(qint64 id);
    void selectAll();
    void toggleSorting();
    // Opens the group's form, or the form of a new group.
    void open(const std::optional<ProxyGroup> &group);
    void duplicate(const QSet<qint64> &ids);
    void reorder(int oldIndex, int newIndex);
    // Asks first (naming the groups that are still named elsewhere); on
    // Confirm, while the section is shown, deletes them and clears the
    // selection.
    QCoro::Task<> deleteGroups(QSet<qint64> ids, QString message);
    // The selection as the Delete action gives it.
    QCoro::Task<> deleteSelected();
    // The entries of a row's menu.
    [[nodiscard]] QList<CommonPopupMenuItem> menuItems(qint64 id) const;
    // Clears the selection and sort mode (the guard's Back).
    void leaveModes();

private:
    static QCoro::Task<> runDelete(QPointer<CustomProxyGroupsSection> self, QSet<qint64> ids, QString message);
    std::vector<qint64> place(cells::Ref &ref);
    void setItem(const ProxyGroupItemContent &item);
    // The section's content again after a change of the selection or sort
    // mode, from the ids last read.
    void refresh();
    void apply(ProxyGroupsSectionContent content);
    [[nodiscard]] ProxyGroupItemContent itemOf(qint64 id) const;
    [[nodiscard]] QWidget *buildRow(int index);
    [[nodiscard]] std::optional<ProxyGroup> groupOf(qint64 id) const;

    qint64 _profileId;
    std::shared_ptr<ProxyGroupsAction> _action;
    QSet<qint64> _selection;
    bool _sorting = false;
    std::optional<QList<qint64>> _ids;
    ProxyGroupsSectionContent _content;
    bool _applied = false;
    // The last row content per group, without the selection marks.
    QHash<qint64, ProxyGroupItemContent> _items;
    QHash<qint64, QPointer<ProxyGroupItem>> _rows;
    QHash<qint64, QPointer<ContextMenuRegion>> _menus;

    ListHeader *_header = nullptr;
    AppBarActionButton *_sort = nullptr;
    AppBarActionButton *_add = nullptr;
    AppBarActionButton *_delete = nullptr;
    AppBarActionButton *_selectAll = nullptr;
    TonalButtonGroup *_selectionActions = nullptr;
    NullStatus *_empty = nullptr;
    SortModeScope *_sortScope = nullptr;
    SuperSliverReorderableList *_list = nullptr;
    QPointer<ui::CommonPopScope> _guard;
};
