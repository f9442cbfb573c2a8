/*
 * Tests the plain functions that turn probe entries, saved ids and service lists into what the
 * service card and its management rows show, with no widget mounted. The first tests run cases
 * through functions for the status label, the current service, the page index, the dots, the page
 * and the aside. The later ones use a fixture over a provider container: settings are written
 * directly or through SettingsAction, and the rows, the enabled list and the card content are read
 * back from the cells derived from them.
 */
#include "app/actions/settings_action.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/service_status_content.h"

#include "tests/views/dashboard/route_cards_test_support.h"

#include <gtest/gtest.h>

namespace servicestatuscontenttest {

using T = ServiceTarget;

// Sets the status and leaves the other fields at their defaults, so a test adds just the ones it
// is about.
ServiceCheck checkOf(ServiceProbeStatus status)
{
    return ServiceCheck{}.copyWith([status](ServiceCheck &c) { c.status = status; });
}

TEST(ServiceStatusContent, StatusLabelsAndTones)
{
    struct Case
    {
        std::optional<ServiceProbeStatus> status;
        ProbePhase phase;
        const char *label;
        StatusTone tone;
    };
    using S = ServiceProbeStatus;
    // The phase can overrule the check: an available service that is being probed again reads as
    // loading. With no check at all, a failed phase reads as a failed check, while empty and fresh
    // both read as not checked.
    const Case cases[] = {
        {S::available, ProbePhase::fresh, "Available", StatusTone::success},
        {S::unavailable, ProbePhase::fresh, "Unavailable", StatusTone::error},
        {S::restricted, ProbePhase::fresh, "Access restricted", StatusTone::warning},
        {S::disallowedIsp, ProbePhase::fresh, "Disallowed ISP", StatusTone::warning},
        {S::blocked, ProbePhase::fresh, "Blocked", StatusTone::warning},
        {S::unsupportedRegion, ProbePhase::fresh, "Region not supported", StatusTone::warning},
        {S::originalsOnly, ProbePhase::fresh, "Originals only", StatusTone::warning},
        {S::comingSoon, ProbePhase::fresh, "Coming soon", StatusTone::warning},
        {S::timeout, ProbePhase::failed, "Timeout", StatusTone::error},
        {S::failed, ProbePhase::failed, "Check failed", StatusTone::error},
        {std::nullopt, ProbePhase::failed, "Check failed", StatusTone::error},
        {std::nullopt, ProbePhase::empty, "Not checked", StatusTone::muted},
        {std::nullopt, ProbePhase::fresh, "Not checked", StatusTone::muted},
        {std::nullopt, ProbePhase::probing, "Loading…", StatusTone::muted},
        {S::available, ProbePhase::probing, "Loading…", StatusTone::muted},
    };
    for (const Case &c : cases) {
        const std::optional<ServiceCheck> check = c.status ? std::optional(checkOf(*c.status)) : std::nullopt;
        const ServiceStatusLabel got = _statusOf(check, c.phase);
        EXPECT_EQ(got.label, QString::fromUtf8(c.label)) << c.label;
        EXPECT_EQ(got.tone, c.tone) << c.label;
    }
}

TEST(ServiceStatusContent, CurrentServiceAndThePageAfterTheListChanged)
{
    const QList<T> all = orderServiceTargets({});
    EXPECT_EQ(currentServiceOf(all, "netflix"), T::netflix);
    // An unknown id, no id and, below, a known service missing from the list all fall back to the
    // first service of the list given.
    EXPECT_EQ(currentServiceOf(all, "nothing"), T::google);
    EXPECT_EQ(currentServiceOf(all, std::nullopt), T::google);
    EXPECT_EQ(currentServiceOf({T::github, T::claude}, "netflix"), T::github) << "disabled";

    struct Case
    {
        const char *name;
        std::optional<QList<T>> previous;
        QList<T> next;
        std::optional<QString> saved;
        int index;
    };
    // A saved service still in the new list is followed: github goes from 1 to 2. If it is gone,
    // its old index is kept, so claude takes place 1, and an index past the end is clamped, so 2
    // becomes 1 in a list of two. With no previous list the saved id is looked up in the new one.
    const Case cases[] = {
        {"the current one moved", QList<T>{T::google, T::github, T::claude}, {T::claude, T::google, T::github},
         "github", 2},
        {"the current one switched off", QList<T>{T::google, T::github, T::claude}, {T::google, T::claude}, "github",
         1},
        {"the last one switched off", QList<T>{T::google, T::github, T::claude}, {T::google, T::github}, "claude", 1},
        {"no previous list", std::nullopt, {T::google, T::github}, "github", 1},
        {"no saved service", QList<T>{T::google, T::github}, {T::github}, std::nullopt, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(indexAfterTargetsChanged(c.previous, c.next, c.saved), c.index) << c.name;
}

TEST(ServiceStatusContent, PageDotWindowAndItsSmallEdgeDots)
{
    struct Case
    {
        const char *name;
        int count;
        double page;
        int first;
        QList<int> small;
    };
    // The window holds seven dots and starts three before the page, clamped to 0 and count minus
    // 7. Page 6 of 13 starts at 3; page 12 would start at 9 but is held at 6. An edge dot is small
    // when pages lie hidden beyond it, so 8 at page 4 shows dots 1 to 7 with just the first one
    // small.
    const Case cases[] = {
        {"13, start", 13, 0, 0, {6}},
        {"13, middle", 13, 6, 3, {3, 9}},
        {"13, end", 13, 12, 6, {6}},
        {"8, start", 8, 0, 0, {6}},
        {"8, middle", 8, 4, 1, {1}},
        {"8, end", 8, 7, 1, {1}},
        {"5 services fit", 5, 2, 0, {}},
    };
    for (const Case &c : cases) {
        const QList<PageDot> dots = pageDotsOf(c.count, c.page);
        ASSERT_EQ(dots.size(), std::min(c.count, kMaxPageDots)) << c.name;
        EXPECT_EQ(dots.first().index, c.first) << c.name;
        QList<int> small;
        for (const PageDot &dot : dots) {
            if (dot.edge)
                small.append(dot.index);
            EXPECT_EQ(dot.height, dot.edge ? 2.5 : 4) << c.name;
        }
        EXPECT_EQ(small, c.small) << c.name;
    }
    // Half way between two pages both dots are half wide.
    const QList<PageDot> between = pageDotsOf(3, 0.5);
    // A dot is 4 wide and grows by up to 8 as the page nears it. At 0.5 both neighbours are 8
    // wide, so the three together take 20, as they do at rest with 12, 4 and 4.
    EXPECT_DOUBLE_EQ(between[0].width, 4 + 8 * 0.5);
    EXPECT_DOUBLE_EQ(between[1].width, 4 + 8 * 0.5);
    EXPECT_DOUBLE_EQ(between[2].width, 4);
    // A lone page has no dots and takes no width. Otherwise it is 12 for the current dot and 7 for
    // each other one, with the count capped at seven, so thirteen services need 54.
    EXPECT_EQ(pageDotsWidth(1), 0);
    EXPECT_EQ(pageDotsWidth(3), 2 * 7 + 12);
    EXPECT_EQ(pageDotsWidth(13), 6 * 7 + 12);
}

TEST(ServiceStatusContent, PagesShowPlaceholdersUnlessFreshAndTheIpLineFallsBack)
{
    ServiceCheck check = checkOf(ServiceProbeStatus::available);
    // The region and the address below name different countries on purpose, so the flag in the
    // line tells which of the two it came from.
    check.chains = {"Node A", "Group"};
    check.region = "JP";
    check.delay = 120;
    const ProbeEntry<ServiceCheck> fresh{ProbePhase::fresh, check};
    const ProbeEntry<ServiceCheck> failed{ProbePhase::failed};
    const ProbeEntry<IpInfo> noIp{ProbePhase::probing};
    const ProbeEntry<IpInfo> ipFailed{ProbePhase::failed};
    const ProbeEntry<IpInfo> ip{ProbePhase::fresh, IpInfo{.ip = "198.51.100.7", .countryCode = "US"}};

    struct Case
    {
        const char *name;
        ProbeEntry<ServiceCheck> entry;
        ProbeEntry<IpInfo> ipEntry;
        bool isCurrent, held, scrolling;
        bool loading;
        OutboundIpLineContent line;
    };
    // Dereferencing is fine here because a code that is not empty always gives a flag text.
    const FlagText jp = *flagTextOf("JP");
    const FlagText us = *flagTextOf("US");
    // The line prefers the address with its own country's flag. Until there is one it shows the
    // region's flag, with a placeholder while the lookup runs or its failure is held, and with the
    // first node of the chain once the failure may show. A failed check is shown on the current
    // page alone and not during a hold; a neighbour keeps its placeholders.
    const Case cases[] = {
        {"fresh with its address", fresh, ip, true, false, false, false, {us, "198.51.100.7", false, std::nullopt}},
        {"the region's flag while the address is looked up", fresh, noIp, true, false, false, false,
         {jp, std::nullopt, true, std::nullopt}},
        {"the node once the lookup failed", fresh, ipFailed, true, false, false, false,
         {jp, std::nullopt, false, "Node A"}},
        {"a failed lookup still loads while held", fresh, ipFailed, true, true, false, false,
         {jp, std::nullopt, true, std::nullopt}},
        {"a failure held", failed, noIp, true, true, false, true, {}},
        {"a failure shown", failed, noIp, true, false, false, false, {}},
        {"a neighbour that failed", failed, noIp, false, false, false, true, {}},
        {"a fresh neighbour while dragging", fresh, ip, false, false, true, false,
         {us, "198.51.100.7", false, std::nullopt}},
    };
    for (const Case &c : cases) {
        const ServicePageContent page = servicePageOf(T::netflix, c.entry, c.ipEntry, c.isCurrent, c.held, c.scrolling);
        EXPECT_EQ(page.label, "Netflix") << c.name;
        EXPECT_EQ(page.loading, c.loading) << c.name;
        EXPECT_EQ(page.ipLine, c.line) << c.name;
    }
    EXPECT_TRUE(servicePageOf(T::netflix, failed, noIp, true, false, false).ipLine.isEmpty())
        << "nothing known: the em dash";

    // A fresh entry keeps its delay of 120 even with the last flag set, while for a failed one
    // either flag alone is enough to turn the aside to loading.
    EXPECT_EQ(serviceAsideOf(fresh, false, false), (ServiceAsideContent{false, 120}));
    EXPECT_EQ(serviceAsideOf(failed, true, false), (ServiceAsideContent{true, std::nullopt}));
    EXPECT_EQ(serviceAsideOf(failed, false, true), (ServiceAsideContent{true, std::nullopt}));
    EXPECT_EQ(serviceAsideOf(fresh, false, true), (ServiceAsideContent{false, 120}));
}

TEST(ServiceStatusContent, RowTrailingShowsTheLocalTimeOfTheCheck)
{
    ServiceCheck check = checkOf(ServiceProbeStatus::available);
    check.delay = 85;
    // Given in local time, because the row shows local time; the expected texts then hold in
    // whatever zone the tests run.
    check.checkedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
    const ServiceRowTrailing trailing = serviceRowTrailingOf(check);
    EXPECT_EQ(trailing.delay, "85 ms");
    EXPECT_EQ(trailing.time, "03:04:05");
    EXPECT_EQ(trailing.tooltip, "Checked at 2026-01-02 03:04:05");
    // This check has neither a delay nor a time, so the row ends as empty as it does with no check
    // at all.
    EXPECT_TRUE(serviceRowTrailingOf(checkOf(ServiceProbeStatus::failed)).isEmpty());
    EXPECT_TRUE(serviceRowTrailingOf(std::nullopt).isEmpty());
}

class ServiceManageTest : public ::testing::Test
{
protected:
    [[nodiscard]] AppSettingProps settings() { return container.read(appSettingProvider); }
    // Writes both lists as given and keeps the other settings. It goes round SettingsAction, so a
    // test can store unknown or repeated ids.
    void store(QList<QString> order, QList<QString> disabled)
    {
        container.notifier(appSettingProvider).update([&](const AppSettingProps &s) {
            AppSettingProps next = s;
            next.serviceOrder = order;
            next.disabledServices = disabled;
            return next;
        });
    }
    // The rows are a snapshot of the two cells, so they have to be read again after each write.
    [[nodiscard]] QList<ServiceManageItem> items()
    {
        return serviceManageItemsOf(container.read(serviceTargetsProvider),
                                    container.read(enabledServiceTargetsProvider));
    }

    // Declared before the action, whose initializer reads from it.
    cells::ProviderContainer container;
    // The management page's writes.
    std::shared_ptr<SettingsAction> settingsAction = container.read(settingsActionProvider);
};

// serviceCardContent needs a Ref, which a provider's function is handed, so this cell wraps it for
// the container to read.
const cells::Provider<ServiceCardContent> cardCell{"serviceCardContentTest",
                                                   [](cells::Ref &ref) { return serviceCardContent(ref); }};

// The card sees the enabled list change in its content and places the saved
// service by it, so the content carries the saved id even when it names a
// service switched off.
TEST_F(ServiceManageTest, TheCardContentCarriesTheSavedServiceBesideTheResolvedOne)
{
    store({}, routecardstest::idsExcept({"github", "claude"}));
    settingsAction->setCurrentService(T::claude);
    ServiceCardContent content = container.read(cardCell);
    EXPECT_EQ(content.enabled, (QList<T>{T::github, T::claude}));
    EXPECT_EQ(content.saved, "claude");
    EXPECT_EQ(content.current, T::claude);

    // No card is mounted to choose again, so the saved id stays at claude while the current
    // service falls back to github, the first one enabled.
    store({}, routecardstest::idsExcept({"github"}));
    content = container.read(cardCell);
    EXPECT_EQ(content.enabled, QList<T>{T::github});
    EXPECT_EQ(content.saved, "claude") << "kept until the card chooses again";
    EXPECT_EQ(content.current, T::github);
}

TEST_F(ServiceManageTest, TheLastEnabledServiceIsLockedUntilASecondIsSwitchedOn)
{
    // The rows list switched-off services too, so thirteen are expected although github alone is
    // on.
    store({}, routecardstest::idsExcept({"github"}));
    QList<ServiceManageItem> rows = items();
    ASSERT_EQ(rows.size(), 13);
    EXPECT_TRUE(rows[1].enabled);
    EXPECT_TRUE(rows[1].locked);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto &r) { return r.locked; }), 1);

