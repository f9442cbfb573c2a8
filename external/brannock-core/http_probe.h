#pragma once

// A timed HTTP GET through the core's own outbounds: what delay tests,
// health checks, outbound-IP lookups and service checks measure.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QTcpSocket;
class QTimer;

namespace brannock {

class Core;

struct ProbeResult
{
    int status = 0;          // the HTTP status; 0 when none came
    qint64 elapsedMs = 0;    // from the start until the status line arrived
    QByteArray body;         // when asked for, up to a limit
    QString error;           // empty on an answer, whatever its status
    bool timedOut = false;
    QStringList chains;      // the route taken
};

class HttpProbe : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const ProbeResult &result)>;
    static constexpr qsizetype maxBody = 1024 * 1024;

    // An empty `proxyName` lets the mode and rules choose, as for a
    // connection to the URL's host. `done` runs once, later, on the event
    // loop, and not at all once `context` is gone.
    static void get(Core &core, const QString &proxyName, const QUrl &url, int timeoutMs, bool wantBody,
                    QObject *context, Done done);

private:
    HttpProbe(Core &core, QUrl url, int timeoutMs, bool wantBody, QObject *context, Done done);
    void start(const QString &proxyName);
    void dialRoute(const QString &target, const QString &balanceKey);
    void readable();
    void finish(const QString &error = {});
    [[nodiscard]] bool bodyComplete(bool closed);

    Core &_core;
    QUrl _url;
    int _timeoutMs;
    bool _wantBody;
    QPointer<QObject> _context;
    Done _done;
    ProbeResult _result;
    QTcpSocket *_socket = nullptr;
    QTimer *_timer = nullptr;
    qint64 _startedAt = 0;
    QByteArray _buffer;
    bool _headDone = false;
    bool _chunked = false;
    qint64 _contentLength = -1;
    bool _finished = false;
};

} // namespace brannock
