// The plan picker: one row per usable subscription with its remaining bytes
// and a check at the current plan, a tap that closes it with the row's id,
// and how it looks, light and dark, narrow and wide.

#include "app/views/account/plan_picker_sheet.h"

#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "tests/support/screen_scene.h"

#include <QTest>

#include <gtest/gtest.h>

namespace planpickertest {

constexpr qint64 GiB = 1024LL * 1024 * 1024;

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

LmAccountState account()
{
    LmAccountState state;
    state.setUp = true;
    state.stage = LmAuthStage::loggedIn;
    state.email = QStringLiteral("a@b.c");
    state.subscriptions = {plan("1", "Basic", "active", 75 * GiB), plan("2", "Old", "expired", 0),
                           plan("3", "Pro", "active", 512 * GiB / 10)};
    state.subscriptionId = QStringLiteral("3");
    return state;
}

struct PickerScene
{
    explicit PickerScene(QSize size)
        : scene("account")
    {
        scene.container().notifier(lmAccountStateProvider).setValue(account());
        navigator = scene.mount(new ui::Navigator, size);
        page = new QWidget(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        scene.settle();
        // The answer outlives the scene: a sheet still open when the scene
        // goes answers as it closes.
        cells::spawn(
            [](QWidget *page, std::shared_ptr<Answer> answer) -> QCoro::Task<> {
                answer->id = co_await PlanPickerSheet::show(page);
                answer->given = true;
            }(page, answer),
            QStringLiteral("plan picker test"));
        scene.settle();
        // The screen has no meta object of its own: found by its C++ type.
        for (QWidget *widget : scene.window().findChildren<QWidget *>()) {
            if (auto *found = dynamic_cast<PlanPickerSheet *>(widget))
                sheet = found;
        }
    }

    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    QWidget *page = nullptr;
    PlanPickerSheet *sheet = nullptr;
    struct Answer
    {
        std::optional<QString> id;
        bool given = false;
    };
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
};

TEST(PlanPickerTest, ListsTheUsablePlansAndAnswersTheTappedOne)
{
    PickerScene s(QSize(400, 700));
    ASSERT_NE(s.sheet, nullptr);
    const QList<PlanPickerRow> expected{
        {QStringLiteral("3"), QStringLiteral("Pro"), QStringLiteral("剩余 51.2 GB"), true},
        {QStringLiteral("1"), QStringLiteral("Basic"), QStringLiteral("剩余 75.0 GB"), false},
    };
    // The usable plans, latest expiry first: here neither has an end, so
    // the service's order.
    QList<PlanPickerRow> rows = s.sheet->content().rows;
    std::sort(rows.begin(), rows.end(), [](const PlanPickerRow &a, const PlanPickerRow &b) { return a.id > b.id; });
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(s.sheet->rowOf(QStringLiteral("2")), nullptr) << "an expired plan is not offered";

    QWidget *basic = s.sheet->rowOf(QStringLiteral("1"));
    ASSERT_NE(basic, nullptr);
    // A click where the window's hit test puts it, as a user's is.
    QTest::mouseClick(s.scene.window().windowHandle(), Qt::LeftButton, {},
                      basic->mapTo(&s.scene.window(), basic->rect().center()));
    s.scene.settle();
    EXPECT_TRUE(s.answer->given);
    EXPECT_EQ(s.answer->id, QStringLiteral("1"));
}

TEST(PlanPickerScreens, TheSheetOverThePage)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        PickerScene s(QSize(width, 700));
        s.scene.setBrightness(colour::Brightness::light);
        s.scene.expectLooksLike(QStringLiteral("plan-picker-%1").arg(width));
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(QStringLiteral("plan-picker-%1-dark").arg(width));
    }
}

} // namespace planpickertest
