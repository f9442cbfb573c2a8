/*
 * Serves a method channel with a coroutine: the permission calls answer at once, while the network
 * name comes from a blocking `nmcli` run on a pool of one thread, so the caller's thread stays
 * free. The handler holds only a pointer to that pool, and the destructor detaches the handler
 * before it waits for the pool.
 */
#include "host/wifi_ssid/wifi_ssid_plugin.h"

#include "host/plugin_registrar.h"
#include "host/wifi_ssid/nmcli_ssid.h"

#include "packages/channel/method_channel.h"

#include <QtConcurrent>

#include <QCoro/QCoroFuture>

namespace hostwifi {

namespace {

std::optional<QString> readSsid()
{
    return nmcli::readActiveSsid();
}

} // namespace

std::unique_ptr<WifiSsidPlugin> WifiSsidPlugin::registerWith(PluginRegistrar &registrar)
{
    std::unique_ptr<WifiSsidPlugin> plugin(new WifiSsidPlugin(registrar.methodChannel(QLatin1String(channelName))));
    // The plug-in lives on the heap, so this address stays valid when the returned pointer is
    // moved.
    QThreadPool *worker = &plugin->_worker;
    plugin->_channel.setHandler([worker](QString method, QVariant) { return handle(*worker, std::move(method)); });
    return plugin;
}

WifiSsidPlugin::WifiSsidPlugin(MethodChannel &channel)
    : _channel(channel)
{
    _worker.setMaxThreadCount(1);
}

WifiSsidPlugin::~WifiSsidPlugin()
{
    // Detaching comes first, so that no new call can queue a read during or after the wait.
    _channel.setHandler({});
    _worker.waitForDone();
}

QCoro::Task<QVariant> WifiSsidPlugin::handle(QThreadPool &worker, QString method)
{
    if (method == QLatin1String("checkPermission") || method == QLatin1String("requestPermission"))
        co_return granted;
    if (method != QLatin1String("getSsid"))
        throw notImplemented(method + QStringLiteral(" is not a wifi_ssid method"));
    // Only the finished read is touched after the wait; the plug-in may be
    // gone by then.
    const std::optional<QString> name = co_await QtConcurrent::run(&worker, readSsid);
    co_return name ? QVariant(*name) : QVariant();
}

} // namespace hostwifi
