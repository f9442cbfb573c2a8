#include "app/common/net/dav_client.h"
#include "app/common/net/network_errors.h"
#include "app/models/dav_props.h"
#include "tests/common/net/network_test_support.h"
#include "tests/support/file_test_support.h"
#include "tests/support/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Uploads and downloads through real WebDAV servers on 127.0.0.1: rclone
// (Basic authorization) and lighttpd with mod_webdav and mod_auth over an
// htdigest file (Digest). Each is skipped when its program is missing.
namespace {

constexpr int kServerWaitMs = 20'000;

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A server process, stopped when this goes away.
class ServerProcess
{
public:
    ~ServerProcess()
    {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.terminate();
        if (!_process.waitForFinished(5'000)) {
            _process.kill();
            _process.waitForFinished(5'000);
        }
    }

    // Starts the program and waits, within a bound, until the port takes
    // connections. Gives what went wrong, or nothing.
    std::optional<QString> start(const QString &program, const QStringList &arguments, quint16 port)
    {
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(program, arguments);
        if (!_process.waitForStarted(kServerWaitMs))
            return QStringLiteral("%1 did not start: %2").arg(program, _process.errorString());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kServerWaitMs) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(200))
                return std::nullopt;
            if (_process.state() == QProcess::NotRunning || _process.waitForFinished(100))
                return QStringLiteral("%1 ended: %2").arg(program, QString::fromLocal8Bit(_process.readAll()));
        }
        return QStringLiteral("%1 did not listen on port %2").arg(program).arg(port);
    }

private:
    QProcess _process;
};

struct DavServerKind
{
    const char *name;
    // Starts the server for user "alice" with `password` below `root`;
    // gives the base address, or sets `skip` or `failure`.
    std::function<QString(ServerProcess &, const QString &root, QString &skip, QString &failure)> start;
};

void PrintTo(const DavServerKind &kind, std::ostream *out)
{
    *out << kind.name;
}

const char *const kDavUser = "alice";
const char *const kDavPassword = "c0rrect horse";

