#include "app/main.h"

#include "packages/window/desktop_window.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

// Until the application's start-up exists, the entry point only shows the
// main window and ends the program when the window is closed or a quit is
// requested, so the host can run on its own.
namespace {

class ExitOnClose : public WindowListener
{
public:
    void onWindowClose() override { QCoreApplication::exit(0); }
    void onWindowShouldTerminate() override { QCoreApplication::exit(0); }
};

QCoro::Task<> showMainWindow()
{
    try {
        co_await desktopWindow().ensureInitialized();
        co_await desktopWindow().show();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the main window could not be shown: %s\n", error.what());
    }
}

} // namespace

void larkmoorAppMain(HostServices &)
{
    static ExitOnClose exitOnClose;
    desktopWindow().addListener(&exitOnClose);
    static_cast<void>(showMainWindow());
}
