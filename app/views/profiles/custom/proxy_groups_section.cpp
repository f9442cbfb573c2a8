/*
 * Builds the header, the empty state and the reorderable list, and keeps them in step with the
 * watched group ids and with the selection and sort mode held here. A provider change comes in
 * through place and a local change through refresh; both end in apply, which updates the widgets
 * if the content differs. Row contents arrive separately through setItem and are cached in _items,
 * and itemOf adds the selection marks when a row is built or updated. Writes go to the action
 * taken in attach, so before that call copying, reordering and deleting do nothing.
 */
#include "app/views/profiles/custom/proxy_groups_section.h"

#include "app/icons/custom_profile_glyphs.h"
#include "app/icons/form_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/shell/navigation/routes.h"
#include "app/shell/screen.h"
#include "app/actions/proxy_groups_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/views/profiles/custom/custom_profile_style.h"
#include "app/views/profiles/custom/proxy_group_item.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/screen_support/page_scopes.h"

#include "platform/cells/task.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/route/pop_scope.h"

#include <QHBoxLayout>

namespace {

// A row's place in the section: its position scope and the row, one
// two-line row high.
class GroupRowHost final : public ui::View
{
public:
    GroupRowHost(ItemPosition position, QWidget *child)
        : _child(child)
    {
        new ItemPositionProvider(this, position);
        child->setParent(this);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // The width plays no part: the height comes from the current look and is computed on each
    // call, so no stale value is kept.
    [[nodiscard]] int heightForWidth(int) const override { return rowHeight(); }
    [[nodiscard]] QSize sizeHint() const override { return {_child->sizeHint().width(), rowHeight()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        // The host has no layout, so it must size the child itself; without this the row would not
        // follow the host's size.
        _child->setGeometry(rect());
    }

private:
    [[nodiscard]] int rowHeight() const { return qRound(look().measure().listTwoLineRowHeight()); }

    QWidget *_child;
};

} // namespace

CustomProxyGroupsSection::CustomProxyGroupsSection(qint64 profileId, QWidget *parent)
    : ui::VStack(parent)
    , _profileId(profileId)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The callbacks hold this guarded pointer instead of a bare this, so one that fires after the
    // section is destroyed finds null and does nothing.
    QPointer<CustomProxyGroupsSection> self(this);

    _sort = new AppBarActionButton(nullptr, sortModeAction([self] {
                                       if (self)
                                           self->toggleSorting();
                                   },
                                                           false));
    IconButtonData adding;
    adding.glyph = formglyphs::plusCircle();
    adding.tooltip = texts.add();
    adding.onPressed = Callback<void()>([self] {
        if (self)
            self->open(std::nullopt);
    });
    _add = new AppBarActionButton(nullptr, adding);
    IconButtonData remove;
    remove.glyph = kitglyphs::trash();
    remove.tooltip = texts.delete_();
    remove.onPressed = Callback<void()>([self] {
        if (self)
            cells::spawn(self->deleteSelected(), QStringLiteral("delete proxy groups"));
    });
    _delete = new AppBarActionButton(nullptr, remove);
    IconButtonData all;
    all.glyph = formglyphs::selectAll();
    all.tooltip = texts.selectAll();
    all.onPressed = Callback<void()>([self] {
        if (self)
            self->selectAll();
    });
    _selectAll = new AppBarActionButton(nullptr, all);
    // Both buttons sit in one group that is shown and hidden as a whole, which is why apply only
    // looks for the delete action.
    _selectionActions = new TonalButtonGroup(TonalButtonSize::section, {_delete, _selectAll});

    auto *actions = new ui::View;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(4);
    actionRow->addWidget(_sort, 0, Qt::AlignVCenter);
    actionRow->addWidget(_add, 0, Qt::AlignVCenter);
    actionRow->addWidget(_selectionActions, 0, Qt::AlignVCenter);
    // The initial visibility matches a section that is still loading, whose only action is add.
    _sort->hide();
    _selectionActions->hide();
    _header = new ListHeader(texts.proxyGroup(), {actions});
    add(_header);

    _empty = new NullStatus({.title = texts.proxyGroupEmpty(), .illustration = NullStatusIllustration::data});
    _empty->setFixedHeight(defaultCustomProxyGroups.emptyHeight);
    _empty->hide();
    add(_empty);

