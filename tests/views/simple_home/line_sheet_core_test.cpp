// The line card and the line sheet against the stand-in core as a real child
// process behind the real controller and proxies action: a Selector "Proxy"
// over a URLTest "Auto" over two proxies that reach a local origin through a
// SOCKS5 upstream. What the card names comes from the groups the core
// reports; "测速" reaches the core for the one group and its rows turn from
// spinners to delays as the core's results arrive; a tap selects in the
// core's group; a group that takes no pick warns; a group that goes empties
// the sheet.

#include "app/views/simple_home/line_sheet.h"
#include "app/views/simple_home/simple_home_page.h"

#include "app/common/tasks/timing.h"
#include "app/core/core_handler_provider.h"
#include "app/models/group.h"
#include "app/actions/proxies_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/account_portal/lm_line_card.h"
#include "app/widgets/account_portal/lm_line_list.h"
#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/account_portal/lm_text.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "tests/common/net/test_http_server.h"
#include "tests/actions/action_core_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace linesheetcoretest {

using actioncoretest::CoreUnderTest;
using actioncoretest::SentCall;
using actioncoretest::SocksUpstream;

// "Proxy" picks among "Auto", hk and jp; "Auto" tests hk and jp; "Other"
// holds us, which no test of the line may reach; "Balance" takes no pick.
QByteArray configFor(quint16 upstream, const QString &testUrl, bool withLine = true)
{
    const QByteArray port = QByteArray::number(upstream);
    const QByteArray url = testUrl.toUtf8();
    QByteArray config = "mode: rule\nproxies:\n"
                        "  - {name: hk, type: socks5, server: 127.0.0.1, port: " + port + "}\n"
                        "  - {name: jp, type: socks5, server: 127.0.0.1, port: " + port + "}\n"
                        "  - {name: us, type: socks5, server: 127.0.0.1, port: " + port + "}\n"
                        "proxy-groups:\n";
    if (withLine)
        config += "  - {name: Proxy, type: select, proxies: [Auto, hk, jp]}\n";
    config += "  - {name: Auto, type: url-test, proxies: [hk, jp], url: '" + url + "', interval: 0}\n"
              "  - {name: Other, type: select, proxies: [us]}\n"
              "  - {name: Balance, type: load-balance, proxies: [hk, jp], url: '" + url + "'}\n"
              "rules:\n  - MATCH," + QByteArray(withLine ? "Proxy" : "Other") + "\n";
    return config;
}

class LineSheetCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(origin.start());
        ASSERT_TRUE(core.startAndInit());
        ASSERT_EQ(core.configure(configFor(upstream.port, testUrl())), QString());
        previousDialogs = installDialogs(dialogs);
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("simple_home"),
            ScreenScene::Options{.overrides = {coreHandlerProvider.overrideWithValue(core.controller.get())}});
        cells::ProviderContainer &cells = scene->container();
        // The settings sections live while someone listens, as the app-state
        // manager does in the app.
        settingsKept = std::make_unique<Heard<cells::Provider<Config>>>(cells, configProvider);
        cells.notifier(appSettingProvider).update([this](const AppSettingProps &s) {
            return s.copyWith([this](AppSettingProps &p) { p.testUrl = testUrl(); });
        });
        cells.notifier(coreStatusProvider).setValue(CoreStatus::connected);
        awaitTask(action().updateGroups());
        navigator = scene->mount(new ui::Navigator(&scene->window()), QSize(400, 800));
        home = makeScreen<LmSimpleHome>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(home));
        scene->settle();
    }

    void TearDown() override
    {
        // The debouncer is the process's: nothing of this test may fire in
        // the next.
        debouncer().cancel(FunctionTag::updateGroups);
        for (const char *group : {"Proxy", "Balance"})
            debouncer().cancel(TimingKey(FunctionTag::changeProxy, QString::fromLatin1(group)));
        settingsKept.reset();
        scene.reset();
        installDialogs(previousDialogs);
    }

    [[nodiscard]] QString testUrl() const { return origin.url(QStringLiteral("/t")); }
    [[nodiscard]] ProxiesAction &action() { return *scene->container().read(proxiesActionProvider); }
    [[nodiscard]] std::optional<Group> coreGroup(const QString &name)
    {
        return getGroup(scene->container().read(groupsProvider), name);
    }

    LmLineSheet *openSheet(const QString &group)
    {
        LmLineSheet::show(home, group);
        scene->settle();
        return sheet();
    }
    [[nodiscard]] LmLineSheet *sheet()
    {
        for (QWidget *widget : scene->window().findChildren<QWidget *>()) {
            if (auto *found = dynamic_cast<LmLineSheet *>(widget))
                return found;
        }
        return nullptr;
    }
    // Spins with the scene's frames running until `done`.
    bool settleUntil(const std::function<bool()> &done)
    {
        return spinUntil([&] {
            scene->settle();
            return done();
        });
    }
    // Answers every held test request that has arrived.
    void answerArrived()
    {
        for (; answered < origin.requests().size(); ++answered)
            origin.answerHeld(answered, TestReply{204, {}, {}});
    }

    // Every request to the origin waits until the test answers it (the
    // core's own checks of Auto and Balance stay unanswered).
    TestHttpServer origin{[](const ReceivedRequest &) { return TestReply{.hold = true}; }};
    qsizetype answered = 0;
    SocksUpstream upstream;
    CoreUnderTest core{QStringLiteral("simple_line")};
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<Dialogs> previousDialogs;
    std::unique_ptr<ScreenScene> scene;
    std::unique_ptr<Heard<cells::Provider<Config>>> settingsKept;
    ui::Navigator *navigator = nullptr;
    LmSimpleHome *home = nullptr;
};

TEST_F(LineSheetCoreTest, TheCardNamesTheLineAndTheProxyTheCoreReachesAndGoesInDirectMode)
{
    const std::optional<Group> automatic = coreGroup(QStringLiteral("Auto"));
    ASSERT_TRUE(automatic.has_value());
    // Auto's checks stay unanswered: the core keeps its first member.
    ASSERT_EQ(automatic->now, QStringLiteral("hk")) << "the core reports Auto's choice";
    ASSERT_EQ(coreGroup(QStringLiteral("Proxy")).value_or(Group{}).now, QStringLiteral("Auto"));

    LmLineCard *card = home->lineCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->content().groupName, QStringLiteral("Proxy"));
    EXPECT_EQ(card->name()->text(), QStringLiteral("Auto"));
    EXPECT_EQ(card->reached()->text(), QStringLiteral("正在走 hk"));
    EXPECT_FALSE(card->delay()->isVisible()) << "nothing tested yet";

    scene->container().notifier(patchClashConfigProvider).update([](const PatchClashConfig &patch) {
        return patch.copyWith([](PatchClashConfig &p) { p.mode = Mode::direct; });
    });
    scene->settle();
    EXPECT_FALSE(card->isVisible()) << "direct mode has no line";
}