    // Once google is on as well, either of the two may be switched off, so github loses its lock
    // and google does not get one.
    settingsAction->setServiceEnabled(T::google, true);
    rows = items();
    EXPECT_FALSE(rows[0].locked);
    EXPECT_FALSE(rows[1].locked);
    EXPECT_EQ(rows.first().position, ItemPosition::start);
    EXPECT_EQ(rows[5].position, ItemPosition::middle);
    EXPECT_EQ(rows.last().position, ItemPosition::end);
}

TEST_F(ServiceManageTest, EverythingStoredAsDisabledShowsAllOnAndSwitchingOneOffWorks)
{
    QList<QString> every = routecardstest::idsExcept({});
    // Taken literally, this list would leave the card with no service to show. It is read as if
    // nothing were disabled, and the unknown id does not change that.
    store({}, every + QList<QString>{"unknown"});
    for (const ServiceManageItem &row : items())
        EXPECT_TRUE(row.enabled) << serviceTargetId(row.target).toStdString();

    settingsAction->setServiceEnabled(T::youtube, false);
    // The stored list starts anew from what the rows showed, all on, so it holds youtube alone and
    // not the thirteen ids plus one more.
    EXPECT_EQ(settings().disabledServices, QList<QString>{"youtube"});
    const QList<T> enabled = container.read(enabledServiceTargetsProvider);
    EXPECT_EQ(enabled.size(), 12);
    EXPECT_FALSE(enabled.contains(T::youtube));
}

