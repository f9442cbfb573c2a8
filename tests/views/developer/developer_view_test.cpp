/*
 * Drives the developer page through its row widgets and checks what each tap leaves behind: the
 * stored setting, the log list, the store calls and the open routes. DeveloperScene mounts the
 * page on a navigator and overrides the store action with RecordingStore, so that pruning and
 * clearing only raise counters the tests read back. The prune and clear cases let the event loop
 * run before they read those counters, as a tap only starts the work.
 */
#include "app/views/developer/developer_view.h"

#include "app/l10n/l10n.h"
#include "app/models/log.h"
#include "app/actions/store_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/lists/settings_rows.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>

namespace developerviewtest {

// A store action that only counts its calls.
class RecordingStore final : public StoreAction
{
public:
    using StoreAction::StoreAction;
    QCoro::Task<> shakingStore() override
    {
        ++shakes;
        co_return;
    }
    QCoro::Task<> handleClear() override
    {
        ++clears;
        co_return;
    }
    int shakes = 0;
    int clears = 0;
};

struct DeveloperScene
{
    // The store override hands back the same object it keeps in `store`, so the page calls the
    // very instance whose counters the tests read.
    explicit DeveloperScene(QSize size = {1200, 800})
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(QStringLiteral("developer"), {.overrides = {storeActionProvider.overrideWith([this](cells::Ref &ref) {
                    store = std::make_shared<RecordingStore>(ref.container());
                    return std::static_pointer_cast<StoreAction>(store);
                })}})
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = makeScreen<DeveloperView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        // The page asks its questions over the root navigator.
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        logs = scene.container().listen(logsProvider, [](const auto &) {});
        scene.settle();
    }

    ~DeveloperScene()
    {
        // The scope goes before the navigator it refers to. Deleting the navigator takes the page,
        // its child, along, and what that posts is delivered while the scene and the store still
        // exist.
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    // The plain row titled `title`.
    [[nodiscard]] ListItem *row(const QString &title) const
    {
        // Climbs from the matching text to its nearest ListItem ancestor. A matching text outside
        // such a row is passed over and the search goes on; null means no row has the title.
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            auto *text = dynamic_cast<RowText *>(widget);
            if (!text || text->text() != title)
                continue;
            for (QWidget *up = text->parentWidget(); up; up = up->parentWidget())
                if (auto *item = dynamic_cast<ListItem *>(up))
                    return item;
        }
        return nullptr;
    }

    [[nodiscard]] bool developerMode() { return scene.container().read(appSettingProvider).developerMode; }

    // Members are initialised in declaration order, so standing first loads the English catalogue
    // before the scene and the page are built. The value itself carries nothing.
    bool english;
    // Null until the override's factory runs, hence the null checks in the tests. It is declared
    // before the scene so that it already exists when the factory assigns it.
    std::shared_ptr<RecordingStore> store;
    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    QPointer<DeveloperView> page;
    std::unique_ptr<ui::RootNavigatorScope> root;
    cells::Subscription logs;
};

TEST(DeveloperView, Looks)
{
    for (const QSize size : {QSize(400, 700), QSize(1200, 700)}) {
        DeveloperScene s(size);
        // Developer mode is switched on first, so the pictures show the page with the switch on.
        s.page->modeRow()->tap();
        s.scene.settle();
        const QString name = QStringLiteral("developer-%1").arg(size.width());
        s.scene.expectLooksLike(name);
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(name + QStringLiteral("-dark"));
    }
}

TEST(DeveloperView, SwitchFollowsAndWritesTheSetting)
{
    DeveloperScene s;
    s.page->modeRow()->tap();
    s.scene.settle();
    EXPECT_TRUE(s.developerMode());
    // The second tap shows that the row toggles; a row that could only switch the mode on would
    // pass with one.
    s.page->modeRow()->tap();
    s.scene.settle();
    EXPECT_FALSE(s.developerMode());
    // The page stays open with the switch off.
    EXPECT_FALSE(s.page.isNull());
    EXPECT_EQ(s.page->modeRow()->toggleControl()->value(), false);
}

TEST(DeveloperView, LogsTestSixTimesKeepsTheNewest5000)
{
    DeveloperScene s;
    ListItem *logsTest = s.row(QStringLiteral("Logs test"));
    ASSERT_NE(logsTest, nullptr);
    logsTest->tap();
    // Read straight after the tap, without settling: the entries must be in the list by the time
    // tap() returns.
    EXPECT_EQ(s.scene.container().read(logsProvider).size(), 1000);
    // Five more taps make 6 x 1000 = 6000 entries written, of which 5000 may stay, so the oldest
    // 1000 have to go.
    for (int i = 0; i < 5; ++i)
        logsTest->tap();
    const auto logs = s.scene.container().read(logsProvider);
    ASSERT_EQ(logs.size(), 5000);
    // The newest entry is the last, at index 4999. Each tap numbers its entries from 0, so the
    // last one starts with "[999]", and a size above 5 means some text follows that prefix.
    const LogPtr newest = logs[logs.size() - 1];
    EXPECT_TRUE(newest->payload.startsWith(QStringLiteral("[999]"))) << newest->payload.toStdString();
    EXPECT_GT(newest->payload.size(), 5);
    EXPECT_EQ(newest->logLevel, LogLevel::info);
}

TEST(DeveloperView, PruneCacheCallsTheStoreOnceWithoutAQuestion)
{
    DeveloperScene s;
    ListItem *prune = s.row(QStringLiteral("Prune cache"));
    ASSERT_NE(prune, nullptr);
    prune->tap();
    s.scene.settle();
    runPosted();
    ASSERT_NE(s.store, nullptr);
    EXPECT_EQ(s.store->shakes, 1);
    EXPECT_EQ(s.store->clears, 0);
    // A question would have added a route; only the page's own is there.
    EXPECT_EQ(s.navigator->routes().size(), 1u);
}

TEST(DeveloperView, ClearDataOnlyAfterConfirm)
{
    const struct
    {
        const char *name;
        std::any answer;
        // An empty std::any stands for a dialog closed without a choice, which must count as a
        // refusal just like false.
        int clears;
    } cases[] = {{"cancel", false, 0}, {"dismissed", std::any(), 0}, {"confirm", true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DeveloperScene s;
        testsupport::DialogAnswers answers(s.navigator);
        answers.answers = {c.answer};
        ListItem *clear = s.row(QStringLiteral("Clear data"));
        ASSERT_NE(clear, nullptr);
        clear->tap();
        ASSERT_TRUE(spinUntil([&] { return answers.asked().size() == 1; }));
        EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Tip"));
        EXPECT_EQ(answers.asked()[0].text, QStringLiteral("Are you sure you want to clear all data?"));
        EXPECT_EQ(answers.asked()[0].buttons, QStringList({"Cancel", "Confirm"}));
        ASSERT_NE(s.store, nullptr);
        // Only an expected call can be waited for: a wait for zero would succeed at once and prove
        // nothing.
        if (c.clears) {
            EXPECT_TRUE(spinUntil([&] { return s.store->clears == c.clears; }));
        } else {
            // The page resumes from the event loop after the answer: what was
            // posted by then has run once the posted events are delivered.
            runPosted();
            EXPECT_EQ(s.store->clears, 0);
        }
        EXPECT_EQ(s.store->shakes, 0);
    }
}

} // namespace developerviewtest
