#pragma once

#include "app/common/net/http_client.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QHash>
#include <QPointer>
#include <QTcpServer>

#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 for the tests: one request per
// connection, answered by a handler; optionally over TLS.
struct ReceivedRequest
{
    QByteArray method;
    QByteArray target; // as sent: a path, or an absolute URL when sent to a proxy
    HttpHeaderList headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    [[nodiscard]] bool hasHeader(QByteArrayView name) const;
};

struct TestReply
{
    int status = 200;
    HttpHeaderList headers;
    QByteArray body;
    // Sends the headers and the body, announcing more, then holds the
    // connection open until the client leaves.
    bool stall = false;
    // Sends nothing: the request waits, connection open, until the test
    // answers it with `answerHeld`.
    bool hold = false;
};

class TestHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    using Handler = std::function<TestReply(const ReceivedRequest &)>;

    explicit TestHttpServer(Handler handler = {});

    [[nodiscard]] bool start();
    [[nodiscard]] bool startTls(const QSslCertificate &certificate, const QSslKey &key);
    void setHandler(Handler handler) { _handler = std::move(handler); }

    // "http://127.0.0.1:<port>" + path (https when serving TLS).
    [[nodiscard]] QString url(const QString &path) const;
    // The address of a port on which nothing listens any more.
    [[nodiscard]] static QString closedUrl(const QString &path);
    [[nodiscard]] const QList<ReceivedRequest> &requests() const { return _requests; }
    [[nodiscard]] int openConnections() const { return _open; }
    // Answers the held request at `index` of `requests()`; false when it was
    // not held or its client has gone.
    bool answerHeld(qsizetype index, const TestReply &reply);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QTcpSocket *socket);

    Handler _handler;
    QSslCertificate _certificate;
    QSslKey _key;
    bool _tls = false;
    QList<ReceivedRequest> _requests;
    int _open = 0;
    QHash<qsizetype, QPointer<QTcpSocket>> _held;
};
