// The connection check against real servers on 127.0.0.1: rclone for the
// answer of a real WebDAV server, the test HTTP server to see every request
// and to hold an answer back.

#include "app/views/backup_and_restore/dav_connection_controller.h"

#include "app/common/net/dav_client.h"
#include "tests/common/net/dav_test_servers.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/await_task.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace davconnectiontest {

// The defaults describe the account the test servers accept, so a test names only the part it
// varies.
DAVProps account(const QString &uri, const QString &password = QString::fromUtf8(davtest::kDavPassword),
                 const QString &fileName = QStringLiteral("backup.zip"))
{
    return {.uri = uri, .user = QString::fromUtf8(davtest::kDavUser), .password = password, .fileName = fileName};
}

// Lists the requests in the form "PUT /Larkmoor/x.zip", so one comparison covers method, target,
// order and number.
QList<QByteArray> methodsOf(const TestHttpServer &server)
{
    QList<QByteArray> methods;
    for (const ReceivedRequest &request : server.requests())
        methods.append(request.method + ' ' + request.target);
    return methods;
}

// Every value the controller told its listeners.
struct Heard
{
    // Records only what is told after its construction. The listener keeps the addresses of this
    // object and of the controller, so neither may be copied or moved into another place while it
    // is in use.
    explicit Heard(DAVConnectionController &controller)
    {
        controller.addListener([this, &controller] { values.append(controller.value()); });
    }
    QList<std::optional<bool>> values;
};

// rclone answers OPTIONS without asking for credentials, so the wrong
// password is checked against lighttpd, which asks for them on every method.
TEST(DavConnectionController, ChecksRealServersWithTheRightAndTheWrongPassword)
{
    using Start = QString (*)(davtest::ServerProcess &, const QString &, QString &, QString &);
    struct Case
    {
        const char *name;
        Start start;
        QString password;
        bool reachable;
    };
    const QString right = QString::fromUtf8(davtest::kDavPassword);
    // The third case repeats the second with only the password changed, so the password alone must
    // account for the different result.
    for (const Case &c : {Case{"rclone, Basic", &davtest::startRclone, right, true},
                          Case{"lighttpd, Digest", &davtest::startLighttpd, right, true},
                          Case{"lighttpd, a wrong password", &davtest::startLighttpd, QStringLiteral("wrong"), false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        davtest::ServerProcess process;
        QString skip;
        QString failure;
        const QString base = c.start(process, root.filePath(QStringLiteral("dav")), skip, failure);
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

        DAVConnectionController controller;
        Heard heard(controller);
        awaitTask(controller.update(account(base, c.password)));
        // The value starts at none, so only the result is told.
        EXPECT_EQ(heard.values, QList<std::optional<bool>>{c.reachable});
        // Holds for the wrong password too: a failed check sets the value to false but still
        // leaves a client.
        EXPECT_TRUE(controller.client());
    }
}

class DavConnectionOverTestServer : public ::testing::Test
{
protected:
    // The handler reads `holdOptions` at each request, so a test must set it before it starts a
    // check. A held request stays unanswered until the test calls `answerHeld`.
    void SetUp() override
    {
        server.setHandler([this](const ReceivedRequest &request) {
            if (request.method == "OPTIONS" && holdOptions)
                return TestReply{.hold = true};
            return TestReply{.status = request.method == "MKCOL" ? 201 : 200};
        });
        ASSERT_TRUE(server.start());
    }

    TestHttpServer server;
    bool holdOptions = false;
};

TEST_F(DavConnectionOverTestServer, ANewFileNameSwapsTheClientWithoutANewCheck)
{
    DAVConnectionController controller;
    awaitTask(controller.update(account(server.url(QStringLiteral("/")))));
    ASSERT_EQ(controller.value(), std::optional<bool>(true));

    // Attached after the first check, so it starts empty and hears only what the second update
    // tells.
    Heard heard(controller);
    awaitTask(controller.update(account(server.url(QStringLiteral("/")), QString::fromUtf8(davtest::kDavPassword),
                                        QStringLiteral("x.zip"))));
    EXPECT_TRUE(heard.values.isEmpty());
    EXPECT_EQ(controller.value(), std::optional<bool>(true));
    // Two updates, but a single OPTIONS: the second one did not ask the server again.
    EXPECT_EQ(methodsOf(server), QList<QByteArray>{"OPTIONS /"});

    QTemporaryDir local;
    const QString archive = local.filePath(QStringLiteral("a.zip"));
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK");
    file.close();
    // The new name shows only in an upload. A client left over from the first update would send
    // the PUT to backup.zip.
    awaitTask(controller.client()->upload(archive));
    EXPECT_EQ(methodsOf(server), (QList<QByteArray>{"OPTIONS /", "MKCOL /Larkmoor/", "PUT /Larkmoor/x.zip"}));
    EXPECT_EQ(server.requests().last().header("content-type"), "application/octet-stream");
}

TEST_F(DavConnectionOverTestServer, OnlyTheNewestCheckSetsTheMark)
{
    holdOptions = true;
    DAVConnectionController controller;
    Heard heard(controller);
    const QString uri = server.url(QStringLiteral("/"));
    // Both tasks start at once, without being awaited, so two checks are open together. The
    // differing passwords make the second account a new one that needs its own check.
    QCoro::Task<> first = controller.update(account(uri, QStringLiteral("first")));
    QCoro::Task<> second = controller.update(account(uri, QStringLiteral("second")));
    // Both requests must have arrived before either is answered, because held answers are
    // addressed by order of arrival: 0 is the first check, 1 the second.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 2; }));
    // The second check answers first, with a failure; the first then
    // answers success, which must be dropped.
    ASSERT_TRUE(server.answerHeld(1, {.status = 401}));
    awaitTask(std::move(second));
    ASSERT_TRUE(server.answerHeld(0, {.status = 200}));
    awaitTask(std::move(first));
    EXPECT_EQ(controller.value(), std::optional<bool>(false));
    // Exactly one entry: the late success neither changed the value nor was told and then taken
    // back.
    EXPECT_EQ(heard.values, QList<std::optional<bool>>{false});
}

TEST_F(DavConnectionOverTestServer, ADisposedControllerKeepsItsValueAndTellsNobody)
{
    holdOptions = true;
    DAVConnectionController controller;
    Heard heard(controller);
    QCoro::Task<> check = controller.update(account(server.url(QStringLiteral("/"))));
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    // Disposed while the check is still open. The answer arrives afterwards, so the task must run
    // to its end without touching the value, and the controller object has to live until then.
    controller.dispose();
    ASSERT_TRUE(server.answerHeld(0, {.status = 200}));
    awaitTask(std::move(check));
    // Still none, the starting value, and not false: the check was never decided.
    EXPECT_EQ(controller.value(), std::nullopt);
    EXPECT_TRUE(heard.values.isEmpty());
}

TEST(DavConnectionController, NoAccountEndsFalseWithoutAClient)
{
    DAVConnectionController controller;
    awaitTask(controller.update(std::nullopt));
    // False and not none: without an account the result is settled at once, with nothing left to
    // wait for.
    EXPECT_EQ(controller.value(), std::optional<bool>(false));
    EXPECT_FALSE(controller.client());
}

} // namespace davconnectiontest
