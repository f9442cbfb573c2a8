#pragma once

// What the end-to-end tests on a desktop of their own share: the installed
// program run in a session of its own (its core children noted, what it
// leaves behind found and ended), its test-control socket, and the few
// readings of the screen a person makes (whether a region changed, whether
// it shows anything).

#include "tests/e2e/e2e_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <unistd.h>

namespace e2e {

struct ProcessStat
{
    QByteArray name;
    char state = 0;
    qint64 parent = 0;
    qint64 session = 0;
};

inline std::optional<ProcessStat> statOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    // After the name: state, parent, group, session.
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 4 || rest[0].isEmpty())
        return std::nullopt;
    return ProcessStat{line.mid(open + 1, close - open - 1), rest[0][0], rest[1].toLongLong(), rest[3].toLongLong()};
}

// The living processes (zombies are done) for which `match` holds.
inline QList<qint64> processesWhere(const std::function<bool(const ProcessStat &)> &match)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const std::optional<ProcessStat> stat = statOf(pid);
        if (stat && stat->state != 'Z' && match(*stat))
            found.append(pid);
    }
    return found;
}

inline bool alive(qint64 pid)
{
    const std::optional<ProcessStat> stat = statOf(pid);
    return stat && stat->state != 'Z';
}

// One run of the installed program, in a session of its own so that what
// it leaves behind can be found, and ended whole if the test stops early.
class Program
{
public:
    Program(const QString &program, const QProcessEnvironment &environment, const QStringList &arguments = {})
    {
        _process.setProcessEnvironment(environment);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.setChildProcessModifier([] { ::setsid(); });
        QObject::connect(&_process, &QProcess::readyRead, [this] { _output += _process.readAll(); });
        _process.start(program, arguments);
        _pid = _process.processId();
    }

    ~Program()
    {
        if (_pid <= 0)
            return;
        if (running()) {
            ::kill(-pid_t(_pid), SIGKILL);
            _process.waitForFinished(10000);
        }
        for (const qint64 pid : processesWhere([this](const ProcessStat &stat) { return stat.session == _pid; }))
            ::kill(pid_t(pid), SIGKILL);
    }

    [[nodiscard]] qint64 pid() const { return _pid; }
    [[nodiscard]] bool running() const { return _process.state() != QProcess::NotRunning; }
    [[nodiscard]] QByteArray output()
    {
        _output += _process.readAll();
        return _output;
    }
    [[nodiscard]] int exitCode() const
    {
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }

    // The core children seen so far; every wait looks for new ones.
    [[nodiscard]] const QSet<qint64> &coresSeen() const { return _cores; }
    void noteCores()
    {
        if (!running())
            return;
        for (const qint64 pid :
             processesWhere([this](const ProcessStat &stat) { return stat.parent == _pid && stat.name == "BrannockCore"; }))
            _cores.insert(pid);
    }
    [[nodiscard]] QList<qint64> leftInSession() const
    {
        return processesWhere([this](const ProcessStat &stat) { return stat.session == _pid; });
    }

    // Waits for `done`; false at once when the program ended first.
    [[nodiscard]] bool waitFor(const std::function<bool()> &done)
    {
        bool met = false;
        waitUntil([&] {
            noteCores();
            return (met = done()) || !running();
        });
        return met;
    }
    [[nodiscard]] bool waitForExit()
    {
        return waitUntil([this] {
            noteCores();
            return !running();
        });
    }

private:
    QProcess _process;
    qint64 _pid = 0;
    QByteArray _output;
    QSet<qint64> _cores;
};

// The program's test-control socket (test builds only): one JSON line per
// command, one back.
class ControlClient
{
public:
    ControlClient(QString path, std::function<bool()> running)
        : _path(std::move(path))
        , _running(std::move(running))
    {
    }

    [[nodiscard]] const QString &path() const { return _path; }

    // The answer, or none when the program ended first.
    std::optional<nlohmann::json> command(const nlohmann::json &request)
    {
        if (!send(request))
            return std::nullopt;
        return answer();
    }

