#include "tests/core/core_test_support.h"

#include "app/foundation/text/common_print.h"
#include "app/core/core_service.h"
#include "app/core/desktop/launcher.h"
#include "packages/tenlow/tenlow_lib.h"
#include "tests/support/await_task.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <cerrno>

#include <signal.h>

namespace coretest {

void ensureTenlow()
{
    if (!isTenlowLibInitialized())
        awaitTask(TenlowLib::init());
}

// The name is followed by the first 8 of a UUID's 32 hex digits, so svc gives something like
// svc-1a2b3c4d.sock and repeated calls get different paths.
QString socketPath(const QString &name)
{
    // Unix socket paths are short: a short unique name in the home.
    return testenv::homeDir() + u'/' + name + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(8) +
           QStringLiteral(".sock");
}

std::shared_ptr<CoreService> standInCore(const QString &name)
{
    ensureTenlow();
    return CoreService::create(socketPath(name), DirectCoreLauncher::defaultCorePath());
}

QString failureText(const std::exception_ptr &error)
{
    return error ? compactError(error) : QStringLiteral("no failure");
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Undone newest first, because a name can be set twice: with X unset, then set to a and to b,
    // the list holds nothing and a; going back restores a, then unsets X.
    for (auto it = _previous.rbegin(); it != _previous.rend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

void ScopedEnvironment::set(const char *name, const QByteArray &value)
{
    // Recorded before the change. The optional keeps an unset variable apart from an empty one,
    // which qgetenv returns alike.
    _previous.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    qputenv(name, value);
}

bool processExists(qint64 pid)
{
    // Signal 0 only probes. EPERM means the process exists but may not be signalled; ids of 0 or
    // below would address process groups, so they are ruled out first.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool ignoresSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // SigIgn is a hex mask with signal n at bit n - 1. SIGTERM is 15, so a mask of 4000
        // shifted right by 14 leaves 1.
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

LevelLog::LevelLog()
{
    _console = commonPrint().setConsoleWriter([](const QString &) {});
    commonPrint().attach(
        [this](LogLevel level, const QString &line) { _lines.append(enumName(level) + QStringLiteral(": ") + line); });
}

LevelLog::~LevelLog()
{
    // Detached first, since the attached lambda writes to this object; then the writer saved by
    // the constructor goes back.
    commonPrint().detach();
    commonPrint().setConsoleWriter(std::move(_console));
}

QStringList LevelLog::matching(const QString &prefix) const
{
    QStringList out;
    for (const QString &line : _lines) {
        // Takes everything after the first separator, so "debug: [APP] startLog failed" is matched
        // as "startLog failed".
        if (line.section(QStringLiteral(": [APP] "), 1).startsWith(prefix))
            out.append(line);
    }
    return out;
}

ScriptedPeer::ScriptedPeer(const QString &socketPath)
{
    _process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/core_test_peer"));
    _process.setArguments({socketPath});
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, &_process, [this] { readLines(); });
    _process.start();
}

ScriptedPeer::~ScriptedPeer()
{
    if (_process.state() != QProcess::NotRunning) {
        // Closing the input shows the peer that no more commands come; one still running after 5
        // seconds is killed and reaped.
        _process.closeWriteChannel();
        if (!_process.waitForFinished(5'000)) {
            _process.kill();
            _process.waitForFinished();
        }
    }
}

void ScriptedPeer::readLines()
{
    // Output can arrive in pieces, so an unfinished line stays in _pending until its newline
    // comes. Lines without the "frame " mark are dropped.
    _pending += _process.readAllStandardOutput();
    for (qsizetype end = _pending.indexOf('\n'); end >= 0; end = _pending.indexOf('\n')) {
        const QByteArray line = _pending.left(end);
        _pending.remove(0, end + 1);
        if (line.startsWith("frame "))
            _frames.append(line.mid(6));
    }
}

QByteArray ScriptedPeer::nextFrame()
{
    if (!spinUntil([this] { return !_frames.isEmpty(); })) {
        ADD_FAILURE() << "the peer received no frame";
        return {};
    }
    return _frames.takeFirst();
}

QString ScriptedPeer::nextRequestId()
{
    const QByteArray frame = nextFrame();
    const qsizetype start = frame.indexOf("\"id\":\"");
    if (start < 0) {
        ADD_FAILURE() << "not a request: " << frame.toStdString();
        return {};
    }
    // The mark is 6 characters long: in {"id":"12" it starts at 1, and the id runs from 7 up to
    // the quote at 9. Escapes in an id are not undone.
    const qsizetype from = start + 6;
    return QString::fromUtf8(frame.mid(from, frame.indexOf('"', from) - from));
}

void ScriptedPeer::command(const QByteArray &line)
{
    // The newline ends the command, so the line must hold none itself. The wait below pushes it
    // out without the event loop.
    _process.write(line + '\n');
    _process.waitForBytesWritten();
}

void ScriptedPeer::send(const QByteArray &frame)
{
    command("send " + frame);
}

void ScriptedPeer::sendHex(const QByteArray &hexDigits)
{
    command("hex " + hexDigits);
}

void ScriptedPeer::sendRaw(const QByteArray &hexDigits)
{
    command("raw " + hexDigits);
}

void ScriptedPeer::answer(const QString &id, const QByteArray &result)
{
    // Both parts are pasted in as they are: result must be valid JSON, and id must need no
    // escaping.
    send("{\"id\":\"" + id.toUtf8() + "\",\"result\":" + result + ",\"error\":null}");
}

void ScriptedPeer::close()
{
    command("close");
}

bool ScriptedPeer::waitForExit()
{
    return spinUntil([this] { return _process.state() == QProcess::NotRunning; });
}

QString eventText(const DesktopTransportEvent &event)
{
    if (std::holds_alternative<TransportReady>(event))
        return QStringLiteral("ready");
    if (const auto *connected = std::get_if<TransportConnected>(&event))
        return QStringLiteral("connected %1").arg(connected->generation);
    if (const auto *gone = std::get_if<TransportDisconnected>(&event)) {
        QString text = QStringLiteral("disconnected %1").arg(gone->generation);
        if (gone->error)
            text += QStringLiteral(": ") + failureText(gone->error);
        return text;
    }
    return QStringLiteral("failed: ") + failureText(std::get<TransportFailed>(event).error);
}

// The callbacks write to _texts, which is declared before the subscription and so exists first and
// is destroyed last.
TransportEventLog::TransportEventLog(Broadcast<DesktopTransportEvent> &events)
    : _subscription(events.listen([this](const DesktopTransportEvent &event) { _texts.append(eventText(event)); },
                                  {}, [this] { _texts.append(QStringLiteral("end")); }))
{
}

bool TransportEventLog::waitFor(qsizetype count)
{
    return spinUntil([&] { return _texts.size() >= count; });
}

} // namespace coretest
