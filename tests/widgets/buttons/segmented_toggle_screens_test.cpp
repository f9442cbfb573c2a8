/*
 * Compares pictures of the segmented toggle in light and dark. A page of three toggles is mounted,
 * the last one is switched to its other half, and the clock is stopped part of the way through the
 * slide before the frame is compared.
 */
#include "app/widgets/buttons/segmented_toggle.h"

#include "platform/ui/motion/motion.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <array>

using namespace std::chrono_literals;

namespace segmentedtogglescreens {

using kittest::Surface;

const colour::Brightness kBrightnesses[] = {colour::Brightness::light, colour::Brightness::dark};

// Light keeps the bare name: "segmented-toggle" in light, "segmented-toggle-dark" in dark.
QString named(const char *name, colour::Brightness brightness)
{
    return QString::fromLatin1(name) + (brightness == colour::Brightness::dark ? QStringLiteral("-dark") : QString());
}

SegmentedToggleContent content(bool value)
{
    return {.value = value, .labels = {QStringLiteral("Follow system"), QStringLiteral("Custom")}};
}

// The first half chosen, the second chosen, and a toggle caught half-way
// through its slide from the first half to the second, with its labels
// between their styles.
TEST(SegmentedToggleScreens, EitherHalfChosenAndTheThumbHalfWay)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("widgets", {.brightness = brightness});
        ui::MotionScope motion(false);
        auto *page = new Surface;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        std::array<SegmentedToggle *, 3> toggles{};
        for (int i = 0; i < 3; ++i) {
            toggles[i] = new SegmentedToggle([](bool) {});
            // Only index 1 starts on the second half; index 2 starts like index 0 and is switched
            // after mounting, so that there is a slide to catch.
            toggles[i]->setContent(content(i == 1));
            column->addWidget(toggles[i]);
        }
        column->addStretch(1);
        scene.mount(page, QSize(360, 196));
        toggles[2]->setContent(content(true));
        scene.clock().advance(100ms);
        const double at = toggles[2]->thumbPosition();
        // If the thumb were at either end, the picture would not show a slide, so the test stops
        // here before comparing it.
        ASSERT_GT(at, 0);
        ASSERT_LT(at, 1);
        kittest::expectFrameLooksLike(scene, named("segmented-toggle", brightness));
    }
}

} // namespace segmentedtogglescreens
