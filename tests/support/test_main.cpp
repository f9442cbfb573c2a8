#include "tests/support/test_env.h"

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
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        TestApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    testenv::removePrivateHome();
    return result;
}
