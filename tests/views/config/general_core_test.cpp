// The general page's proxy credentials against the stand-in core, started
// as a real child process: switched on, they reach the core as an in-place
// update and the mixed port then asks every client for them.

#include "app/common/files/app_path.h"
#include "app/core/core_controller.h"
#include "app/actions/settings_action.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/setup_cells.h"

#include "platform/cells/cells.h"

#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/reserved_port.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace generalcoretest {

// The status line of a CONNECT through the mixed port to `target`, with
// the Basic credential `credential` when given.
QByteArray connectThrough(quint16 mixed, quint16 target, const QByteArray &credential = {})
{
    // Speaks the proxy protocol by hand over a plain socket, so the test sees the status line
    // exactly as the core sends it.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, mixed);
    // The text returned here matches none of the expected "HTTP/1.1" prefixes, so a port that
    // doesn't answer fails the caller's check and shows up as such.
    if (!spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }))
        return "no connection";
    QByteArray request = QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n").arg(target).toUtf8();
    if (!credential.isEmpty())
        request += "Proxy-Authorization: Basic " + credential.toBase64() + "\r\n";
    // The extra line end makes the empty line that closes the request head; without it the proxy
    // would go on waiting for headers.
    client.write(request + "\r\n");
    QByteArray answer;
    // The answer may arrive in pieces, so they are gathered until the first line end is in.
    spinUntil([&] {
        answer += client.readAll();
        return answer.contains("\r\n");
    });
    return answer.left(answer.indexOf("\r\n"));
}

TEST(GeneralOnCore, AuthenticationGuardsTheMixedPort)
{
    const QString home = awaitTask(appPath().homeDirPath());
    CoreController controller(coretest::standInCore(QStringLiteral("generalauth")));
    ASSERT_EQ(awaitTask(controller.start()).outcome, CoreLifecycleOutcome::applied);
    ASSERT_TRUE(awaitTask(controller.init(14)));
    const quint16 mixed = testenv::reservedPort();
    {
        // The inner block closes the file, and so flushes it, before setupConfig() has the core
        // work with it.
        QFile file(QDir(home).filePath(QStringLiteral("config.yaml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("mixed-port: %1\nmode: direct\n").arg(mixed).toUtf8());
    }
    ASSERT_EQ(awaitTask(controller.setupConfig(SetupParams{})), QString());
    ASSERT_TRUE(awaitTask(controller.startListener()));
    QTcpServer target;
    // Port 0 lets the system pick a free port. The test accepts no connection itself, as a
    // listening socket is enough for the core's connect to succeed.
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost, 0));
    // The counterpart of the checks below: before the update the same request passes without
    // credentials, so a later 407 comes from the update.
    EXPECT_TRUE(connectThrough(mixed, target.serverPort()).startsWith("HTTP/1.1 200"));

    cells::ProviderContainer container;
    auto params = container.listen(updateParamsProvider, [](const auto &) {});
    const std::shared_ptr<SettingsAction> settings = container.read(settingsActionProvider);
    // The container starts from default settings and knows nothing of the config.yaml written
    // above, so it is given the same mixed port before its parameters go to the core.
    settings->setPorts(PortSet{.mixed = mixed});
    settings->setAuthenticationEnabled(true);
    // No account or password was set here, so switching authentication on has to make both.
    const AuthenticationProps made = container.read(networkSettingProvider).authentication;
    // The core takes one "username:password" entry, the same text that Basic encodes in base64.
    ASSERT_EQ(container.read(updateParamsProvider).authentication,
              (QList<QString>{made.username + u':' + made.password}));
    // An empty string is the answer for success; otherwise the text is shown by the failed
    // assertion.
    ASSERT_EQ(awaitTask(controller.updateConfig(container.read(updateParamsProvider))), QString());

    EXPECT_TRUE(connectThrough(mixed, target.serverPort()).startsWith("HTTP/1.1 407"));
    EXPECT_TRUE(connectThrough(mixed, target.serverPort(), "someone:else").startsWith("HTTP/1.1 407"));
    EXPECT_TRUE(connectThrough(mixed, target.serverPort(), (made.username + u':' + made.password).toUtf8())
                    .startsWith("HTTP/1.1 200"));
    awaitTask(controller.close());
}

} // namespace generalcoretest
