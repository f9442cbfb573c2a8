#include "platform/applink/link_socket.h"

#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QString handOverHelper()
{
    return QCoreApplication::applicationDirPath() + "/applink_hand_over";
}

class LinkSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QObject::connect(&stream, &applink::LinkStream::linkReceived, &stream,
                         [this](const QString &link) { received.append(link); });
    }

    // Counts the server's requests to show the window.
    void countActivations(applink::LinkSocketServer &server)
    {
        QObject::connect(&server, &applink::LinkSocketServer::activationRequested, &server, [this] { ++activations; });
    }

    // Runs the helper as a second process while this one serves; its exit
    // code (-1 when it did not exit).
    int runSecond(const QStringList &arguments)
    {
        QProcess second;
        second.start(handOverHelper(), QStringList{socketPath} + arguments);
        if (!spinUntil([&] { return second.state() == QProcess::NotRunning; }))
            return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
    int handOver(const QString &link) { return runSecond({link}); }
    // A second copy started without a link.
    int askToShow() { return runSecond({}); }

    // Sends raw bytes the way a stranger might and gives what came back
    // once the server closed the connection.
    QByteArray sendRaw(const QByteArray &bytes)
    {
        QLocalSocket socket;
        QByteArray reply;
        QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&] { reply += socket.readAll(); });
        socket.connectToServer(socketPath);
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        EXPECT_TRUE(spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        return reply;
    }

    QTemporaryDir dir;
    QString socketPath = dir.filePath("Brannock.links");
    applink::LinkStream stream;
    QStringList received;
    int activations = 0;
};

TEST_F(LinkSocketTest, ALinkGivenToASecondProcessReachesTheFirst)
{
    applink::LinkSocketServer server(socketPath, stream);
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();
    EXPECT_EQ(filetest::modeOf(socketPath) & 077, 0);

    const QString link = "clash://install-config?url=https%3A%2F%2Fa.example%2Fs&name=Caf\u00e9";
    EXPECT_EQ(handOver(link), 0);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], link);

    EXPECT_EQ(handOver("clash://install-config?url=https%3A%2F%2Fb.example%2Fs"), 0);
    EXPECT_EQ(received.size(), 2);
}

TEST_F(LinkSocketTest, ASocketLeftByAnEarlierRunIsReplaced)
{
    filetest::put(socketPath, "left over");
    applink::LinkSocketServer server(socketPath, stream);
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();
    EXPECT_EQ(handOver("https://a.example/s"), 0);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(LinkSocketTest, NobodyListeningOrAnUnsendableLinkIsNoHandOver)
{
    EXPECT_EQ(handOver("https://a.example/s"), 1);

    applink::LinkSocketServer server(socketPath, stream);
    ASSERT_TRUE(server.listen());
    for (const QString &link : {QString(), QString("two\nlines"), QString(applink::maxLinkBytes + 1, u'a')})
        EXPECT_EQ(handOver(link), 1) << link.left(20).toStdString();
    // The largest message that is heard.
    EXPECT_EQ(handOver(QString(applink::maxLinkBytes, u'a')), 0);
    EXPECT_EQ(received.size(), 1);
}

TEST_F(LinkSocketTest, PeersOfAnotherUserAreNotHeard)
{
    applink::LinkSocketServer server(socketPath, stream, ::getuid() + 1);
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(handOver("https://a.example/s"), 1);
    EXPECT_EQ(received.size(), 0);
}

TEST_F(LinkSocketTest, OversizedOrUndecodableMessagesAreDroppedUnanswered)
{
    applink::LinkSocketServer server(socketPath, stream);
    ASSERT_TRUE(server.listen());
    const QList<QByteArray> cases{
        QByteArray(applink::maxLinkBytes + 1, 'a'),
        QByteArray(applink::maxLinkBytes + 1, 'a') + '\n',
        "\xff\xfe\n",
    };
    for (const QByteArray &bytes : cases)
        EXPECT_EQ(sendRaw(bytes), QByteArray()) << bytes.left(20).toStdString();
    EXPECT_EQ(received.size(), 0);

    // One message a connection: what follows the line break is not read.
    EXPECT_EQ(sendRaw("https://a.example/s\nhttps://b.example/s\n"), "ok\n");
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], "https://a.example/s");
}

TEST_F(LinkSocketTest, AnEmptyLineAsksTheRunningCopyToShowItself)
{
    applink::LinkSocketServer server(socketPath, stream);
    countActivations(server);
    ASSERT_TRUE(server.listen());

    EXPECT_EQ(askToShow(), 0);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(sendRaw("\n"), "ok\n");
    EXPECT_EQ(activations, 2);
    EXPECT_TRUE(received.isEmpty());

    // A link is no request to show; it goes to the stream as before.
    EXPECT_EQ(handOver("https://a.example/s"), 0);
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(received, QStringList{"https://a.example/s"});

    // Heard only from the owner's own user.
    applink::LinkSocketServer stranger(dir.filePath("other.links"), stream, ::getuid() + 1);
    countActivations(stranger);
    ASSERT_TRUE(stranger.listen());
    socketPath = stranger.path();
    EXPECT_EQ(askToShow(), 1);
    EXPECT_EQ(activations, 2);
}

// A running copy that is stuck must not keep the second one from exiting:
// the whole exchange has one deadline.
TEST_F(LinkSocketTest, ASecondCopyGivesUpOnASocketNobodyAnswers)
{
    // Listening but never served: this thread blocks in the exchange, so
    // the connection waits in the backlog unread.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(socketPath));
    EXPECT_FALSE(applink::requestActivation(socketPath, std::chrono::milliseconds(200)));
    EXPECT_FALSE(applink::handOverLink(socketPath, "https://a.example/s", std::chrono::milliseconds(200)));
}

TEST_F(LinkSocketTest, OnlyTheConfirmationCountsAsAnAnswer)
{
    QLocalServer other;
    ASSERT_TRUE(other.listen(socketPath));
    QByteArray reply;
    QObject::connect(&other, &QLocalServer::newConnection, &other, [&] {
        QLocalSocket *peer = other.nextPendingConnection();
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [&, peer] {
            if (!peer->canReadLine())
                return;
            peer->readAll();
            peer->write(reply);
            peer->flush();
            peer->disconnectFromServer();
        });
    });
    for (const QByteArray &answer : {QByteArray("no\n"), QByteArray("ok")}) {
        reply = answer;
        EXPECT_EQ(askToShow(), 1) << answer.toStdString();
    }
    reply = "ok\n";
    EXPECT_EQ(askToShow(), 0);
}

// The desktop opens links of these schemes with the application, the link
// passed as one argument.
TEST(DesktopEntryTest, RegistersTheLinkSchemes)
{
    const QStringList lines =
        QString::fromUtf8(filetest::contentOf(QStringLiteral(LARKMOOR_SOURCE_DIR "/platform/applink/larkmoor.desktop")))
            .split(u'\n');
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Exec=larkmoor %u"));
    const QStringList mime = lines.filter(QRegularExpression("^MimeType="));
    ASSERT_EQ(mime.size(), 1);
    QStringList types = mime[0].mid(9).split(u';', Qt::SkipEmptyParts);
    types.sort();
    EXPECT_EQ(types, QStringList({"x-scheme-handler/brannock", "x-scheme-handler/clash",
                                  "x-scheme-handler/clashmeta"}));
}

} // namespace
