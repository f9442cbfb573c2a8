/*
 * Turns an action plan into live widgets in a horizontal layout. setContent empties the layout,
 * then walks the plan in order, placing the page's widgets itself and leaving the other kinds to
 * buildEntry, which makes new buttons or hands back the caller's sheet button. Widgets the caller
 * passes again survive the rebuild, while the others are hidden and deleted later. The entry list
 * and the menu box pointer are reset and refilled in the same pass, so they follow the current
 * plan.
 */
#include "app/widgets/scaffold/actions_row.h"
#include "app/icons/kit_glyphs.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/app_bar_action_button.h"

#include <QHBoxLayout>

namespace actionsrow_detail {

QWidget *singleOf(const IconButtonData &action, bool enabled)
{
    auto *theme = new TonalButtonTheme(false, TonalButtonSize::bar);
    theme->setChild(new ElasticButton(enabled, new AppBarActionButton(nullptr, action)));
    return theme;
}

QWidget *groupOf(const QList<IconButtonData> &actions)
{
    QList<QWidget *> buttons;
    for (const IconButtonData &action : actions) {
        buttons.append(new AppBarActionButton(nullptr, action));
    }
    return new TonalButtonGroup(TonalButtonSize::bar, buttons);
}

} // namespace actionsrow_detail

AppBarActionsRow::AppBarActionsRow(QWidget *parent) : ui::View(parent), _layout(new QHBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(int(appBarActionGap));
}

void AppBarActionsRow::setContent(AppBarActionsRowContent content)
{
    // The page's widgets and the sheet button of the new content move over;
    // every other entry of the old plan goes.
    QList<QWidget *> kept = content.widgets;
    // This may append null, which is harmless because the loop below looks up only non-null
    // widgets.
    kept.append(content.sheetPop);
    while (QLayoutItem *item = _layout->takeAt(0)) {
        if (QWidget *widget = item->widget(); widget && !kept.contains(widget)) {
            // Hiding takes the widget off the screen at once. The deferred delete lets a button
            // whose own press led to this rebuild finish its handler first.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the item, and deleting it leaves its widget alive, so kept widgets can
        // be added again.
        delete item;
    }
    _entries.clear();
    _more = nullptr;
    for (const ActionEntry &entry : content.plan.entries) {
        if (entry.kind == ActionEntryKind::widgets) {
            for (QWidget *widget : content.widgets) {
                _layout->addWidget(widget, 0, Qt::AlignVCenter);
                _entries.append(widget);
            }
            continue;
        }
        // Null means there is nothing to place, as for a sheetPop entry without a button.
        if (QWidget *widget = buildEntry(entry, content)) {
            _layout->addWidget(widget, 0, Qt::AlignVCenter);
            // A shown row shows its entries now rather than by the layout's
            // queued show, so that a row rebuilt before that runs still lays
            // them out. A hidden row shows them with itself, in its tree.
            if (isVisible()) {
                widget->show();
            }
            _entries.append(widget);
        }
    }
    // The edge gap is a layout item too, so the loop above removes it on the next call and gaps do
    // not pile up.
    _layout->addSpacing(int(spaceOf(AppBarActionEdge::container, content.compact)));
    updateGeometry();
}

QWidget *AppBarActionsRow::buildEntry(const ActionEntry &entry, const AppBarActionsRowContent &content)
{
    using namespace actionsrow_detail;
    switch (entry.kind) {
    case ActionEntryKind::group:
        // A group of one looks like a single. value(0) gives a default record instead of reading
        // past the end of an empty list.
        return entry.actions.size() >= 2 ? groupOf(entry.actions) : singleOf(entry.actions.value(0), entry.enabled);
    case ActionEntryKind::single:
        return singleOf(entry.actions.value(0), entry.enabled);
    case ActionEntryKind::more: {
        // The builders below capture copies, because content is gone once setContent returns.
        const QList<CommonPopupMenuItem> items = content.plan.overflow;
        const double shift = menuShift(content.mobileView);
        auto *box = new CommonPopupBox(
            this,
            [shift](QWidget *parent, CommonPopupBox::Open open) {
                IconButtonData data;
                data.glyph = kitglyphs::more();
                data.tooltip = currentAppLocalizations().more();
                data.onPressed = Callback<void()>([open, shift] { open(QPointF(0, shift)); });
                auto *theme = new TonalButtonTheme(false, TonalButtonSize::bar, parent);
                theme->setChild(new ElasticButton(true, new AppBarActionButton(nullptr, data)));
                return theme;
            },
            [items] {
                auto *menu = new CommonPopupMenu(items, nullptr, 160, 280);
                // Readers name the menu after the button that opens it.
                menu->setAccessibleName(currentAppLocalizations().more());
                return menu;
            });
        _more = box;
        return box;
    }
    case ActionEntryKind::sheetPop:
        return content.sheetPop;
    case ActionEntryKind::widgets:
        return nullptr;
    }
    return nullptr;
}
