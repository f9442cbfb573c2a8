#pragma once

#include "host/window/window_plugin.h"

#include <memory>

class PluginRegistrar;

// The plug-ins of the host, alive for as long as this lives.
struct GeneratedPlugins
{
    std::unique_ptr<hostwindow::WindowPlugin> window;
};

// Registers the host's plug-ins in their fixed order, the window last (the
// status-bar item and then the Wi-Fi name go before it). The other platform
// facilities the application uses are services of the platform layers in
// its own process and need no registration.
[[nodiscard]] GeneratedPlugins registerGeneratedPlugins(PluginRegistrar &registrar);
