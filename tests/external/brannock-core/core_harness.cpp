/*
 * Drives the core process from the test's own thread. The constructor opens a local socket server,
 * then starts the core with the socket path as its argument. Bytes that arrive are cut into frames
 * and sorted into answers, kept by id, and events, kept in order. None of this moves unless the Qt
 * event loop runs, so each wait goes through pumpUntil. Tests connect first, then call init, then
 * setup.
 */
#include "tests/external/brannock-core/core_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>

namespace brannocktest {

// Tests the condition before the clock, so a condition that already holds succeeds at once,
// without touching the event loop.
bool pumpUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        // Socket and process signals are delivered here, so the state `done` looks at changes
        // between two checks. The short sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

CoreHarness::CoreHarness()
    : CoreHarness(Options{})
{
}

CoreHarness::CoreHarness(const Options &options)
    : _dir(QDir::tempPath() + QStringLiteral("/bkt-XXXXXX"))
{
    // The home folder has to exist before initClash names it.
    QDir().mkpath(home());
    const QString socketPath = _dir.filePath(QStringLiteral("core.sock"));
    if (options.listen) {
        // The server listens before the process starts, so the core finds the socket on its first
        // attempt.
        _server.listen(socketPath);
        QObject::connect(&_server, &QLocalServer::newConnection, &_server, [this] {
            QLocalSocket *socket = _server.nextPendingConnection();
            // One connection is served at a time; a further one is dropped so that frames from two
            // peers cannot mix in _buffer.
            if (_socket) {
                socket->abort();
                return;
            }
            _socket = socket;
            QObject::connect(_socket, &QLocalSocket::readyRead, _socket, [this] { readFrames(); });
        });
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Proxy settings of the machine running the tests would otherwise be inherited by the core and
    // could redirect its requests.
    for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("TMPDIR"), _dir.filePath(QStringLiteral("tmp")));
    QDir().mkpath(_dir.filePath(QStringLiteral("tmp")));
    // Applied last, so a test can override anything set above, TMPDIR included.
    for (auto it = options.env.constBegin(); it != options.env.constEnd(); ++it)
        env.insert(it.key(), it.value());
    _process.setProcessEnvironment(env);
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&_process, &QProcess::readyReadStandardError, &_server, [this] {
        const QByteArray chunk = _process.readAllStandardError();
        if (!chunk.isEmpty()) {
            // The text is kept twice: joined for searching, and in pieces as it was read, for
            // tests that care about how it was written out.
            _stderr += chunk;
            _stderrChunks << chunk;
        }
    });
    _process.start(QStringLiteral(BRANNOCK_CORE_PATH), {socketPath});
    _process.waitForStarted(10000);
}

CoreHarness::~CoreHarness()
{
    // Asks with SIGTERM first, which lets the core shut down by itself, and kills it after five
    // seconds so that no process outlives the test.
    if (_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(_process.processId()), SIGTERM);
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
}

QString CoreHarness::home() const
{
    return _dir.filePath(QStringLiteral("home"));
}

bool CoreHarness::waitConnected(int limitMs)
{
    return pumpUntil([this] { return _socket != nullptr; }, limitMs);
}

// Takes complete frames off the front of _buffer and leaves a partial one for the next readyRead.
// For `{}` the wire carries 00 00 00 02 and two bytes: with five bytes buffered it waits, with six
// it parses.
void CoreHarness::readFrames()
{
    _buffer += _socket->readAll();
    while (_buffer.size() >= 4) {
        const quint32 size = qFromBigEndian<quint32>(_buffer.constData());
        if (quint32(_buffer.size()) < 4 + size)
            return;
        const QByteArray frame = _buffer.mid(4, size);
        _buffer.remove(0, 4 + size);
        // The last argument turns exceptions off; broken JSON yields a discarded value, which the
        // object check below reports as a failure.
        Json message = Json::parse(frame.constData(), frame.constData() + frame.size(), nullptr, false);
        if (!message.is_object()) {
            ADD_FAILURE() << "the core sent a frame that is not a JSON object: " << frame.toStdString();
            continue;
        }
        if (message.contains("method")) {
            EXPECT_EQ(message["method"], "message");
            EXPECT_FALSE(message.contains("id") && !message["id"].is_null()) << "events carry no id";
            const Json &arguments = message["arguments"];
            // Arguments may be one event or an array of them; a single one is wrapped so that both
            // take the same loop.
            for (const Json &event : arguments.is_array() ? arguments : Json::array({arguments}))
                _events.push_back(event);
        } else if (message.contains("id") && message["id"].is_string()) {
            _answers[message["id"].get<std::string>()] = message;
        } else {
            ADD_FAILURE() << "an answer without an id: " << frame.toStdString();
        }
    }
}

