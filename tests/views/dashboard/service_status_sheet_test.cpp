/*
 * Drives the service status sheet and the service management page on a fake core and checks rows,
 * answers and stored settings. ServiceSheetTest opens the sheet from a spawned task that writes
 * its answer into a shared Outcome, while the tests steer the core's answers and the app settings
 * through one RouteScene. ServiceManagePage reuses that fixture but mounts its view straight into
 * the scene, without a sheet host. State changes are followed by settle() where the test needs
 * queued work done before it looks at the widgets.
 */
#include "app/providers/ip_quality_cells.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/providers/outbound_ip_cells.h"
#include "app/providers/route_tracker.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/service_manage_view.h"
#include "app/views/dashboard/service_status_sheet.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/lists/super_reorderable_list.h"

#include "tests/views/dashboard/dashboard_test_support.h"
#include "tests/views/dashboard/route_cards_test_support.h"

#include <gtest/gtest.h>

namespace servicestatussheettest {

using routecardstest::RouteScene;
using routecardstest::ServiceAnswer;
using routecardstest::SheetHost;
using routecardstest::idsExcept;
using routecardstest::serviceAnswers;
using T = ServiceTarget;

class ServiceSheetTest : public ::testing::Test
{
protected:
    // What the sheet answered; shared with the task, which may end after
    // the test.
    struct Outcome
    {
        std::optional<T> result;
        bool closed = false;
    };

    // The route is followed, as the dashboard's cards have it.
    void SetUp() override
    {
        s.scene.container().notifier(routeTrackerProvider).attach();
        s.settle();
    }
    void TearDown() override { s.scene.container().notifier(routeTrackerProvider).detach(); }

    // Returns null when no sheet is found, so callers assert before using it. Each call starts a
    // fresh host and a fresh Outcome; an earlier task keeps writing to its own.
    ServiceStatusSheet *open(QSize size = QSize(1200, 800))
    {
        host = std::make_unique<SheetHost>(s, size);
        outcome = std::make_shared<Outcome>();
        // Both values go in as parameters, not captures: a coroutine copies its parameters into
        // its frame, while captures would die with the temporary lambda at the first suspension.
        // The QPointer turns null if the page is deleted first.
        cells::spawn(
            [](std::shared_ptr<Outcome> outcome, QPointer<QWidget> page) -> QCoro::Task<> {
                outcome->result = co_await showServiceStatusSheet(page);
                outcome->closed = true;
            }(outcome, host->page),
            QStringLiteral("sheet test"));
        s.settle();
        return host->find<ServiceStatusSheet>();
    }

    // Declaration order matters here: the timer source outlives its installation, both outlive the
    // scene, and the host is destroyed before the scene it stands on.
    SteppedTimerSource timers;
    ScopedTimerSource installed{timers};
    RouteScene s{{ipQualityProvider.overrideWith(routecardstest::everyAddressIs<IpType::residential>)}};
    std::unique_ptr<SheetHost> host;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

TEST_F(ServiceSheetTest, CheckAllChecksEveryEnabledServiceAndIsBusyWhileAnyProbes)
{
    ServiceStatusSheet *sheet = open();
    // The setting stores what is disabled, so idsExcept names the services that stay on. It is
    // stored after the sheet opened, which makes the rows follow a live change.
    s.store([](AppSettingProps &p) { p.disabledServices = idsExcept({"google", "netflix", "spotify"}); });
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows().size(), 3);
    EXPECT_TRUE(s.core->checkedServices().isEmpty()) << "the sheet registers no service";

    // While held, the core records the requests but leaves them unanswered, which keeps the rows
    // probing long enough to be looked at.
    s.core->hold = true;
    sheet->checkAll();
    s.settle();
    QStringList checked = s.core->checkedServices();
    // Sorted because the order in which the requests go out is not part of what is tested.
    checked.sort();
    EXPECT_EQ(checked, (QStringList{"google", "netflix", "spotify"}));
    EXPECT_TRUE(sheet->isChecking());
    for (ServiceRow *row : sheet->rows())
        EXPECT_FALSE(row->checkButton()->hasOnPressed()) << "a probing row cannot be checked again";

