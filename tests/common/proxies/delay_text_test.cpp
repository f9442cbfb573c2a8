#include "app/common/proxies/delay_text.h"

#include <gtest/gtest.h>

namespace {

// No catalogue is installed in this program, so a text reads as its key.
TEST(DelayFailureTextTest, TimeoutOnlyForMinusOne)
{
    const struct
    {
        int delay;
        const char *key;
    } cases[] = {{-1, "timeout"}, {0, "delayFailed"}, {-2, "delayFailed"}};
    for (const auto &c : cases)
        EXPECT_EQ(delayFailureText(c.delay), QLatin1String(c.key)) << c.delay;
}

} // namespace
