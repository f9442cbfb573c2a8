/*
 * Checks that sizes follow half the look's deviation from a scale of 1, and that mAp stops at the
 * unscaled size.
 */
#include "app/screen_support/text_scale.h"

#include "platform/ui/look/look.h"

#include <gtest/gtest.h>

namespace {

TEST(TextScale, SizesFollowHalfTheScaleOfTheCurrentLook)
{
    struct Case
    {
        double scale;
        double ap;
        double mAp;
    };
    // Scale 1.4 gives 1 + 0.4 / 2 = 1.2, so 120, which mAp caps at 100.
    const Case cases[] = {{1.0, 100, 100}, {1.4, 120, 100}, {0.8, 90, 90}};
    for (const auto &c : cases) {
        ui::Look::setCurrent(std::make_shared<const ui::Look>(ui::Look().theme(), c.scale));
        EXPECT_DOUBLE_EQ(NumExt::ap(100), c.ap) << c.scale;
        EXPECT_DOUBLE_EQ(NumExt::mAp(100), c.mAp) << c.scale;
    }
    ui::Look::setCurrent(nullptr);
    EXPECT_DOUBLE_EQ(NumExt::ap(100), 100);
}

} // namespace
