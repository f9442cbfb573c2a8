/*
 * Checks the text style value type: its shorthands return altered copies, font() turns a style
 * into a QFont at a given scale, and equal styles hash equally so that they can serve as keys.
 * Parts of a style are optional, and several checks make sure that a part left unset stays unset.
 */
#include "platform/ui/look/text_style.h"

#include <gtest/gtest.h>

namespace {

using ui::TextStyle;

TEST(TextStyle, ShorthandsChangeOnlyTheirPart)
{
    const TextStyle coloured{.fontSize = 14, .weight = 400, .color = QColor(10, 20, 30, 128)};
    // The starting alpha is 128 / 255, about 0.5. Multiplying would give about 0.4, so 0.8 shows
    // that the old alpha is dropped.
    EXPECT_NEAR(coloured.toLight().color->alphaF(), 0.8, 1e-3) << "replaced, not multiplied";
    EXPECT_NEAR(coloured.toLighter().color->alphaF(), 0.6, 1e-3);
    EXPECT_EQ(coloured.toLight().color->rgb(), coloured.color->rgb());
    EXPECT_EQ(coloured.toSoftBold().weight, 500);
    EXPECT_EQ(coloured.adjustSize(1).fontSize, 15);
    EXPECT_EQ(coloured.toSoftBold().fontSize, 14);

    const TextStyle plain{.fontSize = 12};
    EXPECT_FALSE(plain.toLight().color.has_value()) << "a style without colour stays without";
    EXPECT_FALSE(plain.toLighter().color.has_value());
    EXPECT_FALSE(TextStyle{}.adjustSize(2).fontSize.has_value());
}

TEST(TextStyle, FontCarriesFamiliesSizeAndWeight)
{
    const TextStyle style{.family = QStringLiteral("Noto Sans"),
                          .fallback = {QStringLiteral("Noto Sans CJK SC")},
                          .fontSize = 16,
                          .weight = 600};
    const QFont font = style.font(1.5);
    EXPECT_EQ(font.families(), (QStringList{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC")}));
    // 16 × 1.5 = 24. The scaled size is set in pixels, not points.
    EXPECT_EQ(font.pixelSize(), 24);
    EXPECT_EQ(font.weight(), QFont::DemiBold);

    // Without a size of its own the default font is scaled.
    const QFont base = TextStyle{}.font();
    // QFont reports a point size of -1 when its size was set in pixels, so the check below uses
    // whichever unit the default font has.
    const QFont scaled = TextStyle{}.font(2);
    if (base.pointSizeF() > 0)
        EXPECT_DOUBLE_EQ(scaled.pointSizeF(), base.pointSizeF() * 2);
    else
        EXPECT_EQ(scaled.pixelSize(), base.pixelSize() * 2);
}

TEST(TextStyle, EqualStylesHashEqual)
{
    const ui::TextTheme theme = ui::TextTheme::standard({QStringLiteral("Noto Sans")}, Qt::black);
    EXPECT_EQ(ui::qHash(theme.bodyLarge), ui::qHash(TextStyle(theme.bodyLarge)));
    EXPECT_NE(theme.bodyLarge, theme.bodyLarge.withColor(Qt::red));
    // Hashes may collide in general. This pair is compared to show that the colour takes part in
    // the hash.
    EXPECT_NE(ui::qHash(theme.bodyLarge), ui::qHash(theme.bodyLarge.withColor(Qt::red)));
    // The style's height is a multiple of its font size, so the product is the line height.
    EXPECT_DOUBLE_EQ(*theme.bodyMedium.height * *theme.bodyMedium.fontSize, 20);
    EXPECT_EQ(theme.labelLarge.weight, 500);
}

} // namespace
