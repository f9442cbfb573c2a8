#pragma once

// The system-proxy setter as the exit and the system-proxy manager use it.
// The system proxy is cleared only while this app owns it: a marker kept
// with the preferences is set before a start's commands run and cleared
// after a stop succeeded, so proxies the user set up without this app stay,
// and a proxy left by a run that ended without its stop is still cleared
// at the next start.

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class Preferences;
class ProxyCommandRunner;
class SystemProxy;

// Whether the system proxy in force was set by this app.
class SystemProxyMarker
{
public:
    virtual ~SystemProxyMarker() = default;
    [[nodiscard]] virtual QCoro::Task<bool> isSet() = 0;
    [[nodiscard]] virtual QCoro::Task<> set(bool owned) = 0;
};

// The marker under the preference key "system_proxy_owned".
[[nodiscard]] std::shared_ptr<SystemProxyMarker> preferencesSystemProxyMarker(std::shared_ptr<Preferences> preferences);
// Over the process-wide preferences.
[[nodiscard]] std::shared_ptr<SystemProxyMarker> appSystemProxyMarker();

// Marks the proxy as owned, then starts it; the setter's answer.
[[nodiscard]] QCoro::Task<bool> startOwnedSystemProxy(SystemProxy &setter, SystemProxyMarker &marker, int port,
                                                      QStringList bypassDomains);
// Stops the proxy when the marker is set and clears the marker after a
// success; true, running nothing, while it is not set.
[[nodiscard]] QCoro::Task<bool> stopOwnedSystemProxy(SystemProxy &setter, SystemProxyMarker &marker);

// Switches the system proxy off and answers whether that worked, so tests
// can record the commands instead of changing the desktop's settings.
using SystemProxyStop = std::function<QCoro::Task<bool>()>;

// Over the process-wide setter, so that the stop queues behind any start
// still under way, and the process-wide marker.
[[nodiscard]] SystemProxyStop appSystemProxyStop();
// The setter's stop commands for the tool at `toolPath`, run by `runner`
// (tests record them); no marker.
[[nodiscard]] SystemProxyStop systemProxyStopOver(QString toolPath, std::shared_ptr<ProxyCommandRunner> runner);
