// The line sheet over cell overrides: its rows in the core's order with
// their delays, test phases and the selection mark, "测速" asking a delay test
// of the one group, a tap that selects and closes, a group that takes no
// pick, a group that is gone, and how the sheet and the plan picker look.

#include "app/views/simple_home/line_sheet.h"
#include "app/views/simple_home/plan_picker.h"

#include "app/models/account_portal.h"
#include "app/models/proxies_view_state.h"
#include "app/actions/lm_account.h"
#include "app/actions/proxies_action.h"
#include "app/providers/dialogs.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/proxy_selection.h"
#include "app/widgets/account_portal/lm_line_list.h"
#include "app/widgets/account_portal/lm_pressable.h"

#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"

#include <QTest>

#include <gtest/gtest.h>

namespace linesheettest {

// The LL suffix makes the arithmetic 64-bit; 100 * GiB is 107374182400, far beyond a 32-bit int.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// Records the groups it is asked to test.
class RecordingProxiesAction final : public ProxiesAction
{
public:
    // The list is shared with the scene, so a test can read the record without reaching for the
    // action.
    RecordingProxiesAction(cells::ProviderContainer &container, std::shared_ptr<QList<QStringList>> asked)
        : ProxiesAction(container)
        , _asked(std::move(asked))
    {
    }
    // Adds one entry per call, holding the names of all groups passed, and finishes without
    // testing anything. The number of entries therefore tells how often it was called.
    QCoro::Task<> delayTestGroups(QList<Group> groups) override
    {
        QStringList names;
        for (const Group &group : groups)
            names.append(group.name);
        _asked->append(names);
        co_return;
    }
    // Goes into the same list, told apart by the leading "select": a pick reads {"select",
    // "Proxy", "hk"}, a speed test {"Proxy"}. It records at once, so no test has to wait for a
    // debounce.
    void changeProxyDebounce(const QString &groupName, const QString &proxyName) override
    {
        _asked->append({QStringLiteral("select"), groupName, proxyName});
    }

private:
    std::shared_ptr<QList<QStringList>> _asked;
};

// One row as the overrides report it. A delay of nullopt means no result, while 0 is a stored
// result that is read out as "--" all the same.
struct Line
{
    QString name;
    std::optional<qint64> delay;
    bool testing = false;
};

// Only the names of the lines go into the group; their delays and test states reach the sheet
// through the delay overrides.
Group group(const QString &name, GroupType type, const QList<Line> &lines)
{
    Group g;
    g.name = name;
    g.type = type;
    for (const Line &line : lines)
        g.all.append(Proxy{.name = line.name});
    return g;
}

// One line for each state a row can show: jp is the one the overrides mark as selected, sg has a
// zero delay, tw has none, and kr is under test.
const QList<Line> kLines{
    {QStringLiteral("hk"), 120},          {QStringLiteral("jp"), 200},
    {QStringLiteral("us"), 500},          {QStringLiteral("sg"), 0},
    {QStringLiteral("tw"), std::nullopt}, {QStringLiteral("kr"), std::nullopt, true},
};

// Opens a sheet on a page with its data fixed by overrides. The recorder of notices is installed
// before the sheet is shown, so a tap's warning lands in it.
struct SheetScene
{
    SheetScene(GroupType type, QSize size, const QString &opened = QStringLiteral("Proxy"))
        : scene("simple_home", {.overrides = overrides(type)})
    {
        previousDialogs = installDialogs(dialogs);
        navigator = scene.mount(new ui::Navigator, size);
        page = new QWidget(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        scene.settle();
        LmLineSheet::show(page, opened);
        scene.settle();
        sheet = find<LmLineSheet>();
    }
    // The installed dialogs outlive the scene unless put back. This body runs before the members
    // are destroyed, so the recorder is still alive at the swap.
    ~SheetScene() { installDialogs(previousDialogs); }

    // Gives the first match, or null when there is none; the tap test relies on that null to see
    // that the sheet has closed.
    template <class T>
    T *find()
    {
        // Screens have no meta object of their own: found by their C++ type.
        for (QWidget *widget : scene.window().findChildren<QWidget *>()) {
            if (auto *found = dynamic_cast<T *>(widget))
                return found;
        }
        return nullptr;
    }

    // Runs while `scene` is being constructed, so it may only use members declared before it.
    QList<cells::Override> overrides(GroupType type)
    {
        // "Proxy" is the only group, so a sheet opened for another name finds nothing.
        return {
            currentGroupsStateProvider.overrideWithValue(GroupsState{.value = {group(QStringLiteral("Proxy"), type,
                                                                                    kLines)}}),
            selectedProxyNameProvider.overrideWith([](cells::Ref &, const QString &) -> std::optional<QString> {
                // The same answer for every group and at all times: a tap is recorded but does not
                // move the mark.
                return QStringLiteral("jp");
            }),
            delayProvider.overrideWith([](cells::Ref &, const DelayKey &key) -> std::optional<qint64> {
                // Matched by proxy name alone; the rest of the key is ignored. An unknown name
                // gets the same nullopt as tw, which has no result.
                for (const Line &line : kLines)
                    if (line.name == key.proxyName)
                        return line.delay;
                return std::nullopt;
            }),
            delayTestPhaseProvider.overrideWith([](cells::Ref &, const DelayKey &key) -> std::optional<DelayTestPhase> {
                for (const Line &line : kLines)
                    if (line.name == key.proxyName && line.testing)
                        return DelayTestPhase::running;
                return std::nullopt;
            }),
            proxiesActionProvider.overrideWith([asked = asked](cells::Ref &ref) {
                // The capture copies the shared_ptr, so the action writes into the very list the
                // test reads.
                return std::shared_ptr<ProxiesAction>(std::make_shared<RecordingProxiesAction>(ref.container(), asked));
            }),
        };
    }

    // Has to stay above `scene`: members are initialised in the order of declaration, and the
    // overrides made for `scene` copy this pointer.
    std::shared_ptr<QList<QStringList>> asked = std::make_shared<QList<QStringList>>();
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<Dialogs> previousDialogs;
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    QWidget *page = nullptr;
    // Set once by the constructor and not cleared when the sheet closes, so a test that closes it
    // must ask find() again.
    LmLineSheet *sheet = nullptr;
};

TEST(LineSheet, RowsInTheCoresOrderWithDelaysTestsAndTheMark)
{
    SheetScene s(GroupType::Selector, QSize(400, 800));
    ASSERT_NE(s.sheet, nullptr);
    LmLineList *list = s.sheet->list();
    EXPECT_EQ(list->names(), (QStringList{"hk", "jp", "us", "sg", "tw", "kr"}));
    struct Row
    {
        const char *name;
        LmLineRowContent expected;
    };
    // One row per kind: plain, selected, zero delay and under test. The names check above already
    // covers the order of all six.
    const QList<Row> rows{
        {"hk", {.name = "hk", .selected = false, .testing = false, .delay = 120}},
        {"jp", {.name = "jp", .selected = true, .testing = false, .delay = 200}},
        {"sg", {.name = "sg", .selected = false, .testing = false, .delay = 0}},
        {"kr", {.name = "kr", .selected = false, .testing = true, .delay = std::nullopt}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const LmLineRowContent *content = list->rowContent(QString::fromLatin1(row.name));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(*content, row.expected);
    }
    // What a reader hears of a row: its name and its delay, "--" for none.
    EXPECT_EQ(list->painter()->accessibleDescription(list->modelIndex(list->rowOfKey("sg")), 0), "--");
    // A positive delay is read with its unit; sg's 0 above counts as no delay.
    EXPECT_EQ(list->painter()->accessibleDescription(list->modelIndex(list->rowOfKey("hk")), 0), "120 ms");
}

TEST(LineSheet, TheSpeedTestAsksForTheOneGroup)
{
    SheetScene s(GroupType::Selector, QSize(400, 800));
    ASSERT_NE(s.sheet, nullptr);
    auto *test = s.sheet->findChild<LmPressable *>(QStringLiteral("lmLineTest"));
    ASSERT_NE(test, nullptr);
    // The click goes to the window, so the button's centre is mapped from its own coordinates to
    // the window's.
    QTest::mouseClick(s.scene.window().windowHandle(), Qt::LeftButton, {},
                      test->mapTo(&s.scene.window(), test->rect().center()));
    s.scene.settle();
    // One entry with one name: a single request, for this group and no other.
    EXPECT_EQ(*s.asked, (QList<QStringList>{{QStringLiteral("Proxy")}}));
}

TEST(LineSheet, ATapSelectsOrWarnsThenCloses)
{
    struct Case
    {
        const char *name;
        GroupType type;
        int notices;
    };
    for (const Case &c : {Case{"a selector takes the pick", GroupType::Selector, 0},
                          Case{"a load balancer warns", GroupType::LoadBalance, 1}}) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, since the tap closes the sheet and the records must start
        // empty.
        SheetScene s(c.type, QSize(400, 800));
        ASSERT_NE(s.sheet, nullptr);
        s.sheet->list()->activateRow(s.sheet->list()->rowOfKey(QStringLiteral("hk")), 0);
        s.scene.settle();
        EXPECT_EQ(s.find<LmLineSheet>(), nullptr) << "the sheet closed";
        EXPECT_EQ(s.dialogs->notices().size(), c.notices);
        const QList<QStringList> selected{{QStringLiteral("select"), QStringLiteral("Proxy"), QStringLiteral("hk")}};
        // A group that takes no pick must leave the record empty, so the warning comes instead of
        // the selection and not beside it.
        EXPECT_EQ(*s.asked, c.notices == 0 ? selected : QList<QStringList>{});
    }
}

TEST(LineSheet, AGroupThatIsGoneGivesAnEmptySheet)
{
    // The sheet still opens for a name no group has; only its content reports that nothing was
    // found.
    SheetScene s(GroupType::Selector, QSize(400, 800), QStringLiteral("Gone"));
    ASSERT_NE(s.sheet, nullptr);
    EXPECT_FALSE(s.sheet->content().found);
    EXPECT_TRUE(s.sheet->list()->names().isEmpty());
}

TEST(SimpleHomeSheetScreens, TheLineSheet)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        SheetScene s(GroupType::Selector, QSize(width, 800));
        s.scene.expectLooksLike(QStringLiteral("line-sheet-%1").arg(width));
        // The same sheet is repainted dark, which also shows that an open sheet follows a change
        // of brightness.
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(QStringLiteral("line-sheet-%1-dark").arg(width));
    }
}

