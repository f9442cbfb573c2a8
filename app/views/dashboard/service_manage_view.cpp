/*
 * Lists the services as reorderable rows with switches and sends each change to the settings
 * action. Data goes one way: a switch, tap or drag calls the action, and the watcher in the view's
 * constructor takes the resulting items and refreshes the list. The view never edits its items
 * itself, so the list shows what the watched content says.
 */
#include "app/views/dashboard/service_manage_view.h"
#include "app/views/dashboard/dashboard_style.h"

#include "app/screen_support/page_scopes.h"
#include "app/l10n/l10n.h"
#include "app/actions/settings_action.h"
#include "app/views/dashboard/service_status_parts.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/text/text.h"

#include <QResizeEvent>

ServiceManageRow::ServiceManageRow(ServiceManageItem item, std::function<void(bool)> onChanged, QWidget *parent)
    : View(parent)
    , _item(item)
    , _onChanged(std::move(onChanged))
{
    new ItemPositionProvider(this, _item.position);
    auto *badge = new ServiceBadge({.target = _item.target, .size = 40, .radius = 12, .active = _item.enabled});
    _title = new TooltipText;
    // Fills the title with its text and style at once; it needs _title to exist, so it can't move
    // above the line that creates it.
    lookChanged();
    // The switch gets its own copy of the callback and the row keeps one for tap(), so both lead
    // to the same change. An empty function marks the switch as locked.
    _switch = new CommonSwitch(_item.enabled, _onChanged ? _onChanged : std::function<void(bool)>());
    auto *row = new DecorationListItem({.title = _title,
                                        .leading = badge,
                                        .trailing = _switch,
                                        .padding = QMarginsF(16, 0, 16, 0),
                                        .onTap = [this] { tap(); }},
                                       this);
    _row = row;
    // A long press anywhere on the row lifts it.
    new DragStartListener(row, DragStartListener::Kind::delayed);
}

void ServiceManageRow::lookChanged()
{
    const ui::Look &l = look();
    // The colour follows the enabled state that the row was built with; a changed state arrives as
    // a new row from itemAt.
    _title->setContent({.text = label(_item.target),
                        .style = l.textTheme().titleSmall.withColor(l.color(
                            _item.enabled ? &colour::ColorScheme::onSurface : &colour::ColorScheme::onSurfaceVariant)),
                        .maxLines = 1,
                        .overflow = TextOverflow::ellipsis});
}

void ServiceManageRow::tap()
{
    if (_onChanged)
        _onChanged(!_item.enabled);
}

QSize ServiceManageRow::sizeHint() const
{
    return _row->sizeHint();
}

int ServiceManageRow::heightForWidth(int width) const
{
    // Takes off the same side insets that resizeEvent applies, so the height is measured at the
    // width the inner row really gets. Widths below both insets count as 0.
    return _row->heightForWidth(std::max(0, width - 2 * defaultServicePage.sideInset));
}

void ServiceManageRow::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _row->setGeometry(rect().adjusted(defaultServicePage.sideInset, 0, -defaultServicePage.sideInset, 0));
}

ServiceManageView::ServiceManageView(QWidget *parent)
    : Screen(parent)
{
    auto *scroll = new ScrollView(nullptr, nullptr, std::make_shared<ui::AlwaysScrollableScrollPhysics>());
    SuperSliverReorderableList::Options options;
    options.autoScrollerVelocityScalar = defaultServicePage.autoScrollFactor;
    options.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *p) {
        return commonProxyDecorator(row, lift, p);
    };
    // Starts with no rows; the watcher below sets the count once it has items.
    _list = new SuperSliverReorderableList([this](int index) { return itemAt(index); }, 0,
                                           [this](int from, int to) { reorder(from, to); }, options);
    scroll->setWidget(_list);
    // The list starts below the app bar.
    auto *body = new AppBarClearance(nullptr, scroll);
    _frame = new CommonScaffold(this, body, {.titleOf = [] { return currentAppLocalizations().serviceManage(); }});
    watch().part([this](cells::Ref &ref) {
        QList<ServiceManageItem> items = serviceManageContent(ref);
        // Equal items leave the rows alone, so an unrelated settings update doesn't rebuild them.
        if (items == _items)
            return;
        const bool counted = items.size() == _items.size();
        // Must come before the list calls, because the list builds its rows through itemAt, which
        // reads _items. An unchanged count, as after a switch or a move, needs only a reload.
        _items = std::move(items);
        if (counted)
            _list->reload();
        else
            _list->setItemCount(int(_items.size()));
    });
}

ServiceManageRow *ServiceManageView::rowAt(int index) const
{
    // Null when the list gives no widget for the index or one that isn't a service row.
    return dynamic_cast<ServiceManageRow *>(_list->rowWidget(index));
}

QWidget *ServiceManageView::itemAt(int index)
{
    // An index outside the items gets a blank widget instead of reading past the list.
    if (index < 0 || index >= _items.size())
        return new QWidget;
    const ServiceManageItem item = _items.at(index);
    std::function<void(bool)> onChanged;
    // Captures the target, not the index, so the callback still names the right service after a
    // reorder. A locked item keeps an empty callback, which also makes tap() do nothing.
    if (!item.locked)
        onChanged = [this, target = item.target](bool value) { toggle(target, value); };
    return new ServiceManageRow(item, std::move(onChanged));
}

void ServiceManageView::toggle(ServiceTarget target, bool value)
{
    action(settingsActionProvider)->setServiceEnabled(target, value);
}

void ServiceManageView::reorder(int oldIndex, int newIndex)
{
    action(settingsActionProvider)->moveService(oldIndex, newIndex);
}

QSize ServiceManageView::sizeHint() const
{
    return _frame->sizeHint();
}

void ServiceManageView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _frame->setGeometry(rect());
}
