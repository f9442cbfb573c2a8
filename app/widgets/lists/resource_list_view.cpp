#include "app/widgets/lists/resource_list_view.h"

#include "app/icons/form_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/pictures/target_icon.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/style/resource_list_style.h"
#include "app/screen_support/page_scopes.h"
#include "app/widgets/text/text.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/scope/scopes.h"

#include <QVBoxLayout>

namespace resourcelistparts {

// The list between its insets, the docked bars' inset added below.
class ListColumn final : public ui::VStack
{
public:
    ListColumn(SuperSliverReorderableList *list, const QMargins &padding)
        : VStack(nullptr, {.padding = padding})
    {
        add(list);
        onScope<ui::BottomInsetScope>(
            [this, padding](double inset) {
                setPadding(padding + QMargins(0, 0, 0, int(inset)));
            },
            0.0);
    }
};

// The loader of a row at its side, in the top left of the room the loader
// asks for (its largest side), where the row placed it before the ends
// cross-faded.
class RowLoader final : public ui::View
{
public:
    explicit RowLoader(int side)
        : _loader(new CommonCircleLoading(this))
    {
        _loader->setGeometry(0, 0, side, side);
    }

    [[nodiscard]] QSize sizeHint() const override { return _loader->sizeHint(); }

private:
    CommonCircleLoading *_loader;
};

// The end of an update-time row: a 24 px loader while the resource updates,
// else its short last-update time; the swap between the two cross-fades.
QWidget *updateTimeOf(const ResourceListRow &row, const ResourceListStyle &st)
{
    if (row.updating)
        return new RowLoader(st.loaderSide);
    auto *time = new LastUpdateTimeText;
    time->setContent(LastUpdateTimeContent{.lastUpdate = row.lastUpdate, .isShort = true});
    return time;
}

QWidget *trailingOf(const ResourceListRow &row, const ResourceListStyle &st)
{
    switch (row.trailing) {
    case ResourceTrailing::none:
        return nullptr;
    case ResourceTrailing::disclosure:
        return new DisclosureIndicator;
    case ResourceTrailing::updateTime: {
        auto *box = new FadeBox(nullptr, Qt::AlignRight | Qt::AlignVCenter);
        box->setChild(updateTimeOf(row, st), row.updating ? u"loader"_qs : u"time"_qs);
        return box;
    }
    }
    return nullptr;
}

// What a row is built with; the rest (its end's loader or time, its menu)
// changes in place.
bool sameBuild(const ResourceListRow &a, const ResourceListRow &b)
{
    return a.id == b.id && a.title == b.title && a.chip == b.chip && a.subtitle == b.subtitle
           && a.iconUrl == b.iconUrl && a.trailing == b.trailing;
}

// A row's place in the list: its card position and the row, filling it.
// A new update state or time and a new menu reach the row in place, so its
// end cross-fades between the loader and the time.
class RowHost final : public ui::View
{
public:
    RowHost(ItemPosition position, ContextMenuRegion *child, FadeBox *updateTime, ResourceListRow row)
        : _position(new ItemPositionProvider(this, position))
        , _child(child)
        , _updateTime(updateTime)
        , _row(std::move(row))
    {
        child->setParent(this);
    }

    [[nodiscard]] const ResourceListRow &row() const { return _row; }

    // Takes `row` when it differs from the one shown only in what changes in
    // place; false leaves the row as it was.
    bool update(const ResourceListRow &row, ItemPosition position, const QList<CommonPopupMenuItem> &menu,
                const ResourceListStyle &st)
    {
        if (!sameBuild(row, _row))
            return false;
        _position->setValue(position);
        if (row.menu != _row.menu)
            _child->setItems(menu);
        if (_updateTime && (row.updating != _row.updating || row.lastUpdate != _row.lastUpdate)) {
            auto *time = dynamic_cast<LastUpdateTimeText *>(_updateTime->child());
            if (!row.updating && time)
                time->setContent(LastUpdateTimeContent{.lastUpdate = row.lastUpdate, .isShort = true});
            else if (row.updating != _row.updating)
                _updateTime->setChild(updateTimeOf(row, st), row.updating ? u"loader"_qs : u"time"_qs);
            // The slot around the end sizes itself by the end's hint but
            // hears of no change in it: it is told, so the row lays the end
            // out as a row built with it would.
            if (QWidget *slot = _updateTime->parentWidget())
                slot->updateGeometry();
        }
        _row = row;
        return true;
    }

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override { return _child->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        _child->setGeometry(rect());
    }

private:
    ItemPositionProvider *_position;
    ContextMenuRegion *_child;
    FadeBox *_updateTime;
    ResourceListRow _row;
};

QWidget *titleOf(const ResourceListRow &row)
{
    if (row.chip)
        return new ChipTitle({.title = row.title, .chip = row.chip});
    return RowText::title(row.title);
}

QList<CommonPopupMenuItem> itemsOf(const QList<ResourceMenuEntry> &entries, const std::function<void(QString)> &chosen)
{
    QList<CommonPopupMenuItem> items;
    for (const ResourceMenuEntry &entry : resourcelist::menuOrder(entries)) {
        const QString key = entry.key;
        items.append({.label = entry.label,
                      .icon = entry.glyph,
                      .onPressed = [chosen, key] { chosen(key); },
                      .isDanger = entry.danger});
    }
    return items;
}

} // namespace resourcelistparts

