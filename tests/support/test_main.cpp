#include "tests/support/test_env.h"

#ifdef LARKMOOR_TEST_GUI
#include "platform/ui/motion.h"
#endif

#if defined(LARKMOOR_TEST_HOST)
#include "host/host_application.h"
using TestApplication = HostApplication;
#elif defined(LARKMOOR_TEST_GUI)
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <gtest/gtest.h>

// Every test program runs with an event loop available and a private home;
// the host's tests run under the host's own application object.
int main(int argc, char **argv)
{
    testenv::installPrivateHome();
#ifdef LARKMOOR_TEST_GUI
    // Every animation is instant unless a test about motion turns it on.
    ui::setReduceMotion(true);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        TestApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    testenv::removePrivateHome();
    return result;
}
