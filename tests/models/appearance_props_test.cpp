/*
 * Checks how theme, proxy-style and window settings are read from JSON, given defaults and written
 * back. Healthy documents go through the strict reader; damaged theme documents go to the shared
 * salvage helper together with both readers, the path expected to be reported and the value
 * expected to survive. Window sizes are checked on values built in code, because the fallback
 * depends on how width and height combine.
 */
#include "app/models/appearance_props.h"
#include "tests/models/record_test_support.h"

namespace {

TEST(ThemePropsRead, DefaultColourOnlyForAMissingSection)
{
    // A null document and an empty object are different states: the first gives the default
    // colour, the second leaves the colour unset.
    EXPECT_EQ(ThemeProps::safeFromJson(Json()).primaryColor, 4292395203);
    const ThemeProps empty = ThemeProps::safeFromJson(Json::object());
    EXPECT_FALSE(empty.primaryColor.has_value());
    // Setting the colour alone makes the two equal, so it is the one field in which they differ.
    EXPECT_EQ(empty.copyWith([](ThemeProps &t) { t.primaryColor = defaultPrimaryColor; }), ThemeProps{});
    EXPECT_EQ(defaultPrimaryColors().size(), 7);
    EXPECT_EQ(defaultPrimaryColors().at(5), defaultPrimaryColor);

    // Fractions are cut off, not rounded: 2.9 reads as 2.
    EXPECT_EQ(ThemeProps::fromJson(Json::parse(R"({"primaryColors": [1.0, 2.9]})")).primaryColors,
              (QList<qint64>{1, 2}));
    // The JSON key differs from the field name, so a document that uses "fontFamily" is accepted
    // and the value ignored.
    EXPECT_FALSE(ThemeProps::fromJson(Json::parse(R"({"fontFamily": "Inter"})")).fontFamily.has_value());
    const ThemeProps font{.fontFamily = QStringLiteral("Inter")};
    EXPECT_EQ(font.toJson()["systemFontFamily"], "Inter");
    expectRoundTrip(font);
    expectRoundTrip(empty);
}

TEST(ThemePropsSalvage, DamagedEntriesTakeTheirDefaults)
{
    // The colour is cleared by hand because a default ThemeProps carries one, while these
    // documents are objects and read a missing or damaged colour as unset.
    const ThemeProps pure = ThemeProps{.primaryColor = std::nullopt, .pureBlack = true};
    const SalvageCase<ThemeProps> cases[] = {
        {R"({"pureBlack": true, "themeMode": "dim"})", "themeMode", pure},
        {R"({"pureBlack": true, "textScale": 1.2})", "textScale", pure},
        {R"({"pureBlack": true, "primaryColor": "red"})", "primaryColor", pure},
        {R"({"pureBlack": true, "primaryColors": [1, "x", 3]})", "primaryColors[1]", pure.copyWith([](ThemeProps &t) {
             // A list loses only its bad element: [1, "x", 3] becomes {1, 3}, and the path names
             // index 1 of the source list.
             t.primaryColors = {1, 3};
         })},
    };
    for (const auto &c : cases)
        expectSalvaged(c, &ThemeProps::fromJson, &ThemeProps::safeFromJson, QStringLiteral("theme settings"));
}

TEST(ProxiesStyleProps, IconStyleTexts)
{
    // Several texts share a style, and unknown text, a number and null all end as filled without
    // an error.
    const std::pair<const char *, ProxiesIconStyle> cases[] = {
        {R"("filled")", ProxiesIconStyle::filled}, {R"("standard")", ProxiesIconStyle::filled},
        {R"("plain")", ProxiesIconStyle::plain},   {R"("icon")", ProxiesIconStyle::plain},
        {R"("hidden")", ProxiesIconStyle::hidden}, {R"("none")", ProxiesIconStyle::hidden},
        {R"("other")", ProxiesIconStyle::filled},  {"3", ProxiesIconStyle::filled},
        {"null", ProxiesIconStyle::filled},
    };
    for (const auto &[value, expected] : cases) {
        const Json object = Json::parse(std::string(R"({"iconStyle": )") + value + "}");
        EXPECT_EQ(ProxiesStyleProps::fromJson(object).iconStyle, expected) << value;
    }
    EXPECT_EQ(ProxiesStyleProps{.iconStyle = ProxiesIconStyle::plain}.toJson()["iconStyle"], "plain");
    EXPECT_EQ(ProxiesStyleProps::fromJson(Json()), ProxiesStyleProps{});
    // The layout has no such fallback, so an unknown text here fails the read.
    EXPECT_THROW((void)ProxiesStyleProps::fromJson(Json::parse(R"({"layout": "dense"})")), rec::DecodeError);
}

TEST(WindowProps, SizeFallsBackAndPositionStaysAbsent)
{
    // Width and height count only as a pair: 800 with a missing or negative height gives 680 by
    // 580, not 800 by 580.
    const std::pair<WindowProps, QSizeF> cases[] = {
        {WindowProps{}, QSizeF(680.0, 580.0)},
        {WindowProps{.width = 800.0}, QSizeF(680.0, 580.0)},
        {WindowProps{.width = 800.0, .height = -1.0}, QSizeF(680.0, 580.0)},
        {WindowProps{.width = 800.0, .height = 600.0}, QSizeF(800.0, 600.0)},
    };
    for (const auto &[window, size] : cases)
        EXPECT_EQ(window.size(), size) << window.toString().toStdString();

    // A missing position stays unset rather than becoming 0, which would be a real place on the
    // screen.
    const WindowProps read = WindowProps::fromJson(Json::parse(R"({"width": 900, "height": 700})"));
    EXPECT_FALSE(read.top.has_value());
    EXPECT_TRUE(read.toJson()["top"].is_null());
    expectRoundTrip(WindowProps{.width = 1.5, .height = 2.5, .top = 10.0, .left = 20.0, .scale = 2.0});
}

} // namespace
