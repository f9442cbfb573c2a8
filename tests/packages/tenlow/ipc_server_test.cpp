/*
 * Tests the library's socket server against real client processes. A test binds a server to a
 * path, records its events in an EventLog and starts a client that echoes each message until it
 * receives "bye". Because send() fails without a client, the tests wait for the connected event
 * first, and they count events to know how far the exchange has come. Further cases cover the
 * server's lifetime and reference counts, replacement of a client, the frame size limit and the
 * refusal of another user's process.
 */
#include "packages/tenlow/ipc_server.h"
#include "packages/tenlow/tenlow_errors.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/support/await_task.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using tenlowtest::EventLog;

namespace {

// A client of the server in a process of its own (tests/…/helpers).
class ClientProcess
{
public:
    explicit ClientProcess(const QStringList &arguments)
    {
        _process.setProgram(tenlowtest::binFolder() + QStringLiteral("/tenlow_test_client"));
        _process.setArguments(arguments);
        // Lets the client's own error output appear in the test's output.
        _process.setProcessChannelMode(QProcess::ForwardedChannels);
        _process.start();
    }
    ~ClientProcess()
    {
        // A failed assertion may leave the test while the client still runs; killing and reaping
        // it here keeps it from outliving the test.
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished();
        }
    }

    // The exit code once the client has ended; -1 when it did not. It may
    // have ended already, seen while the event loop ran.
    int finish()
    {
        // waitForFinished also gives false for a process that is no longer running, hence the look
        // at the state first.
        if (_process.state() != QProcess::NotRunning && !_process.waitForFinished(30'000))
            return -1;
        // A client that never started or that crashed has no meaningful exit code, so both are
        // told apart from a normal exit before the code is read.
        if (_process.error() == QProcess::FailedToStart || _process.exitStatus() != QProcess::NormalExit)
            return -1;
        return _process.exitCode();
    }

private:
    QProcess _process;
};

QStringList echoClient(const QString &path)
{
    return {QStringLiteral("echo"), path};
}

// A payload whose every byte depends on its position, so a lost or moved
// chunk shows.
QByteArray patterned(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    // i * 31 alone would repeat every 256 bytes and hide a chunk moved by that much. The i / 251
    // term breaks the period: byte 0 is 0, while byte 256 is (7936 + 1) & 0xFF = 1.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 31 + i / 251) & 0xFF);
    return out;
}

std::string failureText(const std::function<void()> &call)
{
    try {
        call();
        return "no failure";
    } catch (const MessageException &e) {
        return e.message().toStdString();
    }
}

} // namespace

TEST(TenlowIpcServer, AClientExchangesMessagesBothWaysAndReconnects)
{
    tenlowtest::ensureInitialised();
    const QString path = tenlowtest::socketPath(QStringLiteral("exchange.sock"));
    IpcServer server = awaitTask(IpcServer::bind(path));
    EventLog log(server.events());
    const QByteArray big = patterned(4 << 20);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Each round adds four events: connected, two echoed messages and disconnected. Counting
        // from here lets the second round use the same waits.
        const qsizetype start = log.events().size();
        ClientProcess client(echoClient(path));
        ASSERT_TRUE(log.waitFor(start + 1));
        // An empty message is a frame with a header and no payload; it must come back as an event
        // of its own.
        server.send(QByteArray());
        server.send(big);
        ASSERT_TRUE(log.waitFor(start + 3));
        // The client ends on this text without echoing it, so the next event is the disconnection.
        server.send("bye");
        ASSERT_TRUE(log.waitFor(start + 4));
        EXPECT_EQ(client.finish(), 0);
    }
    awaitTask(server.close());
    ASSERT_TRUE(log.waitForEnd());

    const QList<IpcEvent> &events = log.events();
    ASSERT_EQ(events.size(), 8);
    EXPECT_EQ(log.kinds(), (QList<IpcEventKind>{IpcEventKind::connected, IpcEventKind::message, IpcEventKind::message,
                                                IpcEventKind::disconnected, IpcEventKind::connected,
                                                IpcEventKind::message, IpcEventKind::message,
                                                IpcEventKind::disconnected}));
    // The ids are optional and are dereferenced on the next line, so both must be present.
    ASSERT_TRUE(events[0].connectionId && events[4].connectionId);
    EXPECT_NE(*events[0].connectionId, *events[4].connectionId);
    for (int round = 0; round < 2; ++round) {
        const qsizetype at = round * 4;
        EXPECT_EQ(events[at + 1].data, QByteArray());
        // Compared inside EXPECT_TRUE, so that a failure prints the size and not 4 MiB of data.
        EXPECT_TRUE(events[at + 2].data == big) << events[at + 2].data.size();
        for (qsizetype i = at; i < at + 4; ++i)
            EXPECT_EQ(events[i].connectionId, events[at].connectionId) << i;
        // An orderly close carries no reason.
        EXPECT_EQ(events[at + 3].message, std::nullopt);
    }
    // Closing the server also removes its socket file.
    EXPECT_FALSE(QFileInfo::exists(path));
    server.dispose();
}