TEST_F(LineSheetCoreTest, TheSpeedTestReachesTheCoreForTheOneGroupWithSpinnersUntilTheResults)
{
    LmLineSheet *opened = openSheet(QStringLiteral("Proxy"));
    ASSERT_NE(opened, nullptr);
    LmLineList *list = opened->list();
    EXPECT_EQ(list->names(), (QStringList{"Auto", "hk", "jp"})) << "the core's order";
    core.relay->sent.clear();

    auto *test = opened->findChild<LmPressable *>(QStringLiteral("lmLineTest"));
    ASSERT_NE(test, nullptr);
    QTest::mouseClick(scene->window().windowHandle(), Qt::LeftButton, {},
                      test->mapTo(&scene->window(), test->rect().center()));
    // Both tests wait at the origin: every row shows its spinner.
    const auto allTesting = [&] {
        for (const char *name : {"Auto", "hk", "jp"}) {
            const LmLineRowContent *row = list->rowContent(QString::fromLatin1(name));
            if (!row || !row->testing || row->delay)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(settleUntil([&] { return core.relay->calls(QStringLiteral("asyncTestDelay")).size() == 2; }));
    EXPECT_TRUE(allTesting());

    ASSERT_TRUE(settleUntil([&] {
        answerArrived();
        const LmLineRowContent *row = list->rowContent(QStringLiteral("jp"));
        return row && !row->testing && row->delay.value_or(0) > 0;
    }));
    for (const char *name : {"Auto", "hk", "jp"}) {
        SCOPED_TRACE(name);
        const LmLineRowContent *row = list->rowContent(QString::fromLatin1(name));
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->testing);
        EXPECT_GT(row->delay.value_or(0), 0) << "through the upstream";
    }
    // The line group's members only, Auto as the proxy it reaches, each once.
    QStringList tested;
    for (const SentCall &call : core.relay->calls(QStringLiteral("asyncTestDelay")))
        tested.append(QString::fromStdString(
            nlohmann::json::parse(call.arguments.toStdString()).value("proxy-name", std::string())));
    tested.sort();
    EXPECT_EQ(tested, (QStringList{"hk", "jp"}));
}

TEST_F(LineSheetCoreTest, ATapSelectsInTheCoresGroupOrWarnsThenCloses)
{
    struct Case
    {
        const char *group;
        bool picks;
    };
    for (const Case &c : {Case{"Proxy", true}, Case{"Balance", false}}) {
        SCOPED_TRACE(c.group);
        const QString group = QString::fromLatin1(c.group);
        const std::optional<QString> before = coreGroup(group).value_or(Group{}).now;
        LmLineSheet *opened = openSheet(group);
        ASSERT_NE(opened, nullptr);
        const qsizetype notices = dialogs->notices().size();
        core.relay->sent.clear();

        opened->list()->activateRow(opened->list()->rowOfKey(QStringLiteral("jp")), 0);
        scene->settle();
        EXPECT_EQ(sheet(), nullptr) << "the sheet closed";
        if (c.picks) {
            ASSERT_TRUE(settleUntil([&] {
                return coreGroup(group).value_or(Group{}).now == QStringLiteral("jp")
                       && home->lineCard()->name()->text() == QStringLiteral("jp");
            })) << "the core reports the choice and the card shows it";
            const QList<SentCall> changes = core.relay->calls(QStringLiteral("changeProxy"));
            ASSERT_EQ(changes.size(), 1);
            EXPECT_EQ(nlohmann::json::parse(changes.front().arguments.toStdString()),
                      (nlohmann::json{{"group-name", "Proxy"}, {"proxy-name", "jp"}}));
            EXPECT_EQ(dialogs->notices().size(), notices);
        } else {
            EXPECT_EQ(dialogs->notices().size(), notices + 1) << "a group that takes no pick warns";
            EXPECT_TRUE(core.relay->calls(QStringLiteral("changeProxy")).isEmpty());
            awaitTask(action().updateGroups());
            EXPECT_EQ(coreGroup(group).value_or(Group{}).now, before);
        }
    }
}

TEST_F(LineSheetCoreTest, ASheetWhoseGroupWentIsEmpty)
{
    LmLineSheet *opened = openSheet(QStringLiteral("Proxy"));
    ASSERT_NE(opened, nullptr);
    ASSERT_FALSE(opened->list()->names().isEmpty());
    ASSERT_EQ(core.configure(configFor(upstream.port, testUrl(), false)), QString());
    awaitTask(action().updateGroups());
    scene->settle();
    ASSERT_EQ(sheet(), opened);
    EXPECT_FALSE(opened->content().found);
    EXPECT_TRUE(opened->list()->names().isEmpty());
}

} // namespace linesheetcoretest
