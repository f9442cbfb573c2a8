#pragma once

// Runs BrannockCore as a real child process against a socket server of the
// test's own (its own framing: a 4-byte big-endian length, then JSON), and
// collects its answers, events and standard error.

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QLocalSocket;

namespace brannocktest {

using Json = nlohmann::ordered_json;

// Runs the event loop until `done` holds or the limit passes; the limit only
// keeps a broken test from hanging.
bool pumpUntil(const std::function<bool()> &done, int limitMs = 20000);

class CoreHarness
{
public:
    struct Options
    {
        QMap<QString, QString> env;
        bool listen = true; // false: no socket server (the core cannot connect)
    };

    CoreHarness();
    explicit CoreHarness(const Options &options);
    ~CoreHarness();
    CoreHarness(const CoreHarness &) = delete;
    CoreHarness &operator=(const CoreHarness &) = delete;

    [[nodiscard]] bool waitConnected(int limitMs = 20000);
    [[nodiscard]] bool isConnected() const { return _socket != nullptr; }

    // The whole answer object; null when none came.
    Json call(const std::string &method, const Json &arguments = nullptr, int limitMs = 30000);
    // The result of an answer that must not be an error.
    Json result(const std::string &method, const Json &arguments = nullptr, int limitMs = 30000);
    void sendRaw(const QByteArray &message);

    // The data of the first event of that type (after `from`) that `match`
    // accepts; null when none came.
    Json waitEvent(const std::string &type, const std::function<bool(const Json &data)> &match = {},
                   int limitMs = 20000, size_t from = 0);
    [[nodiscard]] std::vector<Json> events(const std::string &type) const;
    [[nodiscard]] size_t eventCount() const { return _events.size(); }

    // initClash with the private home folder.
    void init();
    // Writes config.yaml into the home folder and sends setupConfig.
    QString setup(const QString &yaml, const Json &selected = Json::object(),
                  const QString &testUrl = QStringLiteral("http://127.0.0.1:9/"));

    void closeConnection();
    void terminate();
    void kill() { _process.kill(); _process.waitForFinished(5000); }
    [[nodiscard]] bool waitExit(int limitMs = 20000);
    [[nodiscard]] int exitCode() const { return _process.exitCode(); }
    [[nodiscard]] QProcess::ExitStatus exitStatus() const { return _process.exitStatus(); }

    [[nodiscard]] QString home() const;
    [[nodiscard]] QString folder() const { return _dir.path(); }
    [[nodiscard]] const QByteArray &standardError() const { return _stderr; }
    [[nodiscard]] const QList<QByteArray> &standardErrorChunks() const { return _stderrChunks; }

private:
    void readFrames();

    QTemporaryDir _dir;
    QLocalServer _server;
    QLocalSocket *_socket = nullptr;
    QProcess _process;
    QByteArray _buffer;
    QByteArray _stderr;
    QList<QByteArray> _stderrChunks;
    int _nextId = 1;
    std::map<std::string, Json> _answers;
    std::vector<Json> _events; // {"type", "data"}
};

} // namespace brannocktest
