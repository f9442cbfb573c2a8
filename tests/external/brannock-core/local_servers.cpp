/*
 * Gives the end-to-end tests a local HTTP origin and helpers that start, wait for and stop outside
 * programs. HttpOrigin answers from the caller's event loop, so a request to it gets nowhere while
 * that thread blocks; curl therefore waits through pumpUntil. A request flows from the listening
 * socket into answer, which looks the path up among the entries stored by serve, so serve has to
 * come before the request. A "/hold" download stays open until release sends its second half.
 */
#include "tests/external/brannock-core/local_servers.h"
#include "tests/support/reserved_port.h"

#include "tests/external/brannock-core/core_harness.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>

namespace brannocktest {

quint16 freePort()
{
    return testenv::reservedPort();
}

bool waitListening(quint16 port, int limitMs)
{
    // Each attempt makes a real connection and drops it at once, so the server under test sees at
    // least one client that sends nothing.
    return pumpUntil(
        [port] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        },
        limitMs);
}

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

HttpOrigin::HttpOrigin()
    : _server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port; port() reads back the one it chose.
    _server->listen(QHostAddress::LocalHost, 0);
    connect(_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is drained until it
        // gives null.
        while (QTcpSocket *socket = _server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    serve("/hold", QByteArray(holdSize, 'h'));
}

HttpOrigin::~HttpOrigin() = default;

quint16 HttpOrigin::port() const
{
    return _server->serverPort();
}

void HttpOrigin::serve(const QByteArray &path, const QByteArray &body, int status,
                       const QList<QPair<QByteArray, QByteArray>> &headers)
{
    _answers.insert(path, {status, body, headers});
}

void HttpOrigin::answer(QTcpSocket *socket)
{
    // A request head may arrive in pieces. The part read so far waits in a property of the socket
    // until the blank line completes it.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("head", QByteArray());
    _requests << head.left(end);
    const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
    // The query is cut off, so "/a?x=1" is answered and counted as "/a". Unknown paths are counted
    // too and get a 404.
    const QByteArray path = line.value(1).split('?').first();
    _hits[path] += 1;
    const auto it = _answers.constFind(path);
    const Answer a = it == _answers.constEnd() ? Answer{404, "not found", {}} : *it;
    // The length always covers the whole body. For "/hold" it promises 200000 bytes while 100000
    // are sent, which keeps the client waiting for the rest.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Length: "
                          + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : a.headers)
        response += name + ": " + value + "\r\n";
    response += "\r\n";
    if (path == "/hold") {
        socket->write(response + a.body.left(a.body.size() / 2));
        _held << socket;
        return;
    }
    socket->write(response + a.body);
    // Closes only after the queued bytes are written, so the body is not cut short.
    socket->disconnectFromHost();
}

void HttpOrigin::release()
{
    for (QTcpSocket *s : std::as_const(_held)) {
        // Subtracting the first half, rather than halving again, keeps the total right for an odd
        // holdSize as well.
        s->write(QByteArray(holdSize - holdSize / 2, 'h'));
        s->disconnectFromHost();
    }
    _held.clear();
}

ToolProcess::ToolProcess(const QString &program, const QStringList &arguments)
    : _process(std::make_unique<QProcess>())
{
    _process->setProcessChannelMode(QProcess::MergedChannels);
    _process->start(program, arguments);
    _started = _process->waitForStarted(5000);
}

ToolProcess::~ToolProcess()
{
    // Asks politely first and kills only after three seconds, so that no tool outlives its test.
    if (_process->state() != QProcess::NotRunning) {
        _process->terminate();
        if (!_process->waitForFinished(3000)) {
            _process->kill();
            _process->waitForFinished(3000);
        }
    }
}

QByteArray ToolProcess::output()
{
    QCoreApplication::processEvents();
    _process->waitForReadyRead(50);
    // Gives only what arrived since the previous call; a caller looking for a longer text has to
    // join the pieces.
    return _process->readAll();
}

std::unique_ptr<QProcess> startCurl(const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Proxy settings of the machine would reroute the requests, so curl sees only the proxy named
    // in its arguments.
    for (const char *name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
        env.remove(QString::fromLatin1(name));
    process->setProcessEnvironment(env);
    process->start(tool(QStringLiteral("curl")), QStringList{QStringLiteral("--silent"), QStringLiteral("--show-error"),
                                                            QStringLiteral("--max-time"), QStringLiteral("20")}
                                                    + arguments);
    process->waitForStarted(5000);
    return process;
}

CurlResult curl(const QStringList &arguments, int limitMs)
{
    auto process = startCurl(arguments);
    CurlResult result;
    // On a timeout the result keeps its defaults: exit code -1 and no output.
    if (!pumpUntil([&] { return process->state() == QProcess::NotRunning; }, limitMs)) {
        process->kill();
        process->waitForFinished(3000);
        return result;
    }
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    result.out = process->readAllStandardOutput();
    result.err = process->readAllStandardError();
    return result;
}

QByteArray run(const QString &program, const QStringList &arguments, int *exitCode)
{
    // Blocks without running the event loop, so it does not suit a program that needs an answer
    // from HttpOrigin on this thread.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

} // namespace brannocktest