    _sortScope = new SortModeScope(this, false);
    SuperSliverReorderableList::Options options;
    options.autoScrollerVelocityScalar = 50;
    options.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *parent) {
        return commonProxyDecorator(row, lift, parent);
    };
    // Starts with no rows. The list asks buildRow for a row by index, and buildRow reads _content,
    // so _content has to be current before the item count changes.
    _list = new SuperSliverReorderableList([this](int index) { return buildRow(index); }, 0,
                                           [this](int from, int to) { reorder(from, to); }, options);
    _list->hide();
    add(_list);
}

CustomProxyGroupsSection::~CustomProxyGroupsSection() = default;

bool CustomProxyGroupsSection::isGuarding() const
{
    return _guard != nullptr;
}

void CustomProxyGroupsSection::attach(Screen &page)
{
    _action = page.action(proxyGroupsActionProvider);
    QPointer<CustomProxyGroupsSection> self(this);
    // The first callback returns the group ids as keys, and the second runs for one key and reads
    // that group and its issues. Both check self because the page's watch may call them after the
    // section is gone.
    page.watch().keyed<qint64>(
        [self](cells::Ref &ref) -> std::vector<qint64> { return self ? self->place(ref) : std::vector<qint64>(); },
        [self](const qint64 &id, cells::Ref &ref) {
            if (!self)
                return;
            const std::optional<ProxyGroup> group = proxyGroupOf(ref, self->_profileId, id);
            // The marks are passed as false because itemOf overwrites them from _content; a change
            // of selection therefore needs no new read of the group.
            if (group)
                self->setItem(proxyGroupItemContent(ref, self->_profileId, *group, false, false));
        });
}

std::vector<qint64> CustomProxyGroupsSection::place(cells::Ref &ref)
{
    ProxyGroupsSectionContent next = proxyGroupsSectionContent(ref, _profileId, _selection, _sorting);
    // nullopt is kept while loading, so that a refresh in that time shows loading again and not
    // the empty state.
    _ids = next.body == ProxyGroupsBody::loading ? std::nullopt : std::optional<QList<qint64>>(next.ids());
    // Taken before apply, since next is moved into it and the ids are still needed for the
    // returned keys.
    const QList<qint64> ids = next.ids();
    // Rows of groups that went are forgotten; their widgets go with the list.
    for (auto it = _items.begin(); it != _items.end();) {
        if (ids.contains(it.key()))
            ++it;
        else
            it = _items.erase(it);
    }
    apply(std::move(next));
    return {ids.cbegin(), ids.cend()};
}

void CustomProxyGroupsSection::refresh()
{
    apply(proxyGroupsSectionContentOf(_ids, _selection, _sorting));
}

void CustomProxyGroupsSection::apply(ProxyGroupsSectionContent content)
{
    // _applied lets the first call through whatever the default _content holds; after that, equal
    // content leaves the widgets alone.
    if (_applied && content == _content)
        return;
    const bool first = !_applied;
    // Both comparisons need the old content, so they come before _content is replaced. Row places
    // count too: adding a third group turns the second row from end into middle.
    const bool rowsChanged = first || content.rows != _content.rows;
    const bool marksChanged = first || content.selection != _content.selection || content.selecting != _content.selecting;
    _applied = true;
    // Replaced before any widget is updated, because buildRow, itemOf and the menu update below
    // read the selection and rows from _content.
    _content = std::move(content);

    _sort->setData(sortModeAction(
        [self = QPointer<CustomProxyGroupsSection>(this)] {
            if (self)
                self->toggleSorting();
        },
        _content.sorting));
    _sort->setVisible(_content.actions.contains(ProxyGroupsHeaderAction::sort));
    _add->setVisible(_content.actions.contains(ProxyGroupsHeaderAction::add));
    _selectionActions->setVisible(_content.actions.contains(ProxyGroupsHeaderAction::delete_));
    _empty->setVisible(_content.body == ProxyGroupsBody::empty);
    _list->setVisible(_content.body == ProxyGroupsBody::list);
    _sortScope->setValue(_content.sorting);

    // The guard exists only while a selection or sort mode is active, so otherwise Back is not
    // intercepted here.
    if (_content.leaveGuard && !_guard) {
        QPointer<CustomProxyGroupsSection> self(this);
        _guard = new ui::CommonPopScope(this, [self](QWidget *) -> QCoro::Task<bool> {
            if (self)
                self->leaveModes();
            // leaveModes ends in apply, which deletes the guard this callback belongs to, so
            // nothing captured may be used after that call. Returning false keeps the editor open
            // for this Back.
            co_return false;
        });
    } else if (!_content.leaveGuard && _guard) {
        // The QPointer turns null on deletion, so isGuarding reports false and the next mode
        // creates a new guard.
        delete _guard.data();
    }

    // The maps are emptied before the count is set, so that rows built from then on register in
    // clean maps. New rows take their marks from itemOf, so the marks branch is only needed when
    // the rows stay.
    if (rowsChanged) {
        _rows.clear();
        _menus.clear();
        _list->setItemCount(int(_content.rows.size()));
    } else if (marksChanged) {
        // An entry is null once its row widget has been destroyed, hence the check; a row built
        // later picks up the current marks by itself.
        for (auto it = _rows.cbegin(); it != _rows.cend(); ++it) {
            if (it.value())
                it.value()->setContent(itemOf(it.key()));
        }
        for (auto it = _menus.cbegin(); it != _menus.cend(); ++it) {
            // Rows have no menu while a selection is active; nullopt takes it away, and the
            // entries are made anew when the selection ends.
            if (it.value())
                it.value()->setItems(_content.selecting ? std::nullopt
                                                        : std::optional<QList<CommonPopupMenuItem>>(menuItems(it.key())));
        }
    }
}