QString startRclone(ServerProcess &process, const QString &root, QString &skip, QString &failure)
{
    const QString rclone = QStandardPaths::findExecutable(QStringLiteral("rclone"));
    if (rclone.isEmpty()) {
        skip = QStringLiteral("rclone is not installed (scripts/install-deps.sh)");
        return {};
    }
    const quint16 port = freeLoopbackPort();
    const QString served = root + QStringLiteral("/served");
    QDir().mkpath(served);
    const auto error =
        process.start(rclone, {QStringLiteral("serve"), QStringLiteral("webdav"), served, QStringLiteral("--addr"),
                               QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--user"),
                               QString::fromUtf8(kDavUser), QStringLiteral("--pass"), QString::fromUtf8(kDavPassword),
                               QStringLiteral("--config"), root + QStringLiteral("/rclone.conf")},
                      port);
    if (error) {
        failure = *error;
        return {};
    }
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

QString startLighttpd(ServerProcess &process, const QString &root, QString &skip, QString &failure)
{
    QString lighttpd = QStandardPaths::findExecutable(QStringLiteral("lighttpd"));
    if (lighttpd.isEmpty())
        lighttpd = QStandardPaths::findExecutable(QStringLiteral("lighttpd"),
                                                  {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (lighttpd.isEmpty()) {
        skip = QStringLiteral("lighttpd is not installed (scripts/install-deps.sh)");
        return {};
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/lighttpd/mod_webdav.so"))) {
        skip = QStringLiteral("lighttpd's mod_webdav is not installed (scripts/install-deps.sh)");
        return {};
    }
    const quint16 port = freeLoopbackPort();
    const QString documents = root + QStringLiteral("/www");
    // The base has a path of its own, which must exist on the server.
    QDir().mkpath(documents + QStringLiteral("/remote/dav"));
    QDir().mkpath(root + QStringLiteral("/uploads"));
    const QString realm = QStringLiteral("larkmoor");
    const QString user = QString::fromUtf8(kDavUser);
    const QByteArray digest = QCryptographicHash::hash(
        (user + u':' + realm + u':' + QString::fromUtf8(kDavPassword)).toUtf8(), QCryptographicHash::Md5);
    filetest::put(root + QStringLiteral("/htdigest"), (user + u':' + realm + u':').toUtf8() + digest.toHex() + '\n');
    const QString config = QStringLiteral(R"(server.document-root = "%1/www"
server.bind = "127.0.0.1"
server.port = %2
server.errorlog = "%1/error.log"
server.upload-dirs = ( "%1/uploads" )
server.modules = ( "mod_webdav", "mod_auth", "mod_authn_file" )
webdav.activate = "enable"
webdav.is-readonly = "disable"
auth.backend = "htdigest"
auth.backend.htdigest.userfile = "%1/htdigest"
auth.require = ( "" => ( "method" => "digest", "realm" => "%3", "require" => "valid-user" ) )
)")
                               .arg(root, QString::number(port), realm);
    filetest::put(root + QStringLiteral("/lighttpd.conf"), config.toUtf8());
    const auto error =
        process.start(lighttpd, {QStringLiteral("-D"), QStringLiteral("-f"), root + QStringLiteral("/lighttpd.conf")},
                      port);
    if (error) {
        failure = *error + QString::fromUtf8(filetest::contentOf(root + QStringLiteral("/error.log")));
        return {};
    }
    return QStringLiteral("http://127.0.0.1:%1/remote/dav/").arg(port);
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

class RealDavServerTest : public ::testing::TestWithParam<DavServerKind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString skip;
        QString failure;
        base = GetParam().start(server, dir.path(), skip, failure);
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    DAVProps props(const char *password) const
    {
        DAVProps p;
        p.uri = base;
        p.user = QString::fromUtf8(kDavUser);
        p.password = QString::fromUtf8(password);
        return p;
    }

    QTemporaryDir dir{testenv::homeDir() + QStringLiteral("/davserver-XXXXXX")};
    ServerProcess server;
    QString base;
};

TEST_P(RealDavServerTest, UploadAndDownloadKeepEveryByte)
{
    const DAVClient client(props(kDavPassword));
    EXPECT_EQ(runTask(client.ping()).value, true);
    const QString local = dir.filePath(QStringLiteral("backup.zip"));
    const QString fetched = dir.filePath(QStringLiteral("restore/download.zip"));
    // The second upload finds the folder made and replaces the file.
    for (const qsizetype size : {qsizetype(300'000), qsizetype(4'097)}) {
        const QByteArray bytes = randomBytes(size);
        filetest::put(local, bytes);
        const auto uploaded = runTask(client.upload(local));
        ASSERT_TRUE(uploaded.value) << compactError(uploaded.error).toStdString();
        const auto downloaded = runTask(client.download(fetched));
        ASSERT_TRUE(downloaded.value) << compactError(downloaded.error).toStdString();
        EXPECT_EQ(filetest::contentOf(fetched), bytes) << size;
    }
}

TEST_P(RealDavServerTest, AWrongPasswordIsDenied)
{
    const DAVClient client(props("wrong"));
    const QString local = dir.filePath(QStringLiteral("backup.zip"));
    filetest::put(local, "zip");
    const auto outcome = runTask(client.upload(local));
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const DAVException &e) {
        EXPECT_EQ(e.statusCode(), 401) << e.what();
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(networkErrorMessage(outcome.error),
              QStringLiteral("The server denied access (HTTP 401). The link may have expired, or the credentials "
                             "are wrong"));
}

INSTANTIATE_TEST_SUITE_P(Servers, RealDavServerTest,
                         ::testing::Values(DavServerKind{"rcloneBasic", &startRclone},
                                           DavServerKind{"lighttpdDigest", &startLighttpd}),
                         [](const ::testing::TestParamInfo<DavServerKind> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
