#pragma once

// What the end-to-end tests talk to: a small HTTP origin on 127.0.0.1, the
// Debian tools started on free ports (microsocks, tinyproxy, curl), and the
// age tools.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace brannocktest {

[[nodiscard]] quint16 freePort();
// True once something accepts connections on the port.
[[nodiscard]] bool waitListening(quint16 port, int limitMs = 10000);
// The full path of a tool, or the empty text (the test then fails clearly).
[[nodiscard]] QString tool(const QString &name);

// Answers GET requests by path. "/hold" sends half its body and keeps the
// rest until `release`.
class HttpOrigin : public QObject
{
    Q_OBJECT
public:
    HttpOrigin();
    ~HttpOrigin() override;

    [[nodiscard]] quint16 port() const;
    void serve(const QByteArray &path, const QByteArray &body, int status = 200,
               const QList<QPair<QByteArray, QByteArray>> &headers = {});
    void release();
    [[nodiscard]] int hits(const QByteArray &path) const { return _hits.value(path); }
    [[nodiscard]] const QList<QByteArray> &requests() const { return _requests; }

    static constexpr int holdSize = 200000;

private:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    void answer(QTcpSocket *socket);

    QTcpServer *_server;
    QMap<QByteArray, Answer> _answers;
    QMap<QByteArray, int> _hits;
    QList<QByteArray> _requests; // the request heads, as received
    QList<QTcpSocket *> _held;
};

// A background tool process; its output is kept.
class ToolProcess
{
public:
    ToolProcess(const QString &program, const QStringList &arguments);
    ~ToolProcess();
    [[nodiscard]] bool started() const { return _started; }
    [[nodiscard]] QByteArray output();

private:
    std::unique_ptr<QProcess> _process;
    bool _started = false;
};

struct CurlResult
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs curl while the event loop keeps the in-process servers answering.
CurlResult curl(const QStringList &arguments, int limitMs = 30000);

// Starts curl and leaves it running (for connections that stay open).
std::unique_ptr<QProcess> startCurl(const QStringList &arguments);

// Runs a short tool to its end; gives its standard output, or nothing.
QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr);

} // namespace brannocktest
