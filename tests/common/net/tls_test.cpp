#include "app/common/net/dav_client.h"
#include "app/common/net/network_errors.h"
#include "app/common/net/request.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/log_capture.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SelfSigned
{
    QSslCertificate certificate;
    QSslKey key;
};

// A certificate for 127.0.0.1 that no authority signed, made for this run.
std::optional<SelfSigned> makeSelfSigned(const QString &dir, QString &why)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    // A missing command is reported through `why` rather than as a test failure; `SetUp` turns the
    // text into the reason for a skip.
    if (openssl.isEmpty()) {
        why = QStringLiteral("the openssl command is not installed");
        return std::nullopt;
    }
    const QString keyPath = dir + QStringLiteral("/key.pem");
    const QString certificatePath = dir + QStringLiteral("/certificate.pem");
    QProcess process;
    // `-x509` makes a self-signed certificate instead of a signing request, and `-nodes` leaves
    // the key without a passphrase, so that it can be read back below without one. The
    // subjectAltName entry makes the certificate match the address the tests connect to, which
    // leaves the missing authority as the reason to refuse it.
    process.start(openssl,
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // The wait also returns false when the command could not be started or is still running after
    // 120,000 ms, two minutes; the exit code counts only once it has finished.
    if (!process.waitForFinished(120'000) || process.exitCode() != 0) {
        why = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return std::nullopt;
    }
    QFile keyFile(keyPath);
    QFile certificateFile(certificatePath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("openssl wrote no certificate");
        return std::nullopt;
    }
    // The file doesn't tell `QSslKey` which algorithm to expect, so `QSsl::Ec` must agree with
    // `-newkey ec` above.
    return SelfSigned{QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Ec)};
}

// A certificate made for each test; skipped where none can be made.
class SelfSignedServer : public ::testing::Test
{
protected:
    // A skip or a failed assertion here keeps the test body from running, which is why the bodies
    // use `selfSigned->` without checking it first.
    void SetUp() override
    {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "this Qt has no TLS backend";
        ASSERT_TRUE(dir.isValid());
        QString why;
        selfSigned = makeSelfSigned(dir.path(), why);
        if (!selfSigned)
            GTEST_SKIP() << why.toStdString();
    }

    QTemporaryDir dir;
    std::optional<SelfSigned> selfSigned;
};

// Runs the same request against one server with the check on and then off: first it fails as a bad
// certificate, then it gets the page. Both passes must log the untrusted certificate.
TEST_F(SelfSignedServer, IsAcceptedOnlyWhileCertificateChecksAreOff)
{

    TestHttpServer server([](const ReceivedRequest &) { return TestReply{200, {}, "secure page"}; });
    ASSERT_TRUE(server.startTls(selfSigned->certificate, selfSigned->key));
    // The override reads this variable by reference whenever it is called, so the loop switches
    // the setting without installing again.
    bool checkCertificate = true;
    BrannockHttpOverrides::install([&checkCertificate] {
        HttpState state;
        state.checkCertificate = checkCertificate;
        return state;
    });
    // The issuer is the certificate's own name because it signed itself. Only the last word of the
    // line differs between the passes, "true" or "false".
    const QString untrusted =
        QStringLiteral("[APP] untrusted certificate for 127.0.0.1:%1 issued by 127.0.0.1, check: ")
            .arg(server.serverPort());

    for (const bool check : {true, false}) {
        checkCertificate = check;
        // One capture per pass: the second pass expects exactly one line, and the line of the
        // first would spoil that count.
        LogCapture log;
        Request service;
        const auto outcome = runTask(service.getFileResponseForUrl(server.url(QStringLiteral("/sub"))));
        ASSERT_FALSE(log.lines().isEmpty()) << check;
        EXPECT_EQ(log.lines().first(), untrusted + (check ? QStringLiteral("true") : QStringLiteral("false")));
        if (check) {
            EXPECT_EQ(outcome.httpFailure().kind(), HttpFailureKind::badCertificate);
            EXPECT_EQ(networkErrorMessage(outcome.error),
                      QStringLiteral("Secure connection failed. The server's certificate may be invalid, or the "
                                     "connection is being intercepted"));
            continue;
        }
        ASSERT_TRUE(outcome.value) << compactError(outcome.error).toStdString();
        EXPECT_EQ(outcome.value->body, "secure page");
        EXPECT_EQ(log.lines().size(), 1);
    }
    BrannockHttpOverrides::uninstall();
}

