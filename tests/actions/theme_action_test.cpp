// The platform's brightness and the view size reach their cells at the end
// of the frame in which they were given; the frames are the test's own.

#include "app/actions/theme_action.h"

#include "app/common/tasks/timing.h"
#include "app/providers/app_state_cells.h"
#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace themeactiontest {

// Runs the theme action against a frame scheduler that the test owns. Callbacks the action
// schedules gather in the fixture, and endFrame runs them. A test calls the action, checks that
// the cell still has its old value, ends the frame and checks the new one. The platform's
// brightness is fixed at light, which differs from the dark the cell starts with, so the change
// can be seen.
class FixedBrightness : public PlatformBrightness
{
public:
    explicit FixedBrightness(Brightness value)
        : _value(value)
    {
    }
    Brightness current() const override { return _value; }

private:
    Brightness _value;
};

// Collects the callbacks of the frame being built; `endFrame` runs them.
class ThemeActionTest : public ::testing::Test
{
protected:
    ThemeActionTest()
    {
        setFrameScheduler([this](std::function<void()> callback) {
            _frame.push_back(std::move(callback));
            return true;
        });
    }
    // The scheduler's lambda captures this, so it is taken out before the fixture's members go.
    ~ThemeActionTest() override { setFrameScheduler({}); }

    void endFrame()
    {
        // The exchange empties _frame before the first callback runs. A callback that schedules
        // another one thus fills the next frame and does not grow the vector being walked.
        for (const std::function<void()> &callback : std::exchange(_frame, {}))
            callback();
    }

    cells::ProviderContainer cells{
        {platformBrightnessProvider.overrideWithValue(std::make_shared<FixedBrightness>(Brightness::light))}};
    ThemeAction &action() { return *cells.read(themeActionProvider); }

private:
    std::vector<std::function<void()>> _frame;
};

TEST_F(ThemeActionTest, TheLastViewSizeOfAFrameReachesTheCellOnceAtItsEnd)
{
    Heard heard(cells, viewSizeProvider);
    action().updateViewSize(ViewSize{.width = 800, .height = 600});
    // Replaces 800x600 within the same frame, so the listener hears one change and not two.
    action().updateViewSize(ViewSize{.width = 1024, .height = 768});
    EXPECT_EQ(cells.read(viewSizeProvider), ViewSize{}) << "not before the frame ends";

    endFrame();
    EXPECT_EQ(cells.read(viewSizeProvider), (ViewSize{.width = 1024, .height = 768}));
    EXPECT_EQ(heard.count(), 1);

    // A second frame shows that the action schedules again once its first callback has run.
    action().updateViewSize(ViewSize{.width = 640, .height = 480});
    endFrame();
    EXPECT_EQ(cells.read(viewSizeProvider), (ViewSize{.width = 640, .height = 480}));
}

TEST_F(ThemeActionTest, TheBrightnessIsTakenAfterTheFrame)
{
    Heard heard(cells, systemBrightnessProvider);
    ASSERT_EQ(cells.read(systemBrightnessProvider), Brightness::dark);
    action().updateBrightness();
    EXPECT_EQ(cells.read(systemBrightnessProvider), Brightness::dark);
    endFrame();
    EXPECT_EQ(cells.read(systemBrightnessProvider), Brightness::light);
    EXPECT_EQ(heard.count(), 1);
}

} // namespace themeactiontest