// Sends the length as four big-endian bytes, then the message. Without a connection the message is
// dropped, and a call then runs into its limit.
void CoreHarness::sendRaw(const QByteArray &message)
{
    if (!_socket)
        return;
    char header[4];
    qToBigEndian(quint32(message.size()), header);
    _socket->write(header, 4);
    _socket->write(message);
    _socket->flush();
}

Json CoreHarness::call(const std::string &method, const Json &arguments, int limitMs)
{
    // Ids count up within one harness, so a late answer to a call that timed out cannot be taken
    // for the answer to a later one.
    const std::string id = std::to_string(_nextId++);
    Json request = Json::object();
    request["id"] = id;
    request["method"] = method;
    request["arguments"] = arguments;
    sendRaw(QByteArray::fromStdString(request.dump()));
    if (!pumpUntil([&] { return _answers.count(id) != 0; }, limitMs))
        return nullptr;
    Json answer = _answers[id];
    // Taken out once read, so _answers holds just the answers nobody has collected yet.
    _answers.erase(id);
    return answer;
}

Json CoreHarness::result(const std::string &method, const Json &arguments, int limitMs)
{
    const Json answer = call(method, arguments, limitMs);
    if (answer.is_null()) {
        ADD_FAILURE() << method << ": no answer";
        return nullptr;
    }
    // Does not stop on an error answer: the failure is recorded with the whole answer, and the
    // caller gets null if there is no result.
    EXPECT_TRUE(answer["error"].is_null()) << method << ": " << answer.dump();
    return answer.value("result", Json());
}

// Searches events already received as well as new ones. Passing an earlier eventCount() as `from`
// leaves the older ones out.
Json CoreHarness::waitEvent(const std::string &type, const std::function<bool(const Json &)> &match, int limitMs,
                            size_t from)
{
    Json found;
    // Lives outside the lambda, so each poll continues where the last one ended and looks at an
    // event once.
    size_t checked = from;
    pumpUntil(
        [&] {
            for (; checked < _events.size(); ++checked) {
                const Json &e = _events[checked];
                if (e.value("type", "") == type && (!match || match(e.value("data", Json())))) {
                    found = e.value("data", Json());
                    return true;
                }
            }
            return false;
        },
        limitMs);
    return found;
}

std::vector<Json> CoreHarness::events(const std::string &type) const
{
    std::vector<Json> out;
    for (const Json &e : _events) {
        if (e.value("type", "") == type)
            out.push_back(e.value("data", Json()));
    }
    return out;
}

void CoreHarness::init()
{
    EXPECT_EQ(result("initClash", {{"home-dir", home().toStdString()}, {"version", 14}}), true);
}

// Returns the core's message, empty on success. An answer that is not a string gives a marker
// text, so it cannot pass for success.
QString CoreHarness::setup(const QString &yaml, const Json &selected, const QString &testUrl)
{
    QFile file(QDir(home()).filePath(QStringLiteral("config.yaml")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write config.yaml";
    file.write(yaml.toUtf8());
    file.close();
    const Json answer = result("setupConfig", {{"selected-map", selected},
                                               {"test-url", testUrl.toStdString()},
                                               {"skip-cert-verify", false}});
    return answer.is_string() ? QString::fromStdString(answer.get<std::string>()) : QStringLiteral("<not text>");
}

// Drops the connection and closes the server as well, so the core cannot connect again. _socket is
// cleared, so isConnected() turns false and sendRaw does nothing.
void CoreHarness::closeConnection()
{
    if (_socket) {
        _socket->abort();
        _socket->deleteLater();
        _socket = nullptr;
    }
    _server.close();
}

void CoreHarness::terminate()
{
    ::kill(pid_t(_process.processId()), SIGTERM);
}

// Pumps the event loop while waiting, so what the core writes to standard error during shutdown is
// still collected.
bool CoreHarness::waitExit(int limitMs)
{
    return pumpUntil([this] { return _process.state() == QProcess::NotRunning; }, limitMs);
}

} // namespace brannocktest