TEST_F(SelfSignedServer, IsRejectedWithoutAnOverride)
{
    // No handler is needed, since the client is expected to give up during the handshake, before
    // it sends a request.
    TestHttpServer server;
    ASSERT_TRUE(server.startTls(selfSigned->certificate, selfSigned->key));
    LogCapture log;
    Request service;
    const auto outcome = runTask(service.getFileResponseForUrl(server.url(QStringLiteral("/sub"))));
    EXPECT_EQ(outcome.httpFailure().kind(), HttpFailureKind::badCertificate);
}

// The override with certificate checks switched off in the settings.
void switchCertificateChecksOff()
{
    // The callback captures nothing, so it can outlive this function. It stays installed until the
    // caller uninstalls it.
    BrannockHttpOverrides::install([] {
        HttpState state;
        state.checkCertificate = false;
        return state;
    });
}

// Makes the test's certificate a trusted authority while it lives.
class TrustedCertificate
{
public:
    // Qt applies the default configuration to new connections only, so this object must exist
    // before the client connects.
    explicit TrustedCertificate(const QSslCertificate &certificate)
        : _previous(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = _previous;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(_previous); }
    // A copy would put the old configuration back when it is destroyed, ending the trust while the
    // first object still lives.
    TrustedCertificate(const TrustedCertificate &) = delete;
    TrustedCertificate &operator=(const TrustedCertificate &) = delete;

private:
    QSslConfiguration _previous;
};

// Certificate checks switched off reach only the downloads of profiles,
// providers and scripts: WebDAV and the update check always verify.
TEST_F(SelfSignedServer, WebDavAndTheUpdateCheckVerifyWhileChecksAreOff)
{
    // The server would accept whatever reached it, so a client that skipped the check would show
    // up as a success and in `requests()`.
    TestHttpServer server([](const ReceivedRequest &) { return TestReply{201, {}, "{}"}; });
    ASSERT_TRUE(server.startTls(selfSigned->certificate, selfSigned->key));
    switchCertificateChecksOff();
    LogCapture log;

    const DAVTransport transport(QStringLiteral("alice"), QStringLiteral("s3cret"),
                                 QUrl(server.url(QStringLiteral("/dav"))));
    const auto dav = runTask(transport.put(QStringLiteral("/Larkmoor/backup.zip"), "archive"));
    Request service;
    HttpRequest check;
    check.url = QUrl(server.url(QStringLiteral("/latest")));
    const auto release = runTask(service.releaseCheckClient().send(std::move(check)));
    BrannockHttpOverrides::uninstall();

    EXPECT_TRUE(dav.error);
    EXPECT_EQ(release.httpFailure().kind(), HttpFailureKind::badCertificate);
    // The handshake ended before any HTTP was sent, so neither the archive nor the login reached
    // the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SelfSignedServer, AWebDavRedirectDownToHttpIsNotFollowed)
{
    // Answers 201, so a client that followed the redirect would report success instead of the
    // expected error.
    TestHttpServer plain([](const ReceivedRequest &) { return TestReply{201}; });
    ASSERT_TRUE(plain.start());
    // A 307 asks for the same method and body again, so following it would send the archive over
    // plain HTTP. The handler refers to `plain`, which is declared first and so outlives this
    // server.
    TestHttpServer secure([&plain](const ReceivedRequest &) {
        return TestReply{307, {{"Location", plain.url(QStringLiteral("/dav/Larkmoor/backup.zip")).toUtf8()}}};
    });
    ASSERT_TRUE(secure.startTls(selfSigned->certificate, selfSigned->key));
    // WebDAV never skips certificate checks: the server must be trusted.
    const TrustedCertificate trusted(selfSigned->certificate);
    switchCertificateChecksOff();
    LogCapture log;

    const DAVTransport transport(QStringLiteral("alice"), QStringLiteral("s3cret"),
                                 QUrl(secure.url(QStringLiteral("/dav"))));
    const auto outcome = runTask(transport.put(QStringLiteral("/Larkmoor/backup.zip"), "archive"));
    // Uninstalled before the assertion below, which leaves the test at once when it fails.
    BrannockHttpOverrides::uninstall();

    ASSERT_TRUE(outcome.error);
    // The outcome carries an exception pointer; rethrowing it is the way to reach its type and
    // text. The text shows that the redirect reply itself is reported as the failure.
    try {
        std::rethrow_exception(outcome.error);
    } catch (const DAVException &e) {
        EXPECT_EQ(e.toString(), QStringLiteral("WebDAV PUT /Larkmoor/backup.zip failed: 307 Temporary Redirect"));
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    // One request proves that the trusted handshake succeeded, so the error comes from the
    // redirect and not from the certificate.
    EXPECT_EQ(secure.requests().size(), 1);
    EXPECT_TRUE(plain.requests().isEmpty());
}

} // namespace
