#pragma once

// Shared helpers of the core channel's tests: the native library, socket
// paths in the private home, log lines with their levels, a scripted core
// peer in a process of its own, and a log of transport events as short
// texts.

#include "app/foundation/text/common_print.h"
#include "app/core/broadcast.h"
#include "app/core/desktop/transport.h"
#include "tests/support/qt_print.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <ostream>


class CoreService;

namespace coretest {

// Runs TenlowLib.init unless this process has run it already.
void ensureTenlow();

// A fresh socket path in the test's private home.
[[nodiscard]] QString socketPath(const QString &name);

// The stand-in core as a service on a fresh socket path named after `name`,
// the native library set up first; not started yet.
[[nodiscard]] std::shared_ptr<CoreService> standInCore(const QString &name);

// The text of a failure, "no failure" for none.
[[nodiscard]] QString failureText(const std::exception_ptr &error);

// Sets environment variables (which a started core inherits) while it
// lives, and restores what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    void set(const char *name, const QByteArray &value);

private:
    QList<std::pair<QByteArray, std::optional<QByteArray>>> _previous;
};

// True while a process with the id exists (a reaped child no longer does).
[[nodiscard]] bool processExists(qint64 pid);
// True once the process ignores SIGTERM (its SigIgn mask in /proc), so a
// test knows a core started to ignore it has come that far.
[[nodiscard]] bool ignoresSigterm(qint64 pid);

// The app's log lines ("[APP] " and the message) with their levels, while
// it lives; nothing reaches the console meanwhile.
class LevelLog
{
public:
    LevelLog();
    ~LevelLog();
    LevelLog(const LevelLog &) = delete;
    LevelLog &operator=(const LevelLog &) = delete;

    // "warning: [APP] ..." per line.
    [[nodiscard]] const QStringList &lines() const { return _lines; }
    // The lines whose message starts with `prefix`, in the form above.
    [[nodiscard]] QStringList matching(const QString &prefix) const;
    void clear() { _lines.clear(); }

private:
    QStringList _lines;
    CommonPrint::ConsoleWriter _console;
};

// The peer (tests/core/desktop/helpers/scripted_peer.cpp), connected to a
// socket: it reports the frames it receives and sends what it is told.
class ScriptedPeer
{
public:
    explicit ScriptedPeer(const QString &socketPath);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    // The next frame the peer received, waiting for it on the event loop;
    // empty (and a test failure) when none came.
    [[nodiscard]] QByteArray nextFrame();
    // The id of the next frame, which must be a request.
    [[nodiscard]] QString nextRequestId();
    // Sends one frame (a JSON text), or raw bytes given in hex.
    void send(const QByteArray &frame);
    void sendHex(const QByteArray &hexDigits);
    void sendRaw(const QByteArray &hexDigits);
    // Answers a request with `result` (a JSON text).
    void answer(const QString &id, const QByteArray &result = "null");
    void close();
    // True once the process has ended (the server closed the connection).
    bool waitForExit();

private:
    void command(const QByteArray &line);
    void readLines();

    QProcess _process;
    QByteArray _pending;
    QList<QByteArray> _frames;
};

// The events of a stream as texts: "ready", "connected 1",
// "disconnected 1", "disconnected 1: <error>", "failed: <error>", "end".
class TransportEventLog
{
public:
    explicit TransportEventLog(Broadcast<DesktopTransportEvent> &events);

    [[nodiscard]] const QStringList &texts() const { return _texts; }
    // Spins the event loop until `count` events have arrived.
    bool waitFor(qsizetype count);

private:
    QStringList _texts;
    Broadcast<DesktopTransportEvent>::Subscription _subscription;
};

[[nodiscard]] QString eventText(const DesktopTransportEvent &event);

} // namespace coretest