void CustomProxyGroupsSection::setItem(const ProxyGroupItemContent &item)
{
    // Stored first, because itemOf reads it back on the next line. If the row is not built yet,
    // the stored content waits for buildRow.
    _items.insert(item.id, item);
    if (ProxyGroupItem *row = rowOf(item.id))
        row->setContent(itemOf(item.id));
}

ProxyGroupItemContent CustomProxyGroupsSection::itemOf(qint64 id) const
{
    // A row can be built before its content has arrived; it then shows a placeholder that carries
    // only the id, with correct marks, until setItem fills it.
    ProxyGroupItemContent out = _items.value(id, ProxyGroupItemContent{.id = id});
    out.selecting = _content.selecting;
    out.selected = _content.selection.contains(id);
    return out;
}

QWidget *CustomProxyGroupsSection::buildRow(int index)
{
    // An index outside the current rows gets a blank widget, so the caller always receives one.
    if (index < 0 || index >= _content.rows.size())
        return new QWidget;
    const ProxyGroupRowPlace &place = _content.rows.at(index);
    const qint64 id = place.id;
    QPointer<CustomProxyGroupsSection> self(this);
    // The callbacks capture the id and not the index, so they still mean the same group after a
    // reorder. The group is looked up at the tap, which gives the form the values held then and
    // not those from when the row was built.
    auto *row = new ProxyGroupItem(
        [self, id] {
            if (self)
                self->toggle(id);
        },
        [self, id] {
            if (self)
                self->open(self->groupOf(id));
        });
    row->setContent(itemOf(id));
    std::optional<QList<CommonPopupMenuItem>> menu;
    if (!_content.selecting)
        menu = menuItems(id);
    // From the inside out: the row, its sortable wrapper with the index, the menu region, then the
    // host with its position. Only the row and the region are remembered, as they are the parts
    // updated in place later.
    auto *region = new ContextMenuRegion(nullptr, menu, new SortableItem(index, row));
    _rows.insert(id, row);
    _menus.insert(id, region);
    return new GroupRowHost(place.position, region);
}

ProxyGroupItem *CustomProxyGroupsSection::rowOf(qint64 id) const
{
    return _rows.value(id);
}

ContextMenuRegion *CustomProxyGroupsSection::menuOf(qint64 id) const
{
    return _menus.value(id);
}

std::optional<ProxyGroup> CustomProxyGroupsSection::groupOf(qint64 id) const
{
    if (!_action)
        return std::nullopt;
    for (const ProxyGroup &group : _action->groupsOf(_profileId)) {
        if (group.id == id)
            return group;
    }
    return std::nullopt;
}

void CustomProxyGroupsSection::toggle(qint64 id)
{
    _selection = toggledOf(_selection, id);
    refresh();
}

void CustomProxyGroupsSection::selectAll()
{
    // Uses the ids on show, so a second call with everything selected empties the selection and
    // thereby ends selecting.
    _selection = selectAllOf(_selection, _content.ids());
    refresh();
}

