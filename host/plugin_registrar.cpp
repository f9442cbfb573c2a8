/*
 * Gives plug-ins the process-wide host ends of channels and a view it doesn't own.
 */
#include "host/plugin_registrar.h"

#include "packages/channel/method_channel.h"

HostRegistrar::HostRegistrar(QWidget &view)
    : _view(&view)
{
}

MethodChannel &HostRegistrar::methodChannel(const QString &name)
{
    return MethodChannel::hostEnd(name);
}
