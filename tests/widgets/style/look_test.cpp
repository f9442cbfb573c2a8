/*
 * Checks small style helpers with plain values: the colour for a delay, the monospace text style,
 * the number of profile columns, and the lookup of inherited values up the widget tree.
 */
#include "app/widgets/proxy/delay_color.h"
#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/style/widgets_layout.h"
#include "app/widgets/text/monospace.h"

#include "platform/ui/look/colors.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Zero and negative delays take the error colour, 1 to 599 success, and 600 upwards warning. The
// cases sit on both sides of each limit, and success must differ from its neighbours for them to
// prove anything.
TEST(DelayColor, Bands)
{
    const colour::ColorScheme scheme =
        colour::ColorScheme::fromSeed(0xFF6750A4, colour::Brightness::dark, colour::SchemeVariant::tonalSpot);
    const QColor error = ui::toQColor(scheme.error);
    const QColor success = ColorSchemeExtension::success(scheme);
    const QColor warning = ColorSchemeExtension::warning(scheme);
    ASSERT_NE(success, warning);
    ASSERT_NE(success, error);
    struct Case
    {
        int delay;
        QColor expected;
    };
    const Case cases[] = {
        {-1, error}, {-5000, error}, {0, error}, {1, success}, {599, success}, {600, warning}, {30000, warning},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorSchemeExtension::delayColor(scheme, c.delay), c.expected) << c.delay;
}

TEST(Monospace, ChangesTheFamilyOnly)
{
    const ui::TextStyle style{.family = QStringLiteral("Noto Sans"),
                              .fallback = {QStringLiteral("Noto Sans CJK SC")},
                              .fontSize = 13,
                              .weight = 500,
                              .color = QColor(10, 20, 30, 128)};
    // Comparing with a full copy also catches a lost fallback, size, weight or colour, alpha
    // included.
    ui::TextStyle expected = style;
    expected.family = QStringLiteral("JetBrainsMono");
    EXPECT_EQ(toJetBrainsMono(style), expected);
    EXPECT_EQ(toJetBrainsMono(ui::TextStyle{}).family, QStringLiteral("JetBrainsMono"));
}

// Spacing counts between columns: two need 300 + 16 + 300 = 616, so 615 gives one. Three need 932,
// which is why 916 still gives two. The result stays within 1 and 3, also for a zero item width or
// a negative width.
TEST(Layout, ProfileColumns)
{
    struct Case
    {
        double width;
        double item;
        double spacing;
        int columns;
    };
    for (const Case c : {Case{900, 300, 16, 2}, Case{200, 300, 16, 1}, Case{2000, 300, 16, 3}, Case{916, 300, 16, 2},
                         Case{616, 300, 16, 2}, Case{615, 300, 16, 1}, Case{500, 0, 0, 1}, Case{-50, 300, 16, 1}})
        EXPECT_EQ(getProfilesColumns(c.width, c.item, c.spacing), c.columns) << c.width << " " << c.item;
}

TEST(PageFurniture, TheNearestScopeOrNone)
{
    QWidget root;
    auto *middle = new QWidget(&root);
    auto *reader = new QWidget(middle);
    EXPECT_EQ(CommonScaffoldFabExtendedProvider::of(reader), nullptr);
    EXPECT_EQ(ProxyDecoratorProvider::of(reader), nullptr);

    new CommonScaffoldFabExtendedProvider(&root, true);
    // Sits between the root's scope and the reader, so its false hides the root's true. The other
    // provider exists on the root alone and is found through the same middle widget.
    new CommonScaffoldFabExtendedProvider(middle, false);
    new ProxyDecoratorProvider(&root, 0.25);
    ASSERT_NE(CommonScaffoldFabExtendedProvider::of(reader), nullptr);
    EXPECT_FALSE(CommonScaffoldFabExtendedProvider::of(reader)->extended());
    ASSERT_NE(ProxyDecoratorProvider::of(reader), nullptr);
    EXPECT_EQ(ProxyDecoratorProvider::of(reader)->progress(), 0.25);
}

} // namespace
