/*
 * Lists the plans in a snap sheet and gives the chosen id back to the caller that awaits it.
 * show() pushes the route, and the screen's watch feeds setContent, which rebuilds the rows. A tap
 * runs choose(), which pops the sheet with the id, and that value becomes the result of show().
 * Nothing is selected here; acting on the id is left to the caller.
 */
#include "app/views/simple_home/plan_picker.h"

#include "app/icons/simple_home_glyphs.h"
#include "app/widgets/account_portal/lm_laid_view.h"
#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/account_portal/lm_sheet_panel.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_text.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/widgets/style/simple_home_style.h"

#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/scope/scopes.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lmplanpicker {

// One plan: the name over the remaining bytes, the check at the current one.
class RowFace final : public LmLaidView
{
public:
    // A face is filled once and has no way to change later; setContent replaces it with a new one
    // when the content differs.
    explicit RowFace(const PlanPickerRow &row)
    {
        const SimpleHomeStyle &style = defaultSimpleHome;
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(int(style.pickerRowSide), int(style.pickerRowEnd), int(style.pickerRowSide),
                                 int(style.pickerRowEnd));
        line->setSpacing(int(style.rowMarkGap));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new LmText([](const ui::Look &l) { return lmTitleStyle(l, 15); }, this);
        name->setText(row.title);
        auto *left = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 12); }, this);
        left->setText(row.subtitle);
        texts->addWidget(name);
        texts->addWidget(left);
        line->addLayout(texts, 1);
        // Only the current plan gets a mark. The texts have the stretch, so in the other rows they
        // take the full width between the side margins.
        if (row.current)
            line->addWidget(new LmGlyph(simplehomeglyphs::checkCircle(), style.rowMark, &lmAccent, this, 1), 0,
                            Qt::AlignVCenter);
    }
};

} // namespace lmplanpicker

LmPlanPicker::LmPlanPicker(QWidget *parent)
    : Screen(parent)
{
    const SimpleHomeStyle &style = defaultSimpleHome;
    _body = new QWidget;
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, int(style.sheetHeaderTop), 0, int(style.sheetHeaderBottom));
    column->setSpacing(0);
    auto *title = new LmText([](const ui::Look &l) { return lmTitleStyle(l, 18); }, _body);
    title->setObjectName(QStringLiteral("lmPlanPickerTitle"));
    title->setText(lmtext::text(lmtext::kChoosePlan));
    auto *titleBox = new QHBoxLayout;
    titleBox->setContentsMargins(int(style.sheetHeaderSide), 0, int(style.sheetHeaderSide), int(style.sheetHeaderBottom));
    titleBox->addWidget(title);
    column->addLayout(titleBox);
    _rows = new QVBoxLayout;
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    column->addLayout(_rows);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new LmSheetPanel(_body, std::nullopt, this));

    // Comes last because setContent fills _rows and parents the rows to _body, so both must exist
    // by then.
    watch().part([this](cells::Ref &ref) { setContent(planPickerContent(ref)); });
}

void LmPlanPicker::setContent(const PlanPickerContent &content)
{
    // Equal content keeps the existing row widgets. _applied is needed for the first call: an
    // empty plan list may equal the default _content and would otherwise be skipped before
    // anything was applied.
    if (_applied && content == _content)
        return;
    _applied = true;
    _content = content;
    // takeAt hands over the layout item alone, and deleting that item doesn't delete the widget in
    // it, so both are deleted. The loop ends when the emptied layout returns null.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PlanPickerRow &row : _content.rows) {
        auto *pressable = new LmPressable(_body);
        // rowOf() finds the row by this name, so the prefix must be the same in both places; the
        // plan "42" becomes "lmPlan:42".
        pressable->setObjectName(QStringLiteral("lmPlan:") + row.id);
        pressable->setChild(new lmplanpicker::RowFace(row));
        pressable->setAccessibleName(row.title);
        // The id is copied into the handler, as `row` refers into _content, which the next
        // setContent replaces.
        pressable->setOnTap([this, id = row.id] { choose(id); });
        _rows->addWidget(pressable);
    }
    updateGeometry();
}

// The rows are measured at the width left inside the panel. With a maximum width of 480 and a
// margin of 12, an offered width of 600 gives 480 - 24 = 456; the height found at 456 then gets 24
// added for the top and bottom margins. The lower bound of 0 covers a width smaller than the
// margins.
int LmPlanPicker::heightForWidth(int width) const
{
    const double inner = std::max(0.0, std::min<double>(width, defaultSimpleHome.sheetMaxWidth)
                                           - 2 * defaultSimpleHome.sheetMargin);
    const QLayout *layout = _body->layout();
    // A layout without height-for-width gives no usable answer for a width, so its size hint
    // stands in.
    const int natural = layout->hasHeightForWidth() ? layout->totalHeightForWidth(int(inner))
                                                    : layout->totalSizeHint().height();
    return natural + int(2 * defaultSimpleHome.sheetMargin);
}

QWidget *LmPlanPicker::rowOf(const QString &id) const
{
    return findChild<QWidget *>(QStringLiteral("lmPlan:") + id);
}

void LmPlanPicker::choose(const QString &id)
{
    // The value must be a QString inside the std::any, the type that show() asks for in
    // push<QString>.
    ui::safeNestedPop(this, std::any(id));
}

// `context` is used only before the co_await suspends, so the coroutine doesn't touch it after the
// sheet has closed. The container is captured by pointer and must outlive the builder.
QCoro::Task<std::optional<QString>> LmPlanPicker::show(QWidget *context)
{
    cells::ProviderContainer *cells = &cells::containerOf(context);
    SnapSheet::Builder builder = [cells](QWidget *parent, SnapSheetScrollController *) -> QWidget * {
        cells::provideContainer(parent, *cells);
        return makeScreen<LmPlanPicker>(parent);
    };
    const QColor scrim = ColorSchemeExtension::modalScrim(ui::LookScope::of(context)->scheme());
    auto route = std::make_unique<SnapSheetRoute>(
        modalBarrierLabels(), std::move(builder), scrim,
        SnapSheetOptions{.detents = {0.9}, .fitsContent = true, .clearSurface = true});
    co_return co_await sheetNavigatorOf(context).push<QString>(std::move(route));
}
