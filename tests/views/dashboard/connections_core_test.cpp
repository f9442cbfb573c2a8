// The live-connections card against the stand-in core, started as a real
// child process through the controller, with one connection held open
// through its mixed port.

#include "app/common/files/app_path.h"
#include "app/common/tasks/timer_source.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/providers/app_state_cells.h"
#include "app/views/dashboard/counter_cards.h"
#include "app/widgets/text/text.h"

#include "platform/ui/scope/app_lifecycle.h"

#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/reserved_port.h"
#include "tests/support/screen_scene.h"
#include "tests/views/dashboard/dashboard_test_support.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace connectionscoretest {

using namespace std::chrono_literals;

// Everything on the core's side is real here, the process, the sockets and the open connection,
// while the card's timers are stepped by hand. Each step needs the one before it, so the setup
// steps are ASSERTs and the test stops at the first that fails.
TEST(ConnectionsCardOnCore, OneConnectionHeldThroughTheMixedPortShowsOne)
{
    const QString home = awaitTask(appPath().homeDirPath());
    CoreController controller(coretest::standInCore(QStringLiteral("dashconn")));
    ASSERT_EQ(awaitTask(controller.start()).outcome, CoreLifecycleOutcome::applied);
    ASSERT_TRUE(awaitTask(controller.init(14)));
    // Picked before the config is written, because the same number goes into the file for the core
    // and into the client's connect below.
    const quint16 mixed = testenv::reservedPort();
    {
        // The block ends the file's life before setupConfig runs: QFile flushes and closes as it
        // is destroyed, so the whole text is on disk by then.
        QFile file(QDir(home).filePath(QStringLiteral("config.yaml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("mixed-port: %1\nmode: direct\n").arg(mixed).toUtf8());
    }
    const SetupParams params;
    ASSERT_EQ(awaitTask(controller.setupConfig(params)), QString());
    ASSERT_TRUE(awaitTask(controller.startListener()));

    // A local server the held connection ends at.
    QTcpServer target;
    // Port 0 lets the system choose a free port, which serverPort() gives to the request below.
    // Nothing accepts in code, as listening is enough for the connection to be made.
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, mixed);
    ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    // One arg() call fills both %1 marks with the port. The empty line at the end closes the
    // request, without which the proxy would go on waiting for headers.
    client.write(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n")
                     .arg(target.serverPort())
                     .toUtf8());
    QByteArray answer;
    // The answer may come in pieces, so they are gathered until the empty line that ends its
    // headers.
    ASSERT_TRUE(spinUntil([&] {
        answer += client.readAll();
        return answer.contains("\r\n\r\n");
    }));
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();

    ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
    {
        // The block destroys the scene, whose override holds a bare pointer to the controller,
        // before the controller is closed below.
        SteppedTimerSource timers;
        ScopedTimerSource installed(timers);
        ScreenScene scene("dashboard", {.overrides = {coreHandlerProvider.overrideWithValue(&controller)}});
        // As the core manager has it: the core is connected.
        scene.container().notifier(coreStatusProvider).setValue(CoreStatus::connected);
        auto *page = scene.mount(new dashboardtest::ActivityHost(&scene.window()), QSize(271, 120));
        auto *card = static_cast<ConnectionsCard *>(makeScreen<dashboardtest::CardHost>(page)->host(connectionsCard, page));
        card->setGeometry(0, 0, 271, 120);
        card->show();
        scene.settle();
        // The count comes from another process, so real time must pass as well: each turn of the
        // wait moves both stepped clocks by 100 ms until a poll has brought the answer back.
        EXPECT_TRUE(spinUntil([&] {
            scene.clock().advance(100ms);
            timers.advance(100ms);
            return card->count() == 1;
        }));
        EXPECT_EQ(card->valueText()->content().text, "1");
    }
    // The lifecycle is one instance for the whole process, so the forced state is taken back for
    // the tests that follow.
    ui::AppLifecycle::instance().setState(std::nullopt);
    client.close();
    awaitTask(controller.close());
}

} // namespace connectionscoretest
