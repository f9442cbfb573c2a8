/*
 * Lists the plans in a sheet and hands the tapped one's id back to whoever awaits show. show
 * pushes a route whose builder makes this screen inside the sheet; the screen's watch feeds
 * setContent, which rebuilds the rows; a tap calls choose, which pops the route with the id. The
 * type pushed and the value popped have to agree, here QString on both sides.
 */
#include "app/views/account/plan_picker_sheet.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/widgets/text/text.h"

#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/text_style.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/scope/scopes.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kTitleSpace = 16;
// The sheet's content is at most this wide, centred on wide windows.
constexpr int kMaxWidth = 640;

} // namespace

PlanPickerSheet::PlanPickerSheet(QWidget *parent)
    : Screen(parent)
{
    auto *centre = new QHBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(this);
    column->setMaximumWidth(kMaxWidth);
    // The column takes the width up to its cap; the two sides share the
    // rest, which centres it.
    centre->addStretch(1);
    // On a page 1000 wide the column gets 640 and each side 180. The top alignment keeps it at its
    // own height instead of stretching it.
    centre->addWidget(column, 1000, Qt::AlignTop);
    centre->addStretch(1);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without a colour of its own the title paints in on-surface of the
    // look it is shown in.
    ui::TextStyle titleStyle = look().textTheme().titleMedium;
    titleStyle.color.reset();
    auto *title = new TooltipLabel(lmtext::text(lmtext::kChoosePlan), titleStyle, 1, column);
    title->setObjectName(QStringLiteral("lmPlanPickerTitle"));
    auto *titleBox = new QVBoxLayout;
    titleBox->setContentsMargins(kTitleSpace, kTitleSpace, kTitleSpace, kTitleSpace);
    titleBox->addWidget(title);
    layout->addLayout(titleBox);
    // The rows have a layout of their own, so setContent can empty it without touching the title
    // or the space at the bottom.
    _rows = new QVBoxLayout;
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    layout->addLayout(_rows);
    layout->addSpacing(kTitleSpace);

    watch().part([this](cells::Ref &ref) { setContent(planPickerContent(ref)); });
}

void PlanPickerSheet::setContent(const PlanPickerContent &content)
{
    // _applied lets the first content through even when it equals the default _content.
    if (_applied && content == _content)
        return;
    _applied = true;
    _content = content;
    // takeAt hands over the layout item but does not delete its widget, so both are deleted. The
    // old rows go at once: one left waiting could still be found by rowOf under the same name.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PlanPickerRow &row : _content.rows) {
        QWidget *check = nullptr;
        if (row.current)
            check = new GlyphIcon(nullptr, kitglyphs::check());
        // The id is copied into the closure, since `row` refers into _content, which the next
        // content replaces.
        auto *item = new ListItem({.title = RowText::title(row.title),
                                   .subtitle = RowText::subtitle(row.subtitle),
                                   .trailing = check,
                                   .onTap = [this, id = row.id] { choose(id); }});
        // rowOf searches for this name: the id "7" gives "lmPlan:7".
        item->setObjectName(QStringLiteral("lmPlan:") + row.id);
        _rows->addWidget(item);
    }
    updateGeometry();
}

QWidget *PlanPickerSheet::rowOf(const QString &id) const
{
    return findChild<QWidget *>(QStringLiteral("lmPlan:") + id);
}

void PlanPickerSheet::choose(const QString &id)
{
    // std::any takes its own copy of the id before the pop. `id` may refer into the tapped row's
    // closure, which goes with the sheet.
    ui::safeNestedPop(this, std::any(id));
}

QCoro::Task<std::optional<QString>> PlanPickerSheet::show(QWidget *context)
{
    cells::ProviderContainer *cells = &cells::containerOf(context);
    SnapSheet::Builder builder = [cells](QWidget *parent, SnapSheetScrollController *) -> QWidget * {
        // The container is provided before the screen is made, because the screen's constructor
        // already sets up its watch.
        cells::provideContainer(parent, *cells);
        return makeScreen<PlanPickerSheet>(parent);
    };
    const QColor scrim = ColorSchemeExtension::modalScrim(ui::LookScope::of(context)->scheme());
    // A bottom sheet on every width, as tall as its rows.
    auto route = std::make_unique<SnapSheetRoute>(modalBarrierLabels(), std::move(builder), scrim,
                                                  SnapSheetOptions{.detents = {0.9}, .fitsContent = true});
    co_return co_await sheetNavigatorOf(context).push<QString>(std::move(route));
}
