#include "tests/support/test_env.h"

#ifdef LARKMOOR_TEST_GUI
#include "platform/ui/motion/motion.h"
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

#ifdef LARKMOOR_TEST_FONTCONFIG_FILE
#include <QFont>
#include <QGuiApplication>
#endif

#include <gtest/gtest.h>

// Under the address sanitizer (GCC names it one way, clang another).
#if defined(__SANITIZE_ADDRESS__)
#define LARKMOOR_TEST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARKMOOR_TEST_LEAK_CHECK 1
#endif
#endif

#if defined(LARKMOOR_TEST_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

// Every test program runs with an event loop available and a private home;
// the host's tests run under the host's own application object.
int main(int argc, char **argv)
{
    testenv::installPrivateHome();
#ifdef LARKMOOR_TEST_FONTCONFIG_FILE
    // Renders depend on the test fonts alone and come out at one device pixel
    // per logical pixel; fontconfig reads its file when Qt first asks it.
    qputenv("FONTCONFIG_FILE", LARKMOOR_TEST_FONTCONFIG_FILE);
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_FONT_DPI");
#endif
#ifdef LARKMOOR_TEST_GUI
    // Every animation is instant unless a test about motion turns it on.
    ui::setReduceMotion(true);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        TestApplication app(argc, argv);
#ifdef LARKMOOR_TEST_FONTCONFIG_FILE
        // The platform's default (9 pt "Sans Serif", 12 px at the offscreen
        // screen's 96 dpi) by its own name and in pixels, with light hinting.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        font.setHintingPreference(QFont::PreferVerticalHinting);
        QGuiApplication::setFont(font);
#endif
        result = RUN_ALL_TESTS();
    }
    testenv::removePrivateHome();
#if defined(LARKMOOR_TEST_LEAK_CHECK)
    // The leak check runs here, once the application and what it frees are
    // gone, instead of at exit: there the script engine shuts down and its
    // helper threads end, and the checker's tracer, stopping every thread,
    // can crash on one that is ending. Here they are still parked.
    __lsan_do_leak_check();
#endif
    return result;
}
