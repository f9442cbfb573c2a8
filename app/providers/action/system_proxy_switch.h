#pragma once

// The system-proxy setter as the exit uses it: a function that switches the
// system proxy off and answers whether that worked, so tests can record the
// commands instead of changing the desktop's settings.

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class ProxyCommandRunner;

using SystemProxyStop = std::function<QCoro::Task<bool>()>;

// Over the process-wide setter, so that the stop queues behind any start
// still under way.
[[nodiscard]] SystemProxyStop appSystemProxyStop();
// The setter's stop commands for the tool at `toolPath`, run by `runner`
// (tests record them).
[[nodiscard]] SystemProxyStop systemProxyStopOver(QString toolPath, std::shared_ptr<ProxyCommandRunner> runner);
