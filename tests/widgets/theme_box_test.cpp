/*
 * Checks that the dense button themes lay their own values over the button theme around them, take
 * the rest from it and follow it when it changes. Values are compared after resolving, since a
 * theme alone may leave fields unset.
 */
#include "app/widgets/theme_box.h"

#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

namespace themeboxtest {

// Fills what the theme leaves open from the defaults of the button's kind, so there is a value to
// compare for each field.
ResolvedButtonStyle resolvedOf(const ButtonThemeData &data, ButtonKind kind, const ui::Look &look)
{
    return resolveButtonStyle(data.of(kind).over(ButtonStyle::defaultsOf(kind, look)), {});
}

TEST(CommonMinButtonTheme, DenseOverTheSurroundingTheme)
{
    ScreenScene scene("widgets");
    auto *outer = new QWidget;
    ButtonThemeData surrounding;
    surrounding.of(ButtonThemeData::filledSlot).background = QColor(Qt::green);
    // Far from the dense padding on each side, so a surrounding value that came through would
    // show.
    surrounding.of(ButtonThemeData::filledSlot).padding = QMarginsF(30, 30, 30, 30);
    surrounding.of(ButtonThemeData::iconSlot).foreground = QColor(Qt::red);
    auto *scope = new ButtonThemeScope(outer, surrounding);
    auto *filled = new CommonMinFilledButtonTheme(outer);
    auto *icons = new CommonMinIconButtonTheme(outer);
    scene.mount(outer, QSize(200, 100));
    const ui::Look &look = scene.look();

    const ResolvedButtonStyle f = resolvedOf(filled->data(), ButtonKind::filled, look);
    EXPECT_EQ(f.padding, QMarginsF(8, 0, 8, 0)) << "the dense padding wins over the surrounding one";
    EXPECT_EQ(f.tapTarget, TapTarget::shrinkWrap);
    EXPECT_EQ(f.background, QColor(Qt::green)) << "the rest comes from the surrounding theme";
    // Resolved with no theme at all, as the measure for the height: the dense button is 8 lower
    // than this.
    const ResolvedButtonStyle plain = resolveButtonStyle(ButtonStyle::defaultsOf(ButtonKind::filled, look), {});
    EXPECT_EQ(f.minimumSize.height(), plain.minimumSize.height() - 8);

    const ResolvedButtonStyle i = resolvedOf(icons->data(), ButtonKind::icon, look);
    EXPECT_EQ(i.padding, QMarginsF(4, 0, 4, 0));
    EXPECT_EQ(i.iconSize, look.ap(20));
    EXPECT_EQ(i.tapTarget, TapTarget::shrinkWrap);
    EXPECT_EQ(i.foreground, QColor(Qt::red));

    // A new surrounding theme reaches the buttons below.
    surrounding.of(ButtonThemeData::filledSlot).background = QColor(Qt::blue);
    scope->setValue(surrounding);
    // Asks the same theme object again, with nothing rebuilt or mounted anew.
    EXPECT_EQ(resolvedOf(filled->data(), ButtonKind::filled, look).background, QColor(Qt::blue));
}

} // namespace themeboxtest
