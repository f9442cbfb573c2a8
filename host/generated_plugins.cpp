/*
 * Creates the tray, Wi-Fi and window plug-ins on one registrar and hands their ownership to the
 * caller.
 */
#include "host/generated_plugins.h"

GeneratedPlugins registerGeneratedPlugins(PluginRegistrar &registrar)
{
    GeneratedPlugins plugins;
    plugins.tray = hosttray::TrayPlugin::registerWith(registrar);
    plugins.wifiSsid = hostwifi::WifiSsidPlugin::registerWith(registrar);
    plugins.window = hostwindow::WindowPlugin::registerWith(registrar);
    return plugins;
}