TEST(TenlowIpcServer, SendWithoutAClientFailsWithAText)
{
    tenlowtest::ensureInitialised();
    const QString path = tenlowtest::socketPath(QStringLiteral("no-client.sock"));
    IpcServer server = awaitTask(IpcServer::bind(path));
    EventLog log(server.events());
    EXPECT_EQ(failureText([&] { server.send("x"); }), "no client is connected");
    {
        ClientProcess client(echoClient(path));
        ASSERT_TRUE(log.waitFor(1));
        server.send("bye");
        ASSERT_TRUE(log.waitFor(2));
        EXPECT_EQ(client.finish(), 0);
    }
    // The client has come and gone: the text is the same as before the first one, and it changes
    // only once the server is closed.
    EXPECT_EQ(failureText([&] { server.send("x"); }), "no client is connected");
    awaitTask(server.close());
    EXPECT_EQ(failureText([&] { server.send("x"); }), "the server is closed");
    server.dispose();
}

TEST(TenlowIpcServer, CloseAndDisposeReleaseTheServerOnce)
{
    tenlowtest::ensureInitialised();
    const qint64 before = tenlowtest::liveObjects("IpcServer");
    ASSERT_GE(before, 0);
    const QString path = tenlowtest::socketPath(QStringLiteral("release.sock"));
    IpcServer server = awaitTask(IpcServer::bind(path));
    // The copy shares the one native object, so the count rises by one and not by two.
    const IpcServer copy = server;
    EXPECT_EQ(tenlowtest::liveObjects("IpcServer"), before + 1);
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    // Only the owner may read or write the socket.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Each call's own reference goes back; the handle's stays.
    awaitTask(server.close());
    awaitTask(copy.close());
    EXPECT_EQ(tenlowtest::liveObjects("IpcServer"), before + 1);

    server.dispose();
    EXPECT_EQ(tenlowtest::liveObjects("IpcServer"), before);
    // Disposing through one handle disposes of the copies too; using one afterwards fails with a
    // text.
    EXPECT_TRUE(copy.isDisposed());
    // A second dispose must not release again; the count is checked once more at the end of the
    // test.
    server.dispose();
    EXPECT_EQ(failureText([&] { copy.send("x"); }), "the IpcServer was used after it was disposed of");
    EXPECT_EQ(tenlowtest::liveObjects("IpcServer"), before);
}

TEST(TenlowIpcServer, DroppingEveryCopyReleasesTheServer)
{
    tenlowtest::ensureInitialised();
    const qint64 before = tenlowtest::liveObjects("IpcServer");
    {
        // Neither close() nor dispose() is called: the destructor of the last handle has to
        // release the object.
        IpcServer server = awaitTask(IpcServer::bind(tenlowtest::socketPath(QStringLiteral("dropped.sock"))));
        EXPECT_EQ(tenlowtest::liveObjects("IpcServer"), before + 1);
    }
    EXPECT_EQ(tenlowtest::liveObjects("IpcServer"), before);
}

TEST(TenlowIpcServer, ANewClientReplacesTheOldWithoutADisconnectedEvent)
{
    tenlowtest::ensureInitialised();
    const QString path = tenlowtest::socketPath(QStringLiteral("replace.sock"));
    IpcServer server = awaitTask(IpcServer::bind(path));
    EventLog log(server.events());

    ClientProcess first(echoClient(path));
    ASSERT_TRUE(log.waitFor(1));
    // Connects while the first client is still there. The only sign of the change in the log is a
    // second connected event.
    ClientProcess second(echoClient(path));
    ASSERT_TRUE(log.waitFor(2));
    // The server closed the first client: it ends on its own.
    EXPECT_EQ(first.finish(), 0);
    server.send("ping");
    ASSERT_TRUE(log.waitFor(3));
    server.send("bye");
    ASSERT_TRUE(log.waitFor(4));
    EXPECT_EQ(second.finish(), 0);
    awaitTask(server.close());
    ASSERT_TRUE(log.waitForEnd());

    const QList<IpcEvent> &events = log.events();
    EXPECT_EQ(log.kinds(), (QList<IpcEventKind>{IpcEventKind::connected, IpcEventKind::connected,
                                                IpcEventKind::message, IpcEventKind::disconnected}));
    ASSERT_EQ(events.size(), 4);
    EXPECT_NE(events[0].connectionId, events[1].connectionId);
    // The echo and the later disconnection both carry the second client's id, so the message went
    // to the new connection.
    EXPECT_EQ(events[2].connectionId, events[1].connectionId);
    EXPECT_EQ(events[2].data, QByteArray("ping"));
    EXPECT_EQ(events[3].connectionId, events[1].connectionId);
    server.dispose();
}