    // Set before release(), so the waiting requests meet it. Only netflix gets an entry of its
    // own, yet the other two rows must stop probing as well.
    s.core->answers[CoreMethod::serviceCheck] = {serviceAnswers({{.name = "netflix", .status = "blocked"}})};
    s.core->release();
    s.settle();
    EXPECT_FALSE(sheet->isChecking());
    for (ServiceRow *row : sheet->rows())
        EXPECT_TRUE(row->checkButton()->hasOnPressed());

    // Row 1 is netflix. Its single check comes on top of the three from checkAll(), hence four
    // requests with netflix last.
    sheet->rows().at(1)->check();
    s.settle();
    EXPECT_EQ(s.core->checkedServices().size(), 4);
    EXPECT_EQ(s.core->checkedServices().last(), "netflix");
}

TEST_F(ServiceSheetTest, ARowShowsTheTimeOfItsCheckAndRegistersItsNodeUntilTheSheetCloses)
{
    // Built from local time, so the tooltip expected below reads 03:04:05 in whatever time zone
    // the test runs.
    const qint64 at = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime).toMSecsSinceEpoch();
    s.core->answers[CoreMethod::serviceCheck] = {
        serviceAnswers({{.name = "google", .delay = 85, .chains = {"Tokyo 01"}, .checkedAt = at}})};
    ServiceStatusSheet *sheet = open();
    s.store([](AppSettingProps &p) { p.disabledServices = idsExcept({"google", "github"}); });
    sheet->checkAll();
    s.settle();
    ServiceRow *google = sheet->rows().at(0);
    EXPECT_EQ(google->trailingTooltip(), "Checked at 2026-01-02 03:04:05");
    EXPECT_EQ(sheet->shownNodeOf(T::google), "Tokyo 01");
    // Taken while the sheet is open: at least one lookup shows that its node was registered, and
    // the same number serves as the baseline after closing.
    const int lookups = int(s.core->argumentsOf(CoreMethod::outboundIp).size());
    EXPECT_GE(lookups, 1);

    // Tapping a row closes the sheet with its service.
    google->tap();
    s.settle();
    EXPECT_TRUE(outcome->closed);
    EXPECT_EQ(outcome->result, T::google);
    EXPECT_EQ(host->find<ServiceStatusSheet>(), nullptr);

    // Released: a new route looks the node up no more.
    s.setProxied(true);
    EXPECT_EQ(int(s.core->argumentsOf(CoreMethod::outboundIp).size()), lookups);
}

TEST_F(ServiceSheetTest, DismissingAnswersNothing)
{
    open();
    auto *nested = host->find<NestedPagedSheet>();
    ASSERT_TRUE(nested);
    nested->handleDismiss();
    s.settle();
    // An untouched Outcome has an empty result too; only closed tells a dismissed sheet from one
    // that is still open.
    EXPECT_TRUE(outcome->closed);
    EXPECT_EQ(outcome->result, std::nullopt);
}

