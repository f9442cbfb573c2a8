#include "host/generated_plugins.h"
#include "host/host_application.h"
#include "host/launch_at_startup.h"
#include "host/main_host_window.h"
#include "host/plugin_registrar.h"

#include "app/common/settings/keychain_credential_store.h"
#include "app/main.h"
#include "app/screen_support/font_fallback.h"
#include "packages/channel/method_channel.h"
#include "packages/tenlow/tenlow_lib.h"
#include "platform/autostart/xdg_autostart.h"
#include "platform/fonts/font_database_ahead.h"
#include "platform/fonts/fontconfig_families.h"

#include <QLocale>

#include <malloc.h>

// The host program: the application object and its one main window, the
// launch-at-login channel and the plug-ins, then the application library.
// Nothing here ends the program; the application's exit does.
int main(int argc, char **argv)
{
    // The program takes the native support library from its own folder
    // only, as it does the core.
    qunsetenv("LARKMOOR_TENLOW_LIBRARY");
    // Two heaps at most, before any thread starts: the workers that read the
    // core's large answers would each get a heap of their own, and the C
    // library keeps the pages freed in every one of them (10,000 live
    // connections grew the program from 170 MB to 890 MB).
    mallopt(M_ARENA_MAX, 2);
    // The fonts' configuration loads beside the start-up steps before the
    // first frame, which is the first to need it.
    fonts::loadDefaultConfigurationAhead();
    // The keyring's client library loads and connects to the keyring beside
    // the application object: the first start-up step that reads the stored
    // settings needs both.
    KeychainCredentialStore::loadBackendAhead();
    HostApplication application(argc, argv);
    // The installed fonts and the fallbacks of the application's font and
    // of the theme's default families are looked up beside the window and
    // the start-up steps instead of at the first frame's first text. Gone
    // before the application object.
    const fonts::FontDatabaseAhead fontDatabase([] {
        // With none, the theme's text takes the application's font.
        const QStringList families = appFontFamilies(std::nullopt, QLocale::system().uiLanguages());
        if (families.isEmpty())
            return QList<QFont>();
        QFont theme;
        theme.setFamilies(families);
        return QList<QFont>{theme};
    });
    // The native support library loads beside the window and the plug-ins,
    // once the application object has loaded its own plug-ins (the two
    // would take turns in the loader), rather than on the UI thread in
    // `TenlowLib::init`.
    TenlowLib::loadAhead();
    MainHostWindow window;

    XdgAutostart loginItem(QCoreApplication::applicationFilePath());
    LaunchAtStartupChannel launchAtStartup(
        MethodChannel::hostEnd(QLatin1String(LaunchAtStartupChannel::channelName)), loginItem);
    HostRegistrar registrar(window);
    const GeneratedPlugins plugins = registerGeneratedPlugins(registrar);
    window.orderAtLaunch();

    HostServices services{window};
    larkmoorAppMain(services);
    return application.exec();
}
