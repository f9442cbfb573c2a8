/*
 * Tests the data of an icon button and the widget that displays it. The first test fixes what
 * counts as equal data, the second follows one button through setData into loading and back while
 * counting clicks, and the last draws the main states in both layout directions and brightnesses.
 * The widget takes its state from the IconButtonData it holds, so a change in the caller's copy
 * has no effect until setData is called.
 */
#include "app/widgets/feedback/loading.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/scaffold/actions.h"
#include "app/widgets/scaffold/app_bar_action_button.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace appbaractionbuttontest {

// The callback keeps the bare pointer, so the counter must still exist whenever the button is
// clicked.
IconButtonData actionOf(const Glyph &glyph, const QString &tooltip, int *presses)
{
    IconButtonData data;
    data.glyph = glyph;
    data.tooltip = tooltip;
    data.onPressed = Callback<void()>([presses] { ++*presses; });
    return data;
}

// Callbacks and glyphs compare by identity: a copy equals its source, but one built anew from the
// same content does not.
TEST(IconButtonData, CallbacksAndGlyphsEqualOnlyThemselves)
{
    const Callback<void()> press([] {});
    const Glyph add({GlyphPolyline{.vertices = {{12, 5}, {12, 19}}, .role = GlyphRole::line}});
    const IconButtonData button{.glyph = add, .onPressed = press, .tooltip = "Add"};
    EXPECT_EQ(button, button.copyWith([](IconButtonData &) {}));
    // Equal values must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(button), qHash(button.copyWith([](IconButtonData &) {})));
    EXPECT_NE(button, button.copyWith([](IconButtonData &b) { b.onPressed = Callback<void()>([] {}); }));
    // An unset selection and an explicit false are different values.
    EXPECT_NE(button, button.copyWith([](IconButtonData &b) { b.isSelected = false; }));
    // A glyph is equal to its copies only, not to a glyph of the same shapes.
    EXPECT_NE(button, button.copyWith([&](IconButtonData &b) { b.glyph = Glyph(add.shapes()); }));
}

// Loading blocks clicks although the callback stays set, and clearing it makes the same button
// clickable again.
TEST(AppBarActionButton, LoadingShowsTheSpinnerAndTakesNoClicks)
{
    ScreenScene scene("scaffold");
    int presses = 0;
    IconButtonData data = actionOf(kitglyphs::search(), QStringLiteral("Search"), &presses);
    auto *button = scene.mount(new AppBarActionButton(nullptr, data), QSize(40, 40));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(presses, 1);
    // The spinner does not exist until the button loads for the first time.
    EXPECT_EQ(button->spinner(), nullptr);

    data.isLoading = true;
    button->setData(data);
    ASSERT_NE(button->spinner(), nullptr);
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_EQ(button->spinner()->width(), 18);
    EXPECT_EQ(button->spinner()->geometry().center(), button->rect().center());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The count stays at 1 because the click landed on a loading button.
    EXPECT_EQ(presses, 1);

    data.isLoading = false;
    button->setData(data);
    // After loading the spinner is kept and only hidden, so the pointer can still be used here.
    EXPECT_FALSE(button->spinner()->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(presses, 2);
}

TEST(AppBarActionButton, PlainSelectedAndLoading)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("scaffold");
        auto *page = kittest::pageIn(direction);
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        int presses = 0;
        IconButtonData selected = actionOf(kitglyphs::more(), QStringLiteral("More"), &presses);
        selected.isSelected = true;
        IconButtonData loading = actionOf(kitglyphs::close(), QStringLiteral("Close"), &presses);
        loading.isLoading = true;
        for (const IconButtonData &data :
             {actionOf(kitglyphs::backArrow(), QStringLiteral("Back"), &presses),
              actionOf(kitglyphs::backChevron(), QStringLiteral("Back"), &presses),
              actionOf(kitglyphs::search(), QStringLiteral("Search"), &presses), selected, loading}) {
            row->addWidget(new AppBarActionButton(nullptr, data));
        }
        scene.mount(page, QSize(264, 64));
        const QString suffix = direction == Qt::RightToLeft ? QStringLiteral("-rtl") : QString();
        scene.expectLooksLike(QStringLiteral("action-buttons") + suffix);
        // The dark picture reuses the page already mounted, so it also shows that the buttons
        // follow a change of brightness.
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(QStringLiteral("action-buttons-dark") + suffix);
    }
}

} // namespace appbaractionbuttontest