void CustomProxyGroupsSection::toggleSorting()
{
    _sorting = !_sorting;
    refresh();
}

void CustomProxyGroupsSection::leaveModes()
{
    // Both modes are reset before the single refresh, so the widgets go straight to the plain
    // state.
    _selection.clear();
    _sorting = false;
    refresh();
}

void CustomProxyGroupsSection::open(const std::optional<ProxyGroup> &group)
{
    const auto &form = routeTable().customProfile.proxyGroupForm;
    // The form is reached through the route table; while no form is registered there, the call
    // does nothing.
    if (form)
        cells::spawn(form(this, _profileId, group), QStringLiteral("proxy group form"));
}

void CustomProxyGroupsSection::duplicate(const QSet<qint64> &ids)
{
    if (_action)
        _action->duplicate(_profileId, ids);
}

void CustomProxyGroupsSection::reorder(int oldIndex, int newIndex)
{
    // Nothing is moved here. The rows change when the watched ids come back in the new order and
    // place applies them.
    if (_action)
        _action->reorder(_profileId, oldIndex, newIndex);
}

QList<CommonPopupMenuItem> CustomProxyGroupsSection::menuItems(qint64 id) const
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The const_cast is needed because the callbacks call non-const methods; building the entries
    // changes nothing in the section.
    QPointer<CustomProxyGroupsSection> self(const_cast<CustomProxyGroupsSection *>(this));
    return {
        {.label = texts.copy(),
         .icon = customprofileglyphs::copy(),
         .onPressed =
             [self, id] {
                 if (self)
                     self->duplicate({id});
             }},
        {.label = texts.delete_(),
         .icon = kitglyphs::trash(),
         .onPressed =
             [self, id] {
                 if (self)
                     cells::spawn(self->deleteGroups({id}, currentAppLocalizations().confirmDeleteProxyGroup()),
                                  QStringLiteral("delete proxy group"));
             },
         .isDanger = true},
    };
}

QCoro::Task<> CustomProxyGroupsSection::deleteSelected()
{
    const AppLocalizations &texts = currentAppLocalizations();
    // Takes the selection from _content, which is limited to existing groups, and not _selection,
    // which may still hold ids of groups that are gone.
    return deleteGroups(_content.selection, texts.deleteMultipTip(texts.proxyGroup()));
}

QCoro::Task<> CustomProxyGroupsSection::deleteGroups(QSet<qint64> ids, QString message)
{
    // The coroutine is static and gets a guarded pointer, because the section can be destroyed
    // while the usage query or the dialog is pending. Ids and message are moved in as values, so
    // they live in its frame.
    return runDelete(QPointer<CustomProxyGroupsSection>(this), std::move(ids), std::move(message));
}

QCoro::Task<> CustomProxyGroupsSection::runDelete(QPointer<CustomProxyGroupsSection> self, QSet<qint64> ids,
                                                  QString message)
{
    if (!self || !self->_action || ids.isEmpty())
        co_return;
    // The container holds the action while the section is shown.
    const std::shared_ptr<ProxyGroupsAction> action = self->_action;
    const qint64 profileId = self->_profileId;
    QStringList names;
    try {
        names = co_await action->groupsInUse(profileId, ids);
    } catch (const std::exception &) {
        // A failed usage query ends the command: nothing is asked or deleted.
        co_return;
    }
    // The section may have been destroyed or hidden during the query; in either case no question
    // is asked.
    if (!self || !self->isVisible())
        co_return;
    const AppLocalizations &texts = currentAppLocalizations();
    // Groups in use change the question: names "A" and "B" are put into the in-use text as "A, B".
    // With no names the caller's message is asked.
    MessageDialog question{.text = names.isEmpty() ? message : texts.proxyGroupInUse(names.join(QStringLiteral(", "))),
                           .title = texts.tip()};
    const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
    // The answer is optional, so comparing with true makes both a refusal and no answer end the
    // command. The section is checked again because the dialog suspended as well.
    if (answer != true || !self || !self->isVisible())
        co_return;
    action->deleteGroups(profileId, ids);
    // Sort mode stays as it was. The refresh works from the ids last read, so deleted rows
    // disappear only once place has read the new ids.
    self->_selection.clear();
    self->refresh();
}
