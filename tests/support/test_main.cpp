#include "tests/support/test_env.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test program runs with an event loop available and a private home.
int main(int argc, char **argv)
{
    testenv::installPrivateHome();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    testenv::removePrivateHome();
    return result;
}
