#include "host/generated_plugins.h"

GeneratedPlugins registerGeneratedPlugins(PluginRegistrar &registrar)
{
    GeneratedPlugins plugins;
    plugins.window = hostwindow::WindowPlugin::registerWith(registrar);
    return plugins;
}