using namespace resourcelistparts;

ResourceListView::ResourceListView(ResourceListIntents intents, QWidget *parent)
    : ResourceListView(std::move(intents), parent, defaultResourceList)
{
}

ResourceListView::ResourceListView(ResourceListIntents intents, QWidget *parent, const ResourceListStyle &st)
    : ui::View(parent)
    , _st(st)
    , _intents(std::move(intents))
{
    SuperSliverReorderableList::Options options;
    options.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *parent) {
        return commonProxyDecorator(row, lift, parent);
    };
    // Content that came while a row was lifted waits for the drop; a move
    // makes it stale (the owner sends the moved list), a cancelled drag
    // shows it then.
    options.onReorderEnd = [this](int) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (std::optional<ResourceListContent> pending = std::exchange(_pending, std::nullopt))
                    setContent(*pending);
            },
            Qt::QueuedConnection);
    };
    _list = new SuperSliverReorderableList([this](int index) { return buildRow(index); }, 0,
                                           [this](int from, int to) { reorder(from, to); }, options);
    _scroll = new ScrollView;
    _scroll->setWidget(new ListColumn(_list, _st.listPadding));
    // A title from the start: the state makes its title item once.
    _empty = new NullStatus({.title = QString()});
    _switcher = new NullStatusSwitcher(_empty, _scroll, {.loading = true});
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _switcher), {.title = QString()});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_scaffold);
}

ResourceListView::~ResourceListView() = default;

void ResourceListView::setContent(const ResourceListContent &content)
{
    if (_list->isDragging()) {
        _pending = content;
        return;
    }
    if (_hasContent && content == _content)
        return;
    const bool rowsChanged = !_hasContent || content.rows != _content.rows;
    const bool emptyChanged = !_hasContent || content.emptyText != _content.emptyText
                              || content.illustration != _content.illustration;
    const QList<ResourceListRow> previousRows = std::exchange(_content, content).rows;
    _hasContent = true;
    applyFrame();
    if (emptyChanged)
        _empty->setContent({.title = _content.emptyText, .illustration = _content.illustration});
    _switcher->setState({.loading = !_content.loaded, .isEmpty = _content.rows.isEmpty()});
    if (rowsChanged && !updateRowsInPlace(previousRows))
        _list->setItemCount(int(_content.rows.size()));
}

bool ResourceListView::updateRowsInPlace(const QList<ResourceListRow> &previous)
{
    const qsizetype count = _content.rows.size();
    if (previous.size() != count || _list->itemCount() != count)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        if (!sameBuild(previous.at(i), _content.rows.at(i)))
            return false;
    }
    // The built rows take the changes; the others are built from the new
    // content when they come into view.
    for (const int index : _list->builtRows()) {
        auto *host = dynamic_cast<RowHost *>(_list->rowWidget(index));
        if (!host || index >= count)
            return false;
        const ResourceListRow &row = _content.rows.at(index);
        if (!host->update(row, resourcelist::positionOf(index, int(count)), rowMenuItems(row.id), _st))
            return false;
    }
    return true;
}

