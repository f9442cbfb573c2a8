#pragma once

// Shared helpers of the bindings' tests: the one initialisation per process,
// the library's count of live objects, re-running a test in a fresh process,
// and a log of a server's events.

#include "packages/tenlow/ipc_server.h"
#include "packages/tenlow/tenlow_records.h"
#include "packages/tenlow/tenlow_stream.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <exception>
#include <functional>

namespace tenlowtest {

// Runs TenlowLib.init unless this process has run it already.
void ensureInitialised();

// The folder of the test program, where the library and the helpers are.
[[nodiscard]] QString binFolder();

// A function the loaded library exports for tests (tenlow_test_…), or null.
[[nodiscard]] void *testExport(const char *name);

// Live objects of a handle type ("IpcServer"), from the library's test export.
[[nodiscard]] qint64 liveObjects(const char *type);

// A socket path in the test's private home.
[[nodiscard]] QString socketPath(const QString &name);

// Bytes from hex digits; spaces are skipped.
[[nodiscard]] QByteArray hex(const char *digits);

// True in a process started by runInFreshProcess: the test runs its body.
[[nodiscard]] bool inFreshProcess();
// Runs the current test again in a new process of this program, where no
// earlier test has initialised the library, and fails when it fails there.
void runInFreshProcess(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                       const QString &workingDirectory = QString());

// Collects a server's events as they arrive on the event loop.
class EventLog
{
public:
    explicit EventLog(tenlow::TenlowStream<IpcEvent> stream);

    // Runs the event loop until `count` events have arrived; false when the
    // stream ended first or the guard against a hang ran out.
    bool waitFor(qsizetype count);
    // Runs the event loop until the stream ends.
    bool waitForEnd();

    [[nodiscard]] const QList<IpcEvent> &events() const { return _events; }
    [[nodiscard]] QList<IpcEventKind> kinds() const;
    [[nodiscard]] bool ended() const { return _ended; }

private:
    bool wait(const std::function<bool()> &done);
    void changed();

    QList<IpcEvent> _events;
    bool _ended = false;
    std::exception_ptr _error;
    std::function<void()> _changed;
    tenlow::TenlowSubscription _subscription;
};

} // namespace tenlowtest