TEST_F(ServiceSheetTest, TheSheetWideAndNarrowLightAndDark)
{
    const qint64 at = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime).toMSecsSinceEpoch();
    // The answers differ on purpose: netflix has no checkedAt, chatgpt has no delay, and two carry
    // a status and a region, so the images cover rows with missing parts.
    s.core->answers[CoreMethod::serviceCheck] = {serviceAnswers({
        {.name = "google", .delay = 85, .chains = {"P", "G"}, .checkedAt = at},
        {.name = "github", .delay = 140, .chains = {"P", "G"}, .checkedAt = at},
        {.name = "netflix", .status = "originals-only", .delay = 320, .chains = {"P", "G"}, .region = "US"},
        {.name = "chatgpt", .status = "unsupported-region", .chains = {"P", "G"}, .region = "HK", .checkedAt = at},
    })};
    for (const QSize size : {QSize(1200, 800), QSize(400, 800)}) {
        ServiceStatusSheet *sheet = open(size);
        ASSERT_TRUE(sheet);
        s.store([](AppSettingProps &p) {
            p.disabledServices = idsExcept({"google", "github", "netflix", "chatgpt", "tiktok"});
            p.currentService = "github";
        });
        // Four of the five enabled rows are checked; the fifth stays in its unchecked look for the
        // image.
        sheet->rows().at(0)->check();
        sheet->rows().at(1)->check();
        sheet->rows().at(2)->check();
        sheet->rows().at(3)->check();
        s.settle();
        dashboardtest::expectLightAndDark(s.scene, size.width() > 600 ? "service-sheet-wide" : "service-sheet-narrow");
        // Dismissed before the next pass replaces the host, so this pass's task ends with its
        // sheet.
        host->find<NestedPagedSheet>()->handleDismiss();
        s.settle();
    }
}

class ServiceManagePage : public ServiceSheetTest
{
protected:
    ServiceManageView *mount(QSize size = QSize(400, 900))
    {
        auto *view = s.scene.mount(makeScreen<ServiceManageView>(&s.scene.window()), size);
        s.settle();
        return view;
    }
    // Reads the container anew on each call and returns a copy; a value kept from before a tap
    // does not change with it.
    [[nodiscard]] AppSettingProps settings() { return s.scene.container().read(appSettingProvider); }
};

TEST_F(ServiceManagePage, TheLastEnabledServiceIsLockedUntilASecondComesOn)
{
    ServiceManageView *view = mount();
    s.store([](AppSettingProps &p) { p.disabledServices = idsExcept({"github"}); });
    // Unlike the sheet, the page lists disabled services too: 13 items although a single one is
    // enabled.
    ASSERT_EQ(view->items().size(), 13);
    ServiceManageRow *github = view->rowAt(1);
    ASSERT_TRUE(github);
    EXPECT_TRUE(github->item().locked);
    github->tap();
    s.settle();
    // 13 services less the enabled github leave 12 disabled; 13 here would mean the tap had
    // switched off the last one.
    EXPECT_EQ(settings().disabledServices.size(), 12) << "a locked row ignores taps";

    // Row 0 comes on, which makes two enabled services, so the lock must leave github and not move
    // to the new one.
    view->rowAt(0)->tap();
    s.settle();
    EXPECT_FALSE(view->rowAt(0)->item().locked);
    EXPECT_FALSE(view->rowAt(1)->item().locked);
    EXPECT_TRUE(view->rowAt(0)->item().enabled);
}

TEST_F(ServiceManagePage, DraggingTheThirdRowToTheTopStoresEveryIdWithItFirst)
{
    ServiceManageView *view = mount();
    EXPECT_EQ(defaultServicePage.autoScrollFactor, 50);
    // Moves index 2 to index 0 through the list's own call, with no pointer events involved.
    view->list()->reorderItem(2, 0);
    s.settle();
    const QList<QString> order = settings().serviceOrder;
    // The stored order holds all 13 ids, not just the moved one, and both the page and the enabled
    // services must follow it.
    ASSERT_EQ(order.size(), 13);
    EXPECT_EQ(order.first(), "youtube");
    EXPECT_EQ(view->items().first().target, T::youtube);
    EXPECT_EQ(s.scene.container().read(enabledServiceTargetsProvider).first(), T::youtube);
}

TEST_F(ServiceManagePage, ThePageWideAndNarrowLightAndDark)
{
    for (const QSize size : {QSize(1200, 900), QSize(400, 900)}) {
        mount(size);
        // Three services are switched off after mounting, so the images show enabled and disabled
        // rows side by side.
        s.store([](AppSettingProps &p) { p.disabledServices = {"netflix", "tiktok", "bilibili"}; });
        dashboardtest::expectLightAndDark(s.scene, size.width() > 600 ? "service-manage-wide" : "service-manage-narrow");
    }
}

} // namespace servicestatussheettest
