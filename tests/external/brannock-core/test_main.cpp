#include <QCoreApplication>

#include <gtest/gtest.h>

// The stand-in's tests need an event loop for their socket servers; they use
// nothing of the app.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