    // A command whose answer comes later (an action that waits for the
    // user); the connection takes no other command until `answer()`.
    bool send(const nlohmann::json &request)
    {
        if (!connect())
            return false;
        _socket.write(QByteArray::fromStdString(request.dump()) + '\n');
        return true;
    }
    std::optional<nlohmann::json> answer()
    {
        if (!waitUntil([this] { return _socket.canReadLine() || !_running(); }) || !_socket.canReadLine())
            return std::nullopt;
        return nlohmann::json::parse(_socket.readLine().toStdString());
    }

    // The value of a successful command; the error text goes to `error`.
    nlohmann::json value(const nlohmann::json &request, QString *error = nullptr)
    {
        const std::optional<nlohmann::json> answer = command(request);
        QString why;
        if (!answer)
            why = QStringLiteral("no answer");
        else if (!answer->value("ok", false))
            why = QString::fromStdString(answer->value("error", std::string()));
        if (error)
            *error = why;
        return why.isEmpty() ? answer->value("value", nlohmann::json()) : nlohmann::json();
    }

    nlohmann::json read(const char *cell) { return value({{"command", "read"}, {"cell", cell}}); }

    // Calls an action; its error text ("" on success).
    QString call(const char *action, nlohmann::json arguments, nlohmann::json *result = nullptr)
    {
        QString error;
        nlohmann::json answer =
            value({{"command", "call"}, {"action", action}, {"arguments", std::move(arguments)}}, &error);
        if (result)
            *result = std::move(answer);
        return error;
    }

    [[nodiscard]] QStringList trace()
    {
        QStringList steps;
        for (const nlohmann::json &step : value({{"command", "trace"}}))
            steps.append(QString::fromStdString(step.get<std::string>()));
        return steps;
    }

    // Where the widget of that object name (or, with `byLabel`, of that
    // accessible name: a button's label) is on the screen, when shown.
    std::optional<QRect> shownRect(const QString &name, bool byLabel = false)
    {
        QString error;
        const nlohmann::json answer =
            value({{"command", "geometry"}, {byLabel ? "label" : "name", name.toStdString()}}, &error);
        if (!error.isEmpty() || !answer.value("visible", false))
            return std::nullopt;
        return QRect(answer.value("x", 0), answer.value("y", 0), answer.value("width", 0), answer.value("height", 0));
    }

    // Where the widget is once it stands still (the window manager may still
    // be placing the window): two readings alike.
    std::optional<QRect> settledRect(const QString &name, bool byLabel = false)
    {
        std::optional<QRect> last;
        std::optional<QRect> now;
        waitUntil([&] {
            last = now;
            now = shownRect(name, byLabel);
            return (now && last == now) || !_running();
        });
        return now && last == now ? now : std::nullopt;
    }

private:
    bool connect()
    {
        if (_socket.state() == QLocalSocket::ConnectedState)
            return true;
        return waitUntil([this] {
            if (!_running())
                return true;
            _socket.connectToServer(_path);
            return _socket.waitForConnected(100);
        }) && _socket.state() == QLocalSocket::ConnectedState;
    }

    QString _path;
    std::function<bool()> _running;
    QLocalSocket _socket;
};

// The share of the pixels of `region` that differ between two pictures of
// the screen.
inline double changedShare(const QImage &before, const QImage &after, const QRect &region)
{
    const QRect area = region.intersected(before.rect()).intersected(after.rect());
    if (area.isEmpty())
        return 0;
    qint64 changed = 0;
    // Pictures of the screen share one 32-bit format: compared a line at a
    // time, as a step polls them while it waits.
    if (before.format() == after.format() && before.depth() == 32) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto *a = reinterpret_cast<const quint32 *>(before.constScanLine(y));
            const auto *b = reinterpret_cast<const quint32 *>(after.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                changed += a[x] != b[x] ? 1 : 0;
        }
        return double(changed) / double(qint64(area.width()) * area.height());
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y))
                ++changed;
        }
    }
    return double(changed) / double(qint64(area.width()) * area.height());
}

