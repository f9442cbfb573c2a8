#pragma once

// Delay tests of the members of url-test, fallback and load-balance groups:
// once when a configuration is loaded, then every `interval` seconds. Each
// result is a `delay` event and may change what the group uses.

#include "external/brannock-core/json_types.h"

#include <QObject>
#include <QString>

#include <vector>

class QTimer;

namespace brannock {

class Core;
struct ProbeResult;

// The value of a delay result: milliseconds, -1 for a timeout, -2 for a
// test that failed otherwise (refused, reset, a broken answer). A failure is
// a value, so the client can tell a failed test from one never run.
[[nodiscard]] Json delayValue(const ProbeResult &result);

class HealthChecks : public QObject
{
    Q_OBJECT
public:
    explicit HealthChecks(Core &core, QObject *parent = nullptr);

    // Re-arms the checks for the groups of the loaded configuration.
    void start();

private:
    void check(const QString &group, const QString &url, int timeoutMs);

    Core &_core;
    std::vector<QTimer *> _timers;
    quint64 _generation = 0;
};

} // namespace brannock
