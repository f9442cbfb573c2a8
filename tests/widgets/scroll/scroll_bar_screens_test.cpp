/*
 * Compares the scroll bar's look with reference images at rest, hovered, dragged and scrubbed at a
 * reduced rate. BarScreens mounts the list and scrolls it to a fixed place, a case's `act` then
 * puts the bar in the wanted state, and the scene is compared once in each brightness. The drag
 * cases send no release, so the pill is captured while the thumb is still held.
 */
#include "app/widgets/scroll/floating_scroll_bar.h"

#include "tests/widgets/scroll/scroll_bar_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A 400-row list filling a 360 × 560 window, scrolled to 40 %.
struct BarScreens
{
    explicit BarScreens(bool floating = false)
    {
        view = new ScrollView(&scene.window());
        view->setWidget(new TestRows(nullptr, 400, QStringLiteral("Row"), 56, true));
        if (floating) {
            new FloatingScrollbar(view, view->controller(), [](double fraction) -> std::optional<QString> {
                return QStringLiteral("Row %1").arg(std::lround(fraction * 399) + 1);
            });
        }
        scene.mount(view, QSize(360, 560));
        // The extent depends on the laid-out size, so it is read after the mount. Rounding gives a
        // whole-pixel offset, which keeps row edges from landing between pixels in the images.
        const ui::ScrollMetrics metrics = view->position()->metrics();
        view->position()->jumpTo(std::round(metrics.maxScrollExtent * 0.4));
        scene.settle();
    }

    [[nodiscard]] CommonScrollBar *bar() const { return CommonScrollBar::of(view); }
    [[nodiscard]] QPointF thumbCenter() const { return {defaultScrollBar.stripWidth() / 2.0, bar()->thumb().center()}; }

    ScreenScene scene{QStringLiteral("scroll_bar")};
    ScrollView *view = nullptr;
};

TEST(ScrollBarScreens, AtRestHoveredAndScrubbedWithTheHintPill)
{
    const struct
    {
        const char *name;
        bool floating;
        bool touch;
        std::function<void(BarScreens &)> act;
    } cases[] = {
        {"rest", false, false, [](BarScreens &) {}},
        {"hovered", false, false,
         [](BarScreens &s) { sendMouse(s.bar(), QEvent::MouseMove, s.thumbCenter(), false); }},
        {"dragged", true, false,
         [](BarScreens &s) {
             const QPointF at = s.thumbCenter();
             sendMouse(s.bar(), QEvent::MouseButtonPress, at);
             sendMouse(s.bar(), QEvent::MouseMove, at + QPointF(0, 60));
         }},
        {"scrubbed-quarter", true, true,
         [](BarScreens &s) {
             const QPointF at = s.thumbCenter();
             sendMouse(s.bar(), QEvent::MouseButtonPress, at);
             // 100 px sideways on a touch platform selects the quarter rate, so the 60 px down
             // count as 15 px of thumb travel.
             sendMouse(s.bar(), QEvent::MouseMove, at + QPointF(-100, 60));
         }},
    };
    for (const auto &c : cases) {
        // Declared outside the `if` and before the scene, so the platform override lasts until the
        // scene has been destroyed.
        std::optional<TargetPlatformScope> platform;
        if (c.touch)
            platform.emplace(TargetPlatform::android);
        BarScreens screens(c.floating);
        c.act(screens);
        // `act` ran once, so both images show the same state and the brightness change must not
        // disturb a held drag. The names come out as "rest-light" and "rest-dark", for example.
        for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            screens.scene.setBrightness(brightness);
            const char *suffix = brightness == colour::Brightness::dark ? "-dark" : "-light";
            screens.scene.expectLooksLike(QString::fromLatin1(c.name) + QString::fromLatin1(suffix));
        }
    }
}

} // namespace
