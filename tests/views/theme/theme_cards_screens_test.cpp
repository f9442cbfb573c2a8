/*
 * Draws the colour card and the text card alone, and the palette and variant dialogs over the
 * whole theme page, and hands each drawing to expectLooksLike under a name made of the case, the
 * width and the brightness. The card tests set the content first, mount the card in a padded box
 * through mountCard, settle, and let fitHeight correct the height before the picture. The dialog
 * test instead opens its dialogs by clicking on a ThemeScene. Each combination builds its own
 * scene, so no widget carries over from one picture to the next.
 */
#include "app/views/theme/primary_color_item.h"
#include "app/views/theme/text_scale_item.h"

#include "app/providers/state/system_text_scale.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/boxes/surface_box.h"
#include "tests/views/theme/theme_scene.h"

#include <gtest/gtest.h>

namespace themecardsscreenstest {

// Opaque blue in 0xAARRGGBB order; the value is above 2147483647, so it needs the 64-bit type to
// stay positive.
constexpr qint64 blue = 0xFF03A9F4;

// Light adds nothing: colors-400 is the light picture, colors-400-dark the dark one.
const char *suffixOf(colour::Brightness brightness)
{
    return brightness == colour::Brightness::dark ? "-dark" : "";
}

// One card on the page's surface, 16 above and below.
template <class Card>
Card *mountCard(ScreenScene &scene, Card *card, int width)
{
    // The box is asked for its height at this width before mounting, so the card's content must
    // already be set by then.
    auto *page = new SurfaceBox({.role = &colour::ColorScheme::surface, .padding = QMargins(0, 16, 0, 16)});
    page->setChild(card);
    scene.mount(page, QSize(width, page->heightForWidth(width)));
    return card;
}

// Measures the parent again, for a height that settling may have changed since mountCard; the card
// must already have a parent.
void fitHeight(ScreenScene &scene, QWidget *card, int width)
{
    scene.resize(QSize(width, card->parentWidget()->heightForWidth(width)));
}

TEST(ThemeCardsScreens, ColourCard)
{
    const ThemeColorsSelectorState changed =
        ThemeColorsSelectorState::of(blue, defaultPrimaryColors(), DynamicSchemeVariant::vibrant);
    const ThemeColorsSelectorState defaults =
        ThemeColorsSelectorState::of(defaultPrimaryColor, defaultPrimaryColors(), DynamicSchemeVariant::content);
    const struct
    {
        const char *name;
        ThemeColorsSelectorState content;
        std::optional<qint64> marked;
    } cases[] = {
        {"colors", changed, std::nullopt},
        {"colors-removing", changed, blue},
        {"colors-defaults", defaults, std::nullopt},
    };
    // Three cases, two widths and two brightnesses give 12 pictures, from colors-400 to
    // colors-defaults-1200-dark.
    for (const auto &c : cases)
        for (const int width : {400, 1200})
            for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
                ScreenScene scene(QStringLiteral("theme"), {.brightness = brightness});
                auto *card = new PrimaryColorItem({});
                card->setContent(c.content);
                if (c.marked)
                    card->mark(c.marked);
                mountCard(scene, card, width);
                scene.settle();
                fitHeight(scene, card, width);
                scene.expectLooksLike(
                    QStringLiteral("%1-%2%3").arg(QLatin1String(c.name)).arg(width).arg(QLatin1String(suffixOf(brightness))));
            }
}

TEST(ThemeCardsScreens, TextCard)
{
    const struct
    {
        const char *name;
        TextScaleItemContent content;
    } cases[] = {
        {"text-system", {.setting = {.enable = false, .scale = 1.0}, .systemScale = 1.0}},
        {"text-custom-120", {.setting = {.enable = true, .scale = 1.2}, .systemScale = 1.0}},
    };
    for (const auto &c : cases)
        for (const int width : {400, 1200})
            for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
                ScreenScene scene(QStringLiteral("theme"), {.brightness = brightness});
                auto *card = new TextScaleItem({});
                card->setContent(c.content);
                mountCard(scene, card, width);
                scene.settle();
                fitHeight(scene, card, width);
                scene.expectLooksLike(
                    QStringLiteral("%1-%2%3").arg(QLatin1String(c.name)).arg(width).arg(QLatin1String(suffixOf(brightness))));
            }
}

TEST(ThemeCardsScreens, PaletteAndVariantDialogs)
{
    for (const bool palette : {true, false})
        for (const QSize size : {QSize(400, 800), QSize(1200, 800)})
            for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
                themescene::ThemeScene s(size);
                // Set after construction, since ThemeScene's constructor takes no brightness.
                s.scene.setBrightness(brightness);
                PrimaryColorItem *item = s.page->primaryColorItem();
                if (palette)
                    item->grid()->addButton()->click();
                else
                    item->variantButton()->click();
                // ThemeScene's settle, unlike a single scene.settle(), runs posted work between
                // two settles, so work the click has queued is done before the picture.
                s.settle();
                s.scene.expectLooksLike(QStringLiteral("%1-dialog-%2%3")
                                            .arg(QLatin1String(palette ? "palette" : "variant"))
                                            .arg(size.width())
                                            .arg(QLatin1String(suffixOf(brightness))));
            }
}

} // namespace themecardsscreenstest