// The box around the pixels of `region` (the whole picture when null) that
// differ between two pictures of the same size; empty when they are the
// same. A wait polls it: the region is compared in place, never copied out.
inline QRect changedBox(const QImage &before, const QImage &after, const QRect &region = QRect())
{
    if (before.size() != after.size() || before.format() != after.format())
        return before.rect().united(after.rect());
    const QRect area = region.isNull() ? before.rect() : region.intersected(before.rect());
    const int depth = before.depth() / 8;
    const std::size_t span = std::size_t(area.width()) * std::size_t(depth);
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *a = before.constScanLine(y) + qsizetype(area.left()) * depth;
        const uchar *b = after.constScanLine(y) + qsizetype(area.left()) * depth;
        if (std::memcmp(a, b, span) == 0)
            continue;
        int left = 0;
        int right = area.width() - 1;
        while (left < right && std::memcmp(a + left * depth, b + left * depth, size_t(depth)) == 0)
            ++left;
        while (right > left && std::memcmp(a + right * depth, b + right * depth, size_t(depth)) == 0)
            --right;
        box = box.united(QRect(area.left() + left, y, right - left + 1, 1));
    }
    return box;
}

// Whether a changed box is all that a blinking text caret changes: a line
// at most a few pixels wide and a text line high.
inline bool caretSized(const QRect &box)
{
    return box.isEmpty() || (box.width() <= 3 && box.height() <= 48);
}

// Whether all that differs is a text caret blinking.
inline bool onlyCaretDiffers(const QImage &before, const QImage &after)
{
    return caretSized(changedBox(before, after));
}

// The number of colours in `region`: a blank or one-colour screen has one.
inline int coloursIn(const QImage &image, const QRect &region)
{
    QSet<QRgb> colours;
    const QRect area = region.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

// Makes the folders of a private home and gives the environment of a run
// in it on the test's desktop (DISPLAY is added by the desktop): XDG folders
// and the temporary folder inside it (a killed run leaves its own temporary
// folder there, and it goes with the home), no session bus, English texts,
// Qt's plain theme, no proxies of the host. False when a folder cannot be
// made.
inline bool prepareDesktopHome(const QString &home, QProcessEnvironment &env)
{
    for (const char *dir : {"/.local/share/Larkmoor", "/.config", "/.cache", "/runtime", "/tmp"}) {
        if (!QDir().mkpath(home + QLatin1String(dir)))
            return false;
    }
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    // A session bus that does not exist: the tray icon goes to the X tray,
    // and nothing reaches the user's keyring or desktop.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home + QStringLiteral("/no-session-bus"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (const char *name : {"LANGUAGE", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME",
                             "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "WAYLAND_DISPLAY", "DISPLAY",
                             "LARKMOOR_TEST_CONTROL", "LARKMOOR_TENLOW_LIBRARY", "http_proxy", "https_proxy",
                             "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return true;
}

// `environment` with a test-control socket of its own in HOME: each run has
// another, as a second copy opens its socket before it learns that it is
// the second.
inline QProcessEnvironment withControlSocket(QProcessEnvironment environment)
{
    static int runs = 0;
    environment.insert(QStringLiteral("LARKMOOR_TEST_CONTROL"),
                       environment.value(QStringLiteral("HOME")) + QStringLiteral("/control-%1").arg(++runs));
    return environment;
}

// A run of the program with its control socket.
class ControlledProgram : public Program
{
public:
    ControlledProgram(const QString &program, const QProcessEnvironment &environment, const QStringList &arguments = {})
        : ControlledProgram(program, withControlSocket(environment), arguments, 0)
    {
    }

    ControlClient control;

private:
    ControlledProgram(const QString &program, const QProcessEnvironment &environment, const QStringList &arguments, int)
        : Program(program, environment, arguments)
        , control(environment.value(QStringLiteral("LARKMOOR_TEST_CONTROL")), [this] { return running(); })
    {
    }
};

} // namespace e2e
