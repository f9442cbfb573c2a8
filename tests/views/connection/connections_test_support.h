#pragma once

// The connections page against the stand-in core as a child process behind
// the real controller: a local HTTP origin on 127.0.0.1 that never answers,
// and clients that keep uploads to it open through the core's mixed port,
// so the core tracks their connections and counts the bytes the test
// sends. The live connections cell's rhythm and the ranker's monotonic
// clock are a stepped timer source; the page's first frame is the scene's.

#include "app/actions/connections_action.h"
#include "app/common/tasks/timer_source.h"
#include "app/core/core_handler_provider.h"
#include "app/widgets/lists/tracker_info_list.h"
#include "app/views/connection/connections_view.h"
#include "platform/ui/scope/app_lifecycle.h"
#include "tests/common/net/test_http_server.h"
#include "tests/actions/action_core_support.h"
#include "tests/support/screen_scene.h"

#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace connectionstest {

using namespace std::chrono_literals;

// Waits for a condition that itself awaits core calls: checked between
// waits, never from inside the event loop it spins.
inline bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 3000; ++i) {
        if (condition())
            return true;
        QTest::qWait(10);
    }
    return condition();
}

inline bool waitListening(quint16 port)
{
    return spinUntil([port] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    });
}

class ConnectionsCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        origin.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
        ASSERT_TRUE(origin.start());
        ASSERT_TRUE(core.startAndInit());
        mixedPort = actioncoretest::freePort();
        ASSERT_EQ(core.configure(QStringLiteral("mixed-port: %1\nmode: rule\nrules:\n  - MATCH,DIRECT\n")
                                     .arg(mixedPort)
                                     .toUtf8()),
                  QString());
        ASSERT_TRUE(awaitTask(core.controller->startListener()));
        ASSERT_TRUE(waitListening(mixedPort));
        // After the core's channel is up: its own waits keep the real clock.
        clock = std::make_unique<ScopedTimerSource>(timers);
        ui::AppLifecycle::instance().setState(Qt::ApplicationActive);
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("connections"),
            ScreenScene::Options{.overrides = {coreHandlerProvider.overrideWithValue(core.controller.get())}});
    }

    void TearDown() override
    {
        scene.reset();
        clients.clear();
        ui::AppLifecycle::instance().setState(std::nullopt);
        clock.reset();
    }

    // A client whose upload to the origin stays open, with `bytes` sent.
    QTcpSocket *openUpload(qint64 bytes)
    {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, mixedPort);
        EXPECT_TRUE(client->waitForConnected(5000));
        const QString target = QStringLiteral("http://127.0.0.1:%1/upload").arg(origin.serverPort());
        client->write(QStringLiteral("POST %1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\nContent-Length: 1000000000\r\n\r\n")
                          .arg(target)
                          .arg(origin.serverPort())
                          .toUtf8());
        QTcpSocket *raw = client.get();
        clients.push_back(std::move(client));
        const qsizetype before = clients.size() - 1;
        EXPECT_TRUE(waitFor([&] { return coreCount() > before; })) << "the core did not take the connection";
        send(raw, bytes);
        return raw;
    }

    // Sends `bytes` more and waits until the core has counted them.
    void send(QTcpSocket *client, qint64 bytes)
    {
        if (bytes <= 0)
            return;
        const qint64 before = uploadedTotal();
        client->write(QByteArray(bytes, 'x'));
        client->flush();
        EXPECT_TRUE(waitFor([&] {
            client->waitForBytesWritten(10);
            return uploadedTotal() >= before + bytes;
        }));
    }

    [[nodiscard]] qint64 coreCount() { return awaitTask(core.controller->getConnectionCount()); }
    // What the core has counted of every upload, read beside the page (the
    // page's own reads are counted apart in `reads`).
    [[nodiscard]] qint64 uploadedTotal()
    {
        const qsizetype readsBefore = reads();
        qint64 total = 0;
        for (const TrackerInfo &info : awaitTask(core.controller->getConnections()))
            total += info.upload;
        ownReads += reads() - readsBefore;
        return total;
    }
    // The page's reads of the connections.
    [[nodiscard]] qsizetype reads() const { return core.relay->count(QStringLiteral("getConnections")) - ownReads; }

    ConnectionsView *mount(QSize size = QSize(1000, 700))
    {
        page = scene->mount(makeScreen<ConnectionsView>(&scene->window()), size);
        return page;
    }

    [[nodiscard]] ConnectionsPolled &cell() { return scene->container().notifier(connectionsPollProvider); }

    // The page's next poll: a second on the cell's clock, then the read.
    void nextPoll()
    {
        const qsizetype before = reads();
        timers.advance(1000ms);
        scene->clock().advance(1000ms);
        scene->settle();
        waitForRead(before);
    }

    // Until a read after the first `before` came back, and (with `settle`)
    // the motion it started has run to its end.
    void waitForRead(qsizetype before, bool settle = true)
    {
        EXPECT_TRUE(spinUntil([&] { return settledAfter(before); }));
        QCoreApplication::processEvents();
        if (settle)
            scene->settle();
    }

    [[nodiscard]] QStringList shownIds() const
    {
        QStringList ids;
        for (const TrackerInfoPtr &info : page->listState().state().list())
            ids.append(info->id);
        return ids;
    }
    [[nodiscard]] QList<TrackerInfoPtr> shown() const { return page->listState().state().list(); }

    TestHttpServer origin;
    actioncoretest::CoreUnderTest core{QStringLiteral("conn")};
    quint16 mixedPort = 0;
    SteppedTimerSource timers;
    std::unique_ptr<ScopedTimerSource> clock;
    std::unique_ptr<ScreenScene> scene;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    ConnectionsView *page = nullptr;
    qsizetype ownReads = 0;

private:
    // A read came back, was ranked and the page has taken it in: the
    // cell's read has ended.
    [[nodiscard]] bool settledAfter(qsizetype before)
    {
        return reads() > before && core.relay->waiting(QStringLiteral("getConnections")) == 0 && !cell().isReadOut();
    }
};

} // namespace connectionstest