void ResourceListView::applyFrame()
{
    const auto frame = std::make_tuple(_content.title, _content.loading, resourcelist::offersSort(_content),
                                       _content.mobile, _content.addEntries);
    if (_frame == frame)
        return;
    _frame = frame;
    const AppLocalizations &texts = currentAppLocalizations();
    const QList<CommonPopupMenuItem> items = addMenuItems();
    const QPointF offset = resourcelist::addMenuOffset(_content.mobile, _st.addMenuDrop);
    const ResourceListStyle &st = _st;
    // The scaffold owns the action widgets it is given: a new one each time.
    auto *box = new CommonPopupBox(
        nullptr,
        [&texts, offset](QWidget *parent, CommonPopupBox::Open open) {
            IconButtonData data;
            data.glyph = formglyphs::plusCircle();
            data.tooltip = texts.add();
            data.onPressed = Callback<void()>([open, offset] { open(offset); });
            auto *theme = new TonalButtonTheme(false, TonalButtonSize::bar, parent);
            theme->setChild(new ElasticButton(true, new AppBarActionButton(nullptr, data)));
            return theme;
        },
        [items, &st] { return new CommonPopupMenu(items, nullptr, st.popupMinWidth, st.popupMaxWidth); });
    _addBox = box;
    _scaffold->setContent({.title = _content.title,
                           .isLoading = _content.loading,
                           .actions = {box},
                           .sortable = resourcelist::offersSort(_content)});
}

QList<CommonPopupMenuItem> ResourceListView::addMenuItems() const
{
    const auto onAdd = _intents.onAdd;
    return itemsOf(_content.addEntries, [onAdd](const QString &key) {
        if (onAdd)
            onAdd(key);
    });
}

QList<CommonPopupMenuItem> ResourceListView::rowMenuItems(qint64 id) const
{
    for (const ResourceListRow &row : _content.rows) {
        if (row.id != id)
            continue;
        const auto onMenu = _intents.onMenu;
        return itemsOf(row.menu, [onMenu, id](const QString &key) {
            if (onMenu)
                onMenu(id, key);
        });
    }
    return {};
}

CommonPopupBox *ResourceListView::addBox() const
{
    return static_cast<CommonPopupBox *>(_addBox.data());
}

void ResourceListView::openAddMenu()
{
    if (CommonPopupBox *box = addBox())
        box->open(resourcelist::addMenuOffset(_content.mobile, _st.addMenuDrop));
}

QWidget *ResourceListView::buildRow(int index)
{
    if (index < 0 || index >= _content.rows.size())
        return new QWidget;
    const ResourceListRow &row = _content.rows.at(index);
    const qint64 id = row.id;
    QWidget *leading = nullptr;
    if (row.iconUrl)
        leading = new CommonTargetIcon({.url = *row.iconUrl});
    QWidget *trailing = trailingOf(row, _st);
    auto *item = new DecorationListItem({.title = titleOf(row),
                                         .subtitle = row.subtitle.isEmpty() ? nullptr : RowText::subtitle(row.subtitle),
                                         .leading = leading,
                                         .trailing = trailing,
                                         .onTap = [this, id] {
                                             if (_intents.onTap)
                                                 _intents.onTap(id);
                                         }});
    auto *sortable = new SortableItem(index, item);
    auto *menu = new ContextMenuRegion(nullptr, rowMenuItems(id), sortable);
    auto *host = new RowHost(resourcelist::positionOf(index, int(_content.rows.size())), menu,
                             dynamic_cast<FadeBox *>(trailing), row);
    host->setObjectName(QString::number(id));
    return host;
}

DecorationListItem *ResourceListView::rowItem(int index) const
{
    QWidget *host = _list->rowWidget(index);
    if (!host)
        return nullptr;
    for (QObject *child : host->findChildren<QObject *>()) {
        if (auto *item = dynamic_cast<DecorationListItem *>(child))
            return item;
    }
    return nullptr;
}

ContextMenuRegion *ResourceListView::rowMenu(int index) const
{
    QWidget *host = _list->rowWidget(index);
    if (!host)
        return nullptr;
    for (QObject *child : host->findChildren<QObject *>()) {
        if (auto *region = dynamic_cast<ContextMenuRegion *>(child))
            return region;
    }
    return nullptr;
}

void ResourceListView::reorder(int from, int to)
{
    // The list has moved its rows already: the content follows at once, so
    // the owner's new order arrives equal; the rows' card places follow once
    // the drop has finished.
    _content.rows = resourcelist::reordered(_content.rows, from, to);
    _pending.reset();
    if (_intents.onReorder)
        _intents.onReorder(from, to);
    QMetaObject::invokeMethod(
        this, [this] { _list->reload(); }, Qt::QueuedConnection);
}
