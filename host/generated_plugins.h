#pragma once

#include "host/tray/tray_plugin.h"
#include "host/wifi_ssid/wifi_ssid_plugin.h"
#include "host/window/window_plugin.h"

#include <memory>

class PluginRegistrar;

// The plug-ins of the host, alive for as long as this lives.
struct GeneratedPlugins
{
    std::unique_ptr<hosttray::TrayPlugin> tray;
    std::unique_ptr<hostwifi::WifiSsidPlugin> wifiSsid;
    std::unique_ptr<hostwindow::WindowPlugin> window;
};

// Registers the host's plug-ins in their fixed order: the status-bar item,
// the Wi-Fi name, then the window. The other platform
// facilities the application uses are services of the platform layers in
// its own process and need no registration.
[[nodiscard]] GeneratedPlugins registerGeneratedPlugins(PluginRegistrar &registrar);
