#include "host/host_application.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The window-frame tests show real windows on the X display that xvfb-run
// gives them, under the host's application object and in a private home.
// Without a display they run offscreen, where they skip.
int main(int argc, char **argv)
{
    testenv::installPrivateHome();
    if (std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        HostApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    testenv::removePrivateHome();
    return result;
}
