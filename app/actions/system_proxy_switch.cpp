/*
 * Ties starting and stopping the system proxy to a stored ownership flag. A start writes the flag
 * and then drives the setter; a stop consults the flag first and clears it only when the setter
 * reports success. The last two functions package a stop as a callable, one bound to the shared
 * setter and marker, the other to a setter of its own with no flag.
 */
#include "app/actions/system_proxy_switch.h"

#include "app/common/settings/preferences.h"
#include "packages/proxy/macos_proxy.h"
#include "packages/proxy/proxy.h"
#include "packages/proxy/proxy_command_runner.h"

namespace system_proxy_switch_detail {

class PreferencesMarker final : public SystemProxyMarker
{
public:
    explicit PreferencesMarker(std::shared_ptr<Preferences> preferences)
        : _preferences(std::move(preferences))
    {
    }

    QCoro::Task<bool> isSet() override { co_return co_await _preferences->getSystemProxyOwned(); }
    QCoro::Task<> set(bool owned) override { co_await _preferences->saveSystemProxyOwned(owned); }

private:
    std::shared_ptr<Preferences> _preferences;
};

} // namespace system_proxy_switch_detail

std::shared_ptr<SystemProxyMarker> preferencesSystemProxyMarker(std::shared_ptr<Preferences> preferences)
{
    return std::make_shared<system_proxy_switch_detail::PreferencesMarker>(std::move(preferences));
}

std::shared_ptr<SystemProxyMarker> appSystemProxyMarker()
{
    static const std::shared_ptr<SystemProxyMarker> marker = preferencesSystemProxyMarker(sharedPreferences());
    return marker;
}

QCoro::Task<bool> startOwnedSystemProxy(SystemProxy &setter, SystemProxyMarker &marker, int port,
                                        QStringList bypassDomains)
{
    // Marked first: a start cut short still leaves something to clear.
    co_await marker.set(true);
    // A false answer leaves the marker set, so a later stop still runs the setter.
    co_return co_await setter.startProxy(port, std::move(bypassDomains));
}

QCoro::Task<bool> stopOwnedSystemProxy(SystemProxy &setter, SystemProxyMarker &marker)
{
    if (!co_await marker.isSet())
        co_return true;
    const bool stopped = co_await setter.stopProxy();
    if (stopped)
        co_await marker.set(false);
    co_return stopped;
}

SystemProxyStop appSystemProxyStop()
{
    // The coroutine takes the marker by reference; the static inside appSystemProxyMarker keeps it
    // alive after the temporary pointer is gone.
    return [] { return stopOwnedSystemProxy(proxy(), *appSystemProxyMarker()); };
}

SystemProxyStop systemProxyStopOver(QString toolPath, std::shared_ptr<ProxyCommandRunner> runner)
{
    auto commands = std::make_shared<MacosProxy>(std::move(runner), MacosProxyCommands(std::move(toolPath)));
    // The captured pointer keeps the setter alive as long as a copy of the callable exists.
    return [commands] { return commands->stop(); };
}
