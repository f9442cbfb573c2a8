/*
 * Builds the action row as real widgets and checks where its entries land. planActionRow turns the
 * input into a plan, setContent gives the plan and any ready-made widgets to the row, and the
 * scene must settle before geometry is read. One test measures gaps in pixels, the other passes a
 * full row to expectLightThenDark once per layout direction.
 */
#include "app/l10n/l10n.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/scaffold/actions_row.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace actionsrowtest {

IconButtonData actionOf(const Glyph &glyph, const QString &tooltip)
{
    IconButtonData data;
    data.glyph = glyph;
    data.tooltip = tooltip;
    // A callback has to be set even though it does nothing, because a single entry without one is
    // planned as disabled.
    data.onPressed = Callback<void()>([] {});
    return data;
}

QList<IconButtonData> fourActions()
{
    return {actionOf(kitglyphs::search(), "Find"), actionOf(kitglyphs::backArrow(), "Back"),
            actionOf(kittest::dotGlyph(), "Dot"), actionOf(kitglyphs::close(), "Close")};
}

class Stub final : public QWidget
{
public:
    // A bare QWidget without a layout has no valid size hint, so the row would have no width to
    // lay it out by.
    QSize sizeHint() const override { return {40, 40}; }
};

TEST(AppBarActionsRow, SpacesEntriesByEightEndsWithTheEdgeGapAndKeepsHandedWidgets)
{
    ScreenScene scene("scaffold");
    auto *page = kittest::pageIn(Qt::LeftToRight);
    auto *row = new AppBarActionsRow(page);
    auto *own = new Stub;
    // Three actions plus one widget exceed the three slots, so the row becomes one action, the
    // widget and the more button.
    ActionRowInput input{.barActions = fourActions().mid(0, 3), .widgetCount = 1};
    row->setContent({.plan = planActionRow(input, currentAppLocalizations()), .widgets = {own}});
    scene.mount(page, QSize(400, 64));
    scene.settle();
    row->resize(row->sizeHint());
    row->layout()->activate();

    ASSERT_EQ(row->entries().size(), 3);
    EXPECT_EQ(row->more(), row->entries()[2].data());
    EXPECT_EQ(row->entries()[1].data(), own);
    for (int i = 1; i < row->entries().size(); ++i) {
        // QRect::right() is left + width - 1, hence the extra 1: entries 40 wide at 0 and 48 give
        // 48 - 39 - 1 = 8.
        EXPECT_EQ(row->entries()[i]->geometry().left() - row->entries()[i - 1]->geometry().right() - 1, 8);
    }
    EXPECT_EQ(row->width() - row->entries().last()->geometry().right() - 1, 20);

    // With the widget gone the three actions fit: two share a group and the third stands alone,
    // giving two entries and no more button.
    input.widgetCount = 0;
    row->setContent({.plan = planActionRow(input, currentAppLocalizations()), .compact = true});
    scene.settle();
    row->resize(row->sizeHint());
    row->layout()->activate();
    ASSERT_EQ(row->entries().size(), 2);
    EXPECT_EQ(row->more(), nullptr);
    EXPECT_EQ(row->entries()[1]->geometry().left() - row->entries()[0]->geometry().right() - 1, 8);
    EXPECT_EQ(row->width() - row->entries().last()->geometry().right() - 1, 16);
    EXPECT_EQ(AppBarActionsRow::menuShift(false), 20);
    EXPECT_EQ(AppBarActionsRow::menuShift(true), 0);
}

TEST(AppBarActionsRow, GroupSinglesAndMore)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("scaffold");
        auto *page = kittest::pageIn(direction);
        auto *layout = new QHBoxLayout(page);
        layout->setContentsMargins(0, 12, 0, 12);
        // The stretch takes the spare width and pushes the row to the trailing edge, which is the
        // left one in right-to-left.
        layout->addStretch();
        auto *row = new AppBarActionsRow;
        layout->addWidget(row);
        QList<IconButtonData> selection{actionOf(kittest::dotGlyph(), "Select")};
        selection[0].isSelected = true;
        row->setContent(
            {.plan = planActionRow(
                 {.barActions = fourActions(), .selectionActions = selection, .sortable = true, .hasSearch = true},
                 currentAppLocalizations())});
        scene.mount(page, QSize(360, 64));
        kittest::expectLightThenDark(scene, "actions-row", direction);
    }
}

} // namespace actionsrowtest
