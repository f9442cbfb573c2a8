/*
 * Launches a server program, waits until its port takes connections and returns the base address
 * for a client. Each start function reserves a port, prepares its files below the caller's root
 * and hands the command line to ServerProcess::start. When that does not work out, it returns an
 * empty address with either skip or failure set. The caller owns the ServerProcess and must keep
 * it for as long as the address is used, since its destructor ends the program.
 */
#pragma once

// Real WebDAV servers on 127.0.0.1 for the tests that keep backups on one:
// rclone (Basic authorization) and lighttpd with mod_webdav and mod_auth
// over an htdigest file (Digest). A starter that finds its program missing
// says so in `skip`, so the test can be skipped.

#include "tests/support/file_test_support.h"
#include "tests/support/reserved_port.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

namespace davtest {

// Applies twice, once to the launch and once to the wait for the port, so a start can take about
// 40 seconds before it gives up.
inline constexpr int kServerWaitMs = 20'000;

// A server process, stopped when this goes away.
class ServerProcess
{
public:
    ~ServerProcess()
    {
        if (_process.state() == QProcess::NotRunning)
            return;
        // Asks the program to end first and kills it only after 5 seconds. The wait after the kill
        // lets the process be gone before the caller removes its files.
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
        // Merges error output into standard output, so that the readAll below also brings what the
        // program wrote to stderr when it ended early.
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(program, arguments);
        // This only says that the program was launched. Whether it listens is found out by
        // connecting, in the loop below.
        if (!_process.waitForStarted(kServerWaitMs))
            return QStringLiteral("%1 did not start: %2").arg(program, _process.errorString());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kServerWaitMs) {
            // A new socket for each attempt, so that no state of a failed connection carries over.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(200))
                return std::nullopt;
            // Serves as the pause between attempts and notices a program that ends meanwhile. The
            // state is checked first because waitForFinished returns false for a process that has
            // already ended.
            if (_process.state() == QProcess::NotRunning || _process.waitForFinished(100))
                return QStringLiteral("%1 ended: %2").arg(program, QString::fromLocal8Bit(_process.readAll()));
        }
        // The program may still be running at this point; the destructor stops it.
        return QStringLiteral("%1 did not listen on port %2").arg(program).arg(port);
    }

private:
    QProcess _process;
};

inline const char *const kDavUser = "alice";
// Contains a space. The argument list passes it to rclone as one piece without quoting, and for
// lighttpd it only enters the hash.
inline const char *const kDavPassword = "c0rrect horse";

inline QString startRclone(ServerProcess &process, const QString &root, QString &skip, QString &failure)
{
    const QString rclone = QStandardPaths::findExecutable(QStringLiteral("rclone"));
    if (rclone.isEmpty()) {
        skip = QStringLiteral("rclone is not installed (scripts/install-deps.sh)");
        return {};
    }
    const quint16 port = testenv::reservedPort();
    const QString served = root + QStringLiteral("/served");
    QDir().mkpath(served);
    // The configuration path lies below root, so the rclone settings of whoever runs the tests
    // play no part.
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

inline QString startLighttpd(ServerProcess &process, const QString &root, QString &skip, QString &failure)
{
    QString lighttpd = QStandardPaths::findExecutable(QStringLiteral("lighttpd"));
    // The system directories are tried as well, because the PATH of an ordinary user often leaves
    // them out.
    if (lighttpd.isEmpty())
        lighttpd = QStandardPaths::findExecutable(QStringLiteral("lighttpd"),
                                                  {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (lighttpd.isEmpty()) {
        skip = QStringLiteral("lighttpd is not installed (scripts/install-deps.sh)");
        return {};
    }
    // The configuration below loads this module and lighttpd would not start without it, so its
    // absence skips the test instead of failing it.
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/lighttpd/mod_webdav.so"))) {
        skip = QStringLiteral("lighttpd's mod_webdav is not installed (scripts/install-deps.sh)");
        return {};
    }
    const quint16 port = testenv::reservedPort();
    const QString documents = root + QStringLiteral("/www");
    // The base has a path of its own, which must exist on the server.
    QDir().mkpath(documents + QStringLiteral("/remote/dav"));
    QDir().mkpath(root + QStringLiteral("/uploads"));
    // Goes into the hash, the user file and the configuration. All three must agree, or lighttpd
    // refuses the right password.
    const QString realm = QStringLiteral("larkmoor");
    const QString user = QString::fromUtf8(kDavUser);
    // This is the HA1 of Digest, the MD5 of user:realm:password, so the file holds no plain
    // password. Its line has the form user:realm:hash.
    const QByteArray digest = QCryptographicHash::hash(
        (user + u':' + realm + u':' + QString::fromUtf8(kDavPassword)).toUtf8(), QCryptographicHash::Md5);
    filetest::put(root + QStringLiteral("/htdigest"), (user + u':' + realm + u':').toUtf8() + digest.toHex() + '\n');
    // The arg call with several values fills in all places at once, so a percent sign followed by
    // a digit in root is not taken for another place. The empty prefix in auth.require covers each
    // path on the server.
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
    // -D keeps lighttpd in the foreground. As a daemon it would leave the launched process, which
    // start would report as ended and the destructor could no longer stop.
    const auto error =
        process.start(lighttpd, {QStringLiteral("-D"), QStringLiteral("-f"), root + QStringLiteral("/lighttpd.conf")},
                      port);
    if (error) {
        // lighttpd writes its complaints to the log named in the configuration, so the log is
        // added to what the process printed.
        failure = *error + QString::fromUtf8(filetest::contentOf(root + QStringLiteral("/error.log")));
        return {};
    }
    return QStringLiteral("http://127.0.0.1:%1/remote/dav/").arg(port);
}

} // namespace davtest