TEST_F(ServiceManageTest, ToggleKeepsIdsOnceAndReorderStoresAllThirteen)
{
    // Switching spotify off makes netflix, netflix, unknown into netflix, unknown, spotify: the
    // repeat goes, the unknown id stays and the new one is added at the end.
    store({}, {"netflix", "netflix", "unknown"});
    settingsAction->setServiceEnabled(T::spotify, false);
    EXPECT_EQ(settings().disabledServices, (QList<QString>{"netflix", "unknown", "spotify"}));
    settingsAction->setServiceEnabled(T::netflix, true);
    EXPECT_EQ(settings().disabledServices, (QList<QString>{"unknown", "spotify"}));

    const AppSettingProps before = settings();
    // No order was stored so far. Moving index 2 to 0 puts youtube before google and github, and
    // the whole order of thirteen is written, not just the moved id.
    settingsAction->moveService(2, 0);
    const QList<QString> order = settings().serviceOrder;
    ASSERT_EQ(order.size(), 13);
    EXPECT_EQ(order.mid(0, 3), (QList<QString>{"youtube", "google", "github"}));
    EXPECT_EQ(settings().disabledServices, before.disabledServices) << "one field per update";

    // Off then on again: the order is untouched, so the place is kept.
    settingsAction->setServiceEnabled(T::youtube, false);
    settingsAction->setServiceEnabled(T::youtube, true);
    EXPECT_EQ(container.read(enabledServiceTargetsProvider).first(), T::youtube);
}

TEST_F(ServiceManageTest, StoredOrderWithUnknownAndRepeatedIdsShowsEachKnownOnceThenTheRest)
{
    // Reading in order, claude is taken, the unknown id and the second claude are skipped, and
    // github comes next. The services not named follow in their default order, beginning with
    // google, youtube and chatgpt.
    store({"claude", "nothing", "claude", "github"}, {});
    const QList<ServiceManageItem> rows = items();
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[0].target, T::claude);
    EXPECT_EQ(rows[1].target, T::github);
    EXPECT_EQ(rows[2].target, T::google);
    EXPECT_EQ(rows[3].target, T::youtube);
    EXPECT_EQ(rows[4].target, T::chatgpt);
    EXPECT_EQ(rows[5].target, T::gemini);
    // The index of a row is its place in the full list just built, not its place in the stored
    // order, where github stands at 3.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].index, i);
}

} // namespace servicestatuscontenttest
