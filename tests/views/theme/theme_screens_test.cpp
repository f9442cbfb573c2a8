/*
 * Draws the whole theme page at rest, strips of MiniScreen miniatures, and the split thumb, and
 * passes each to expectLooksLike with -dark added for the dark scene. The page test stores a theme
 * mode matching the scene's brightness and runs the real ThemeView in a navigator. The miniature
 * tests skip the page: they describe each frame as a MiniScreenContent, and MiniStrip lays the
 * frames out in a row. A frame halfway through a change is given directly by its progress, without
 * advancing a clock.
 */
#include "app/views/theme/theme_view.h"

#include "app/providers/settings_cells.h"
#include "app/views/theme/mini_screen_thumb.h"
#include "app/views/theme/preview/mini_screen.h"
#include "platform/ui/route/navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

namespace themescreenstest {

colour::ColorScheme schemeOf(colour::Brightness brightness)
{
    return colour::ColorScheme::fromSeed(ScreenScene::kSeed, brightness, colour::SchemeVariant::tonalSpot);
}

const char *suffixOf(colour::Brightness brightness)
{
    return brightness == colour::Brightness::dark ? "-dark" : "";
}

TEST(ThemeScreens, PageAtRest)
{
    for (const int width : {400, 1200})
        for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            ScreenScene scene(QStringLiteral("theme"), {.brightness = brightness});
            // Stored before the page is made, so that the mode it shows as chosen agrees with the
            // brightness it is drawn in.
            const ThemeMode mode = brightness == colour::Brightness::dark ? ThemeMode::dark : ThemeMode::light;
            // Listened to, so that the written section stays while the page is made.
            const cells::Subscription theme = scene.container().listen(themeSettingProvider, [](const auto &) {});
            scene.container().notifier(themeSettingProvider).update([mode](const ThemeProps &p) {
                return p.copyWith([mode](ThemeProps &next) { next.themeMode = mode; });
            });
            auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(width, 1400));
            navigator->add(std::make_unique<ui::PageRoute>(makeScreen<ThemeView>(navigator)));
            scene.settle();
            scene.expectLooksLike(QStringLiteral("page-%1%2").arg(width).arg(QLatin1String(suffixOf(brightness))));
            // The page goes while the scene and its container still exist; settling and running
            // posted work then finish what its removal queued.
            delete navigator;
            scene.settle();
            runPosted();
        }
}

// Miniatures side by side, 168 × 317 each, 8 apart.
class MiniStrip final : public QWidget
{
public:
    MiniStrip(const QList<MiniScreenContent> &contents, QWidget *parent)
        : QWidget(parent)
    {
        for (qsizetype i = 0; i < contents.size(); ++i) {
            auto *mini = new MiniScreen(this);
            // The step of 176 is 168 plus the gap of 8: miniature 0 starts at x = 8, miniature 3
            // at 8 + 3 × 176 = 536 and ends at 704.
            mini->setGeometry(8 + int(i) * 176, 8, 168, 317);
            mini->setContent(contents[i]);
        }
    }
};

TEST(ThemeScreens, MiniatureOnEachPage)
{
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark})
        for (const bool floating : {true, false}) {
            ScreenScene scene(QStringLiteral("theme"), {.brightness = brightness});
            QList<MiniScreenContent> pages;
            for (int page = 0; page < 4; ++page)
                pages.append({.scheme = schemeOf(brightness), .floating = floating, .page = page});
            // 8 + 4 × 176 = 712 leaves 8 to the right of the last miniature, and 333 is 317 with 8
            // above and below.
            scene.mount(new MiniStrip(pages, &scene.window()), QSize(8 + 4 * 176, 333));
            scene.expectLooksLike(QStringLiteral("mini-pages-%1%2")
                                      .arg(QLatin1String(floating ? "floating" : "docked"),
                                           QLatin1String(suffixOf(brightness))));
        }
}

TEST(ThemeScreens, MiniatureHalfwayThroughAChange)
{
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        ScreenScene scene(QStringLiteral("theme"), {.brightness = brightness});
        QList<MiniScreenContent> frames;
        // Page 0 is leaving and page 1 entering at half progress, once per animation, with fade on
        // the left and slide on the right.
        for (const TabAnimation animation : {TabAnimation::fade, TabAnimation::slide})
            frames.append({.scheme = schemeOf(brightness),
                           .page = 1,
                           .previousPage = 0,
                           .progress = 0.5,
                           .animation = animation});
        scene.mount(new MiniStrip(frames, &scene.window()), QSize(8 + 2 * 176, 333));
        scene.expectLooksLike(QStringLiteral("mini-fade-slide%1").arg(QLatin1String(suffixOf(brightness))));
    }
}

TEST(ThemeScreens, SplitThumb)
{
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        ScreenScene scene(QStringLiteral("theme"), {.brightness = brightness});
        auto *box = new QWidget(&scene.window());
        auto *thumb = new MiniScreenThumb(box);
        thumb->move(8, 8);
        // Both halves name their own scheme, light first and dark second, so these stay the same
        // in both rounds while the scene's brightness changes.
        thumb->setContent({.first = {.scheme = schemeOf(colour::Brightness::light)},
                           .second = MiniScreenContent{.scheme = schemeOf(colour::Brightness::dark)}});
        scene.mount(box, QSize(60, 46));
        scene.expectLooksLike(QStringLiteral("split-thumb%1").arg(QLatin1String(suffixOf(brightness))));
    }
}

} // namespace themescreenstest
