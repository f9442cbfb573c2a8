/*
 * Brings a request to a standstill while connecting, sending or receiving, and checks that the
 * failure names that phase. SilentServer accepts connections and then does nothing, which stalls a
 * TLS handshake or a large upload. The second server starts an answer and stops, which stalls the
 * receiving. Every case runs through the same client with equal limits, so only the phase can
 * decide the kind and the message.
 */
#include "app/common/net/http_client.h"
#include "app/common/net/http_overrides.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"

#include <QNetworkAccessManager>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// Takes connections and never reads from them or answers: the kernel's
// buffers fill and then the client can send no more.
class SilentServer : public QTcpServer
{
public:
    ~SilentServer() override
    {
        // The descriptors were taken over raw and no socket object owns them, so they must be
        // closed here.
        for (const qintptr fd : _held)
            ::close(int(fd));
    }

protected:
    void incomingConnection(qintptr descriptor) override { _held.append(descriptor); }

private:
    QList<qintptr> _held;
};

struct PhaseCase
{
    const char *name;
    QByteArray method;
    // An empty scheme picks the server that stalls in its answer; any other is put into an address
    // of the silent server.
    QString scheme;
    qsizetype bodyBytes;
    HttpFailureKind expected;
    const char *message;
};

TEST(HttpPhaseLimits, AStalledPhaseFailsWithItsKind)
{
    const std::unique_ptr<QNetworkAccessManager> manager(BrannockHttpOverrides::createNetworkAccessManager(nullptr));
    const HttpClient client(manager.get());
    const std::chrono::milliseconds limit(300);

    SilentServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TestHttpServer stalling([](const ReceivedRequest &) {
        TestReply reply{200, {}, "the first bytes"};
        // The status and some of the body get through, so connecting and sending are over and only
        // the receiving is left to time out.
        reply.stall = true;
        return reply;
    });
    ASSERT_TRUE(stalling.start());

    // 64 << 20 is 67108864 bytes, or 64 MiB. Over plain http the connection itself succeeds, so
    // this upload gets past connecting and stalls in sending.
    const PhaseCase cases[] = {
        // The TLS handshake is part of connecting, and it never completes.
        {"connect", "GET", QStringLiteral("https"), 0, HttpFailureKind::connectionTimeout,
         "No progress for 300 ms while connecting"},
        // Far more than the loopback buffers take.
        {"send", "PUT", QStringLiteral("http"), qsizetype(64) << 20, HttpFailureKind::sendTimeout,
         "No progress for 300 ms while sending"},
        {"receive", "GET", QString(), 0, HttpFailureKind::receiveTimeout, "No progress for 300 ms while receiving"},
    };
    for (const PhaseCase &c : cases) {
        // Without TLS support the https request would fail for another reason than the time limit,
        // so the case is skipped.
        if (c.scheme == QLatin1String("https") && !QSslSocket::supportsSsl())
            continue;
        HttpRequest request;
        request.method = c.method;
        request.url = c.scheme.isEmpty()
            ? QUrl(stalling.url(QStringLiteral("/slow")))
            : QUrl(QStringLiteral("%1://127.0.0.1:%2/x").arg(c.scheme).arg(silent.serverPort()));
        request.body = QByteArray(c.bodyBytes, 'b');
        request.phaseLimits = HttpPhaseLimits{limit, limit, limit};
        const auto outcome = runTask(client.send(std::move(request)));
        ASSERT_FALSE(outcome.value) << c.name;
        const HttpException failure = outcome.httpFailure();
        EXPECT_EQ(failure.kind(), c.expected) << c.name;
        EXPECT_EQ(failure.message(), QString::fromUtf8(c.message)) << c.name;
        // The timeout of the transport stays attached below the kind of the phase, and it is the
        // same in all three cases. It is asserted first because the next line dereferences it.
        ASSERT_TRUE(failure.error()) << c.name;
        EXPECT_EQ(failure.error()->kind, TransportError::Kind::timeout) << c.name;
    }
}

} // namespace
