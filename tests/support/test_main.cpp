#include "tests/support/test_env.h"

#ifdef LARKMOOR_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <gtest/gtest.h>

// Every test program runs with an event loop available and a private home.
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