// Used and remaining always add up to 100 GiB: 75 GiB left gives 25 GiB used. `remaining` must not
// exceed 100 GiB, or the used part turns negative. Each plan serves a config, the expired one too,
// so only its status sets it apart.
LmSubscription plan(const QString &id, const QString &name, const QString &status, qint64 remaining)
{
    LmSubscription s;
    s.id = id;
    s.planName = name;
    s.status = status;
    s.quotaBytes = 100 * GiB;
    s.usedBytes = 100 * GiB - remaining;
    s.remainingBytes = remaining;
    s.servesConfig = true;
    s.clashUrl = QStringLiteral("https://portal.test/sub/") + id;
    return s;
}

TEST(SimpleHomeSheetScreens, ThePlanPickerAnswersTheTappedPlan)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        ScreenScene scene("simple_home");
        LmAccountState state;
        state.setUp = true;
        state.stage = LmAuthStage::loggedIn;
        // Multiplying before dividing keeps the fraction: 512 * GiB / 10 is about 51.2 GiB, where
        // 512 / 10 first would give 51.
        state.subscriptions = {plan("1", "Basic", "active", 75 * GiB), plan("2", "Old", "expired", 0),
                               plan("3", "Pro", "active", 512 * GiB / 10)};
        // Pro is the current plan, so the later tap on Basic has to answer something other than
        // what was already set.
        state.subscriptionId = QStringLiteral("3");
        scene.container().notifier(lmAccountStateProvider).setValue(state);
        auto *navigator = scene.mount(new ui::Navigator, QSize(width, 700));
        auto *page = new QWidget(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        scene.settle();
        // Shared with the coroutine, which may still be waiting when this scope is left by a
        // failed assertion.
        auto answer = std::make_shared<std::optional<QString>>();
        // The lambda takes parameters and captures nothing: parameters are copied into the
        // coroutine's frame, while captures would die with the temporary lambda at the end of this
        // statement, before the picker answers.
        cells::spawn(
            [](QWidget *page, std::shared_ptr<std::optional<QString>> answer) -> QCoro::Task<> {
                *answer = co_await LmPlanPicker::show(page);
            }(page, answer),
            QStringLiteral("plan picker test"));
        scene.settle();
        scene.expectLooksLike(QStringLiteral("plan-picker-%1").arg(width));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(QStringLiteral("plan-picker-%1-dark").arg(width));
        LmPlanPicker *picker = nullptr;
        for (QWidget *widget : scene.window().findChildren<QWidget *>()) {
            if (auto *found = dynamic_cast<LmPlanPicker *>(widget))
                picker = found;
        }
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->rowOf(QStringLiteral("2")), nullptr) << "an expired plan is not offered";
        QWidget *basic = picker->rowOf(QStringLiteral("1"));
        ASSERT_NE(basic, nullptr);
        QTest::mouseClick(scene.window().windowHandle(), Qt::LeftButton, {},
                          basic->mapTo(&scene.window(), basic->rect().center()));
        // Lets the picker close and the waiting coroutine resume; only then is the answer written.
        scene.settle();
        // An optional that is still empty compares unequal, so a picker that never answered fails
        // here without a crash.
        EXPECT_EQ(*answer, QStringLiteral("1"));
    }
}

} // namespace linesheettest
