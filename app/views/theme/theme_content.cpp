/*
 * Gathers what the theme page shows into one value, and turns that value into pictures and
 * figures. themeContent() does all the reading from the cells; the functions after it work only on
 * what they are given, so the same content gives the same pictures. The order of each picture list
 * is a contract with the page, which pairs pictures, labels and values by position.
 */
#include "app/views/theme/theme_content.h"

#include "app/providers/settings_cells.h"
#include "app/providers/state/system_text_scale.h"
#include "app/providers/state/theme_state.h"

#include "platform/cells/cells.h"

#include <algorithm>
#include <cmath>

ThemeContent themeContent(cells::Ref &ref)
{
    ThemeContent content;
    // Each select narrows the watch to a single field of the section. A new field on the page
    // needs its own watch here and a member in ThemeContent.
    content.themeMode = ref.watch(themeSettingProvider.select([](const ThemeProps &p) { return p.themeMode; }));
    content.pureBlack = ref.watch(themeSettingProvider.select([](const ThemeProps &p) { return p.pureBlack; }));
    content.fontFamily = ref.watch(themeSettingProvider.select([](const ThemeProps &p) { return p.fontFamily; }));
    content.colors = ref.watch(themeSettingProvider.select([](const ThemeProps &p) {
        return ThemeColorsSelectorState::of(p.primaryColor, p.primaryColors, p.schemeVariant);
    }));
    content.textScale = ref.watch(themeSettingProvider.select([](const ThemeProps &p) { return p.textScale; }));
    content.systemTextScale = ref.watch(systemTextScaleProvider);
    content.floatingNavigationBar =
        ref.watch(appSettingProvider.select([](const AppSettingProps &p) { return p.floatingNavigationBar; }));
    content.tabAnimation = ref.watch(appSettingProvider.select([](const AppSettingProps &p) { return p.tabAnimation; }));
    // These two keys name only the brightness, while the next two also force pureBlack, so that
    // both of its choices can be pictured whichever one is stored.
    content.light = ref.watch(genColorSchemeProvider(ColorSchemeKey{.brightness = Brightness::light}));
    content.dark = ref.watch(genColorSchemeProvider(ColorSchemeKey{.brightness = Brightness::dark}));
    content.darkStandard =
        ref.watch(genColorSchemeProvider(ColorSchemeKey{.brightness = Brightness::dark, .pureBlack = false}));
    content.darkPureBlack =
        ref.watch(genColorSchemeProvider(ColorSchemeKey{.brightness = Brightness::dark, .pureBlack = true}));
    // The inner watch picks the brightness and the outer one the scheme for it, so this depends on
    // both.
    content.current = ref.watch(genColorSchemeProvider(ColorSchemeKey{.brightness = ref.watch(currentBrightnessProvider)}));
    return content;
}

namespace {

// A picture at rest on page 0.
MiniThumbContent atRest(const colour::ColorScheme &scheme, bool floating)
{
    return {.first = {.scheme = scheme, .floating = floating}};
}

} // namespace

QList<MiniThumbContent> themeModeThumbs(const ThemeContent &c)
{
    // The first half is the light picture; the second half borrows the first frame of a dark one.
    // The order matches system, light, dark on the page.
    MiniThumbContent split = atRest(c.light, c.floatingNavigationBar);
    split.second = atRest(c.dark, c.floatingNavigationBar).first;
    return {split, atRest(c.light, c.floatingNavigationBar), atRest(c.dark, c.floatingNavigationBar)};
}

QList<MiniThumbContent> pureBlackThumbs(const ThemeContent &c)
{
    return {atRest(c.darkStandard, c.floatingNavigationBar), atRest(c.darkPureBlack, c.floatingNavigationBar)};
}

QList<MiniThumbContent> navigationBarThumbs(const ThemeContent &c)
{
    // Passes fixed bar styles instead of the stored one, since the bar is what these two choices
    // differ in.
    return {atRest(c.current, true), atRest(c.current, false)};
}

QList<MiniThumbContent> tabAnimationThumbs(const ThemeContent &c)
{
    QList<MiniThumbContent> thumbs;
    for (const TabAnimation animation : {TabAnimation::slide, TabAnimation::fade})
        thumbs.append({.first = {.scheme = c.current,
                                 .floating = c.floatingNavigationBar,
                                 .page = 1,
                                 .previousPage = 0,
                                 .progress = 0.55,
                                 .animation = animation}});
    return thumbs;
}

namespace textscale {

// A system scale of 1.75 is shown as 1.4 and one of 0.5 as 0.8. Only the system value is clamped;
// a drag value or a stored scale is returned as it is.
double shown(const TextScale &setting, double systemScale, std::optional<double> dragging)
{
    if (dragging)
        return *dragging;
    if (setting.enable)
        return setting.scale;
    return std::clamp(systemScale, kMin, kMax);
}

QString percentText(double scale)
{
    // Rounds because the product can fall just short of a whole number: 1.15 * 100 gives slightly
    // less than 115 in a double, and cutting it off would show 114%.
    return QString::number(std::lround(scale * 100)) + u'%';
}

bool offersReset(const TextScale &setting)
{
    return setting.enable && setting.scale != 1.0;
}

} // namespace textscale