TEST(TenlowIpcServer, AFrameOverTheLimitClosesTheConnection)
{
    tenlowtest::ensureInitialised();
    // The limit is 67108864 bytes, 64 MiB. One byte more is refused from the header alone, while
    // the exact limit is accepted and fails only because the client sends no payload.
    const struct
    {
        const char *announced;
        const char *reason;
    } cases[] = {
        {"67108865", "frame too large"},
        // The limit itself is allowed: the client closes before the message.
        {"67108864", "the connection closed in the middle of a frame"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.announced);
        const QString path = tenlowtest::socketPath(QStringLiteral("limit-%1.sock").arg(QLatin1String(c.announced)));
        IpcServer server = awaitTask(IpcServer::bind(path));
        EventLog log(server.events());
        ClientProcess client({QStringLiteral("header"), QLatin1String(c.announced), path});
        ASSERT_TRUE(log.waitFor(2));
        EXPECT_EQ(client.finish(), 0);
        EXPECT_EQ(log.kinds(), (QList<IpcEventKind>{IpcEventKind::connected, IpcEventKind::disconnected}));
        EXPECT_EQ(log.events()[1].message, QString::fromLatin1(c.reason));
        awaitTask(server.close());
        server.dispose();
    }
}

TEST(TenlowIpcServer, APeerOfAnotherUserIsClosedBeforeAnyEvent)
{
    // The child below can only switch to another user when the test runs as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a child as uid 65534 needs root";
    tenlowtest::ensureInitialised();
    // A folder and socket everyone may reach, so that only the check of the
    // peer's user stands between the child and the server.
    char folder[] = "/tmp/tenlow-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // Mode 0711 lets other users pass through the folder that mkdtemp made private.
    ASSERT_EQ(::chmod(folder, 0711), 0);
    const QString path = QString::fromLocal8Bit(folder) + QStringLiteral("/peer.sock");
    IpcServer server = awaitTask(IpcServer::bind(path));
    EventLog log(server.events());
    // Converted before the fork, because the child must not allocate memory.
    const QByteArray nativePath = QFile::encodeName(path);
    ASSERT_EQ(::chmod(nativePath.constData(), 0666), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the parent has threads.
        ::alarm(30);
        // The groups have to go first: once setuid has given up root, the process may no longer
        // change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so the path copied in without its terminator is still followed by one.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, nativePath.constData(), size_t(nativePath.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            ::_exit(11);
        // The server may have closed the connection already: then the send
        // fails, and the read below sees the end all the same.
        const char frame[] = {0, 0, 0, 2, 'h', 'i'};
        // MSG_NOSIGNAL turns a closed connection into an error. SIGPIPE would otherwise kill the
        // child before it reaches the read.
        [[maybe_unused]] const ssize_t sent = ::send(fd, frame, sizeof frame, MSG_NOSIGNAL);
        char byte;
        // The server closes the connection: end of file (or a reset).
        const ssize_t n = ::read(fd, &byte, 1);
        ::_exit(n <= 0 ? 0 : 13);
    }
    int status = 0;
    // The exit code names the step: 10 for changing the user, 11 for connecting, 13 for a byte
    // received from the server, 0 for the expected close.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A server that kept the connection open would leave the child in read() until its alarm
    // killed it after 30 seconds, which is not a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << "the refused child did not end by itself";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // A client of our own comes next: its events are the first and only ones.
    ClientProcess client(echoClient(path));
    ASSERT_TRUE(log.waitFor(1));
    server.send("bye");
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(client.finish(), 0);
    awaitTask(server.close());
    ASSERT_TRUE(log.waitForEnd());
    // Two events, both from the second client: the refused one left no trace, not even a connected
    // event.
    EXPECT_EQ(log.kinds(), (QList<IpcEventKind>{IpcEventKind::connected, IpcEventKind::disconnected}));
    server.dispose();
    ::rmdir(folder);
}
