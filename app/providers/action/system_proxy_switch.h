#pragma once

// The system-proxy setter as the exit uses it: a function that switches the
// system proxy off and answers whether that worked. The setter's class has
// the name of the proxy record, so it is named only in this pair's source
// file, which compiles on its own.

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class ProxyCommandRunner;

using SystemProxyStop = std::function<QCoro::Task<bool>()>;

// Over the process-wide setter.
[[nodiscard]] SystemProxyStop appSystemProxyStop();
// Over a setter of its own: the tool at `toolPath`, its commands run by
// `runner` (tests record them).
[[nodiscard]] SystemProxyStop systemProxyStopOver(QString toolPath, std::shared_ptr<ProxyCommandRunner> runner);
