/*
 * Tests DNS queries at three levels: the row and detail content made from a query without widgets,
 * the page fed through dnsQueriesProvider, and the page opened in a sheet. The helpers build
 * queries with fixed times, so that texts and pictures are the same on every run. The page tests
 * share a fixture that holds a listener on the feed and replaces the timers with ones stepped by
 * hand, so a test decides when a delay has passed.
 */
#include "app/common/tasks/timer_source.h"
#include "app/foundation/text/date_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/views/dns_queries/dns_queries_content.h"
#include "app/views/dns_queries/dns_queries_view.h"
#include "app/views/dns_queries/dns_query_detail_view.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/record_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/screen_support/status_messages.h"
#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scroll/scroll_position.h"
#include "tests/ui_services/service_test_support.h"
#include "tests/support/screen_scene.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace dnspagetest {

using namespace std::chrono_literals;

// Fixed and in local time, so that the times on screen depend neither on the clock nor on the
// machine's time zone.
const QDateTime kBase(QDate(2026, 5, 1), QTime(9, 0), Qt::LocalTime);

// Fills in type A where none is given and overwrites any time already set: `second` 3 gives
// 09:00:03. The query is taken by value, so the caller's copy stays as it was and can be used
// again.
DnsQueryPtr query(DnsQuery q, int second = 0)
{
    if (q.type.isEmpty())
        q.type = QStringLiteral("A");
    q.time = kBase.addSecs(second);
    return std::make_shared<const DnsQuery>(std::move(q));
}

// The ordinary successful answer that the tests vary one field at a time, so that a difference in
// the result points to the field changed.
DnsQuery plain(const QString &domain)
{
    return DnsQuery{.domain = domain,
                    .type = QStringLiteral("A"),
                    .initiator = DnsQueryInitiator::proxy,
                    .upstream = QStringLiteral("udp://1.1.1.1:53"),
                    .answers = {QStringLiteral("93.184.216.34")},
                    .rcode = QStringLiteral("NOERROR"),
                    .delay = 12};
}

// Takes the half-open range from `from` to `to`: many(0, 3) gives host-0 to host-2. The seconds
// wrap after 59, so host-60 carries the same time as host-0; the order is that of the list, not of
// the times.
QList<DnsQueryPtr> many(int from, int to)
{
    QList<DnsQueryPtr> out;
    for (int i = from; i < to; ++i)
        out.append(query(plain(QStringLiteral("host-%1.test").arg(i)), i % 60));
    return out;
}

QStringList chipTexts(const RecordContent &row)
{
    QStringList out;
    for (const RecordChipContent &chip : row.chips)
        out.append(chip.text);
    return out;
}

// The detail fields as "label=value" in order, sections joined.
QStringList detailFields(const DnsQuery &q)
{
    // The labels come from the catalogue loaded at the moment of the call, so a test has to load
    // its language first.
    QStringList out;
    for (const DnsDetailSection &section : dnsqueries::detailSections(q, currentAppLocalizations()))
        for (const TrackerDetailField &field : section.fields)
            out.append(section.title + ":" + field.label + "=" + field.value);
    return out;
}

TEST(DnsQueriesContent, TheEdgeCasesOfARow)
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    DnsQuery nx = plain("gone.test");
    nx.rcode = "NXDOMAIN";
    DnsQuery cachedRule = plain("cached.test");
    cachedRule.cached = true;
    cachedRule.initiator = DnsQueryInitiator::rule;
    DnsQuery noDelay = plain("quick.test");
    noDelay.delay = 0;
    noDelay.initiator.reset();
    // Keeps the NOERROR code and the answer of plain(), so both the error tone and the result text
    // can only come from the error.
    DnsQuery failed = plain("broken.test");
    failed.error = "i/o timeout";
    struct Case
    {
        const char *name;
        DnsQuery q;
        RecordTone tone;
        QStringList chips;
        QString result;
    };
    // A response code gets a chip only when it fails, and a missing initiator leaves its chip out,
    // so a row may have none at all.
    const Case cases[] = {
        {"NXDOMAIN without an error", nx, RecordTone::error, {"Proxies", "NXDOMAIN"}, "93.184.216.34"},
        {"NOERROR", plain("ok.test"), RecordTone::neutral, {"Proxies"}, "93.184.216.34"},
        {"a cached rule query", cachedRule, RecordTone::neutral, {"Rule", "Cache"}, "93.184.216.34"},
        {"no delay, no initiator", noDelay, RecordTone::neutral, {}, "93.184.216.34"},
        {"an error wins over the answers", failed, RecordTone::error, {"Proxies"}, "i/o timeout"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordContent row = dnsqueries::recordContent(query(c.q), {});
        EXPECT_EQ(row.tone, c.tone);
        EXPECT_EQ(chipTexts(row), c.chips);
        // Holds in both directions: the NXDOMAIN chip has the error tone, and the other chips do
        // not, even on a row whose own tone is error.
        for (const RecordChipContent &chip : row.chips)
            EXPECT_EQ(chip.tone == RecordTone::error, chip.text == "NXDOMAIN") << "the failing code alone";
        // ASSERT rather than EXPECT, as the next lines index into the body and must not run on a
        // shorter one.
        ASSERT_GE(row.body.size(), 2);
        EXPECT_EQ(row.body[0].text, c.q.domain);
        EXPECT_EQ(row.body[1].text, c.result);
        EXPECT_EQ(row.body[1].kind, RecordTextKind::accent) << "in the tone's accent colour";
        EXPECT_EQ(row.body[1].maxLines, 2);
        // A delay of zero is still written out, as "0 ms".
        EXPECT_EQ(row.trailingText, QString::number(c.q.delay) + " ms");
        ASSERT_EQ(row.labels.size(), 1);
        EXPECT_EQ(row.labels[0].text, "A");
        ASSERT_EQ(row.footer.size(), 1);
        EXPECT_EQ(row.footer[0].text, "udp://1.1.1.1:53");
    }

    const QString time = DateTimeExtension::showFull(kBase);
    // The whole list is compared, so order, section titles and the absence of further fields count
    // too. An answer is a label without a value, which is why its entry ends in "=".
    EXPECT_EQ(detailFields(*query(plain("ok.test"))),
              (QStringList{"Basic info:Time=" + time, "Basic info:Domain=ok.test", "Basic info:Record type=A",
                           "Basic info:Initiator=Proxies", "Basic info:Source=udp://1.1.1.1:53", "Basic info:Cache=No",
                           "Basic info:Response code=NOERROR", "Basic info:Delay=12 ms",
                           "Answers:93.184.216.34="}));
    // The delay row stays at zero, while an unset initiator drops its row.
    const QStringList quick = detailFields(*query(noDelay));
    EXPECT_TRUE(quick.contains("Basic info:Delay=0 ms"));
    EXPECT_FALSE(quick.join(',').contains("Initiator")) << "no initiator, no row";
    EXPECT_TRUE(detailFields(*query(failed)).contains("Error:i/o timeout="));
}

// Every test gets a new scene, and with it an empty feed. Queries added before mount() are there
// when the page is built; those added afterwards reach it through its timed update.
class DnsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        // Holding the subscription gives the feed a listener for the whole test, even while no
        // page is mounted.
        feedWatch = scene.container().listen(dnsQueriesProvider, [](const FixedList<DnsQueryPtr> &) {});
    }

    void add(const QList<DnsQueryPtr> &items) { scene.container().notifier(dnsQueriesProvider).addQueries(items); }

    DnsQueriesView *mount(QSize size = QSize(1000, 700))
    {
        // Each call builds a new page over the same feed, so the loops over widths start without
        // the search or keywords of the page before.
        return scene.mount(makeScreen<DnsQueriesView>(&scene.window()), size);
    }

    static QStringList domains(const QList<DnsQueryPtr> &list)
    {
        QStringList out;
        for (const DnsQueryPtr &q : list)
            out.append(q->domain);
        return out;
    }

    // The source and its scope stand before the scene: they are in place when the scene is built
    // and go only after it is destroyed.
    SteppedTimerSource timers;
    ScopedTimerSource timerScope{timers};
    ScreenScene scene{QStringLiteral("dns_queries")};
    // Declared last and so released first, while the scene's container still exists.
    cells::Subscription feedWatch;
};

TEST_F(DnsPage, ThePageAndItsSheetBothShowABurstWithinItsWindow)
{
    auto *row = new QWidget(&scene.window());
    auto *layout = new QHBoxLayout(row);
    ScrollController opener;
    auto *page = makeScreen<DnsQueriesView>(row);
    // The controller passed in is all that sets the sheet's form of the page apart from the plain
    // one.
    auto *sheetPage = makeScreen<DnsQueriesView>(row, &opener);
    layout->addWidget(page);
    layout->addWidget(sheetPage);
    scene.mount(row, QSize(1000, 600));
    add(many(0, 3));
    // Pins the window to 300 ms: at 299 ms nothing may show, and one more millisecond brings the
    // three queries to both pages.
    timers.advance(299ms);
    EXPECT_TRUE(page->listState().state().list().isEmpty());
    timers.advance(1ms);
    for (DnsQueriesView *each : {page, sheetPage})
        EXPECT_EQ(domains(each->listState().state().list()), domains(many(0, 3)));
}

TEST_F(DnsPage, KeywordsOfTagsKeepOnlyQueriesWithAllOfThem)
{
    DnsQuery cachedRule = plain("both.test");
    cachedRule.cached = true;
    cachedRule.initiator = DnsQueryInitiator::rule;
    DnsQuery ruleOnly = plain("rule.test");
    ruleOnly.initiator = DnsQueryInitiator::rule;
    DnsQuery cacheOnly = plain("cache.test");
    cacheOnly.cached = true;
    // One query carries both tags and the other two carry one each, so matching any keyword would
    // keep all three, while matching all of them keeps one.
    add({query(cachedRule), query(ruleOnly), query(cacheOnly)});
    DnsQueriesView *page = mount();
    // The chips of the first row add their keywords.
    const RecordContent first = page->list()->contentAt(0);
    ASSERT_EQ(chipTexts(first), (QStringList{"Rule", "Cache"}));
    // `first` is a copy, so the chips stay valid while each tap filters the list they came from.
    for (const RecordChipContent &chip : first.chips)
        chip.onTap();
    scene.settle();
    EXPECT_EQ(page->scaffold()->keywords(), (QStringList{"Rule", "Cache"}));
    EXPECT_EQ(domains(page->listState().state().list()), QStringList{"both.test"});
}

TEST_F(DnsPage, Looks)
{
    DnsQuery failed = plain("gone.test");
    failed.rcode = "NXDOMAIN";
    failed.answers.clear();
    failed.error = "no such host";
    DnsQuery cachedRule = plain("cached.test");
    cachedRule.cached = true;
    cachedRule.initiator = DnsQueryInitiator::rule;
    cachedRule.delay = 0;
    add({query(failed, 1), query(cachedRule, 2), query(plain("plain.test"), 3)});
    for (const int width : {400, 1200}) {
        mount(QSize(width, 720));
        // The brightness is set before each picture, since the second width is mounted while the
        // scene is still dark from the first.
        for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            scene.setBrightness(brightness);
            scene.expectLooksLike(QStringLiteral("rows-%1-%2").arg(width).arg(
                brightness == colour::Brightness::light ? "light" : "dark"));
        }
    }
}

TEST_F(DnsPage, TheEmptyAndTheNoResultStates)
{
    const struct
    {
        const char *name;
        // Typed into the search field; none: no search.
        QString query;
        // Doubles as the expected search state: the one case with queries is also the one whose
        // text counts as a search. Spaces alone must leave the page in its empty state.
        bool withQueries;
        QString title;
        bool looks;
    } cases[] = {
        {"empty", {}, false, QStringLiteral("No DNS queries yet"), true},
        {"empty, spaces only", QStringLiteral("   "), false, QStringLiteral("No DNS queries yet"), false},
        {"no-results", QStringLiteral("nothing.like.this"), true, QStringLiteral("No matching results"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The feed only grows: the cases with queries come last.
        if (c.withQueries)
            add({query(plain("plain.test"), 1)});
        for (const int width : {400, 1200}) {
            DnsQueriesView *page = mount(QSize(width, 720));
            if (!c.query.isEmpty()) {
                // Search has to be opened before the title search field can be asked for. The text
                // is then typed key by key, as a user would enter it.
                page->scaffold()->handleToSearch();
                QLineEdit *field = page->scaffold()->titleSearchField();
                ASSERT_NE(field, nullptr);
                QTest::keyClicks(field, c.query);
            }
            scene.settle();
            EXPECT_EQ(page->listState().state().isSearching(), c.withQueries) << "spaces only are no search";
            // The slot is checked before the widget: the two states are separate NullStatus
            // widgets, and the title is read from the one that should be showing.
            const auto slot = c.withQueries ? NullStatusSwitcher::Slot::noResults : NullStatusSwitcher::Slot::empty;
            EXPECT_EQ(page->switcher()->slot(), slot);
            NullStatus *shown = c.withQueries ? page->switcher()->noResults() : page->switcher()->nullStatus();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->content().title, c.title);
            if (c.looks) {
                for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
                    scene.setBrightness(brightness);
                    scene.expectLooksLike(QStringLiteral("%1-%2-%3").arg(QLatin1String(c.name)).arg(width).arg(
                        brightness == colour::Brightness::light ? "light" : "dark"));
                }
                // Back to light, so that the next width or case does not start in the dark look.
                scene.setBrightness(colour::Brightness::light);
            }
        }
    }
}

TEST_F(DnsPage, ADetailRowCopiesItsValue)
{
    QStringList notices;
    // Collects the notices sent below the window in place of a visible message, so their text and
    // number can be compared.
    new StatusMessagesScope(&scene.window(), [&](const StatusMessage &message) { notices.append(message.text); });
    DnsQuery failed = plain("example.com");
    failed.error = "i/o timeout";
    auto *view = new DnsQueryDetailView(*query(failed), nullptr);
    scene.mount(new CommonScaffold(&scene.window(), view, CommonScaffoldContent{.title = QStringLiteral("DNS details")}),
                QSize(400, 900));
    DetailRow *domain = nullptr;
    // The row is found by the value it copies, not by its label or position.
    for (DetailRow *row : servicetest::descendantsOf<DetailRow>(view))
        if (row->copyText() == "example.com")
            domain = row;
    ASSERT_NE(domain, nullptr);
    // A known other text first, so that the value read below can only have come from the click.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    const QPoint centre = domain->item()->rect().center();
    // The click goes to the innermost child under the row's centre, as a real one would, or to the
    // item itself if no child lies there. The point is translated into that widget's coordinates:
    // with a child at (10, 5), the item's (200, 30) becomes (190, 25).
    QWidget *target = domain->item()->childAt(centre) ? domain->item()->childAt(centre) : domain->item();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(domain->item(), centre));
    EXPECT_EQ(QApplication::clipboard()->text(), "example.com");
    // Comparing the whole list also rules out a second notice from the same click.
    EXPECT_EQ(notices, QStringList{"Copied successfully"});
    scene.expectLooksLike("detail-400-light");
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike("detail-400-dark");
}

// The dashboard's card opens the page through the sheet route, at the end;
// a row's details go onto the sheet's own navigator.
TEST_F(DnsPage, TheSheetOpensAtTheNewestQueryAndPushesDetailsOntoItself)
{
    DnsQuery nx = plain("gone.test");
    nx.rcode = "NXDOMAIN";
    DnsQuery cachedRule = plain("cached.test");
    cachedRule.cached = true;
    cachedRule.initiator = DnsQueryInitiator::rule;
    // 200 hosts and three more make 203 queries, so the newest, plain.test, has index 202. That is
    // far more than fits on screen, so the page must have scrolled to show it.
    QList<DnsQueryPtr> feed = many(0, 200);
    feed.append({query(nx, 1), query(cachedRule, 2), query(plain("plain.test"), 3)});
    add(feed);
    for (const int width : {400, 1200}) {
    SCOPED_TRACE(width);
    auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(width, 720));
    auto *first = new QWidget;
    navigator->add(std::make_unique<ui::PageRoute>(first));
    scene.settle();
    ScrollController *given = nullptr;
    // Keeps the controller the sheet hands to the page, so it can be compared with the one the
    // page uses. It stays null if the sheet passes none, and that comparison is then left out.
    PagedSheetBuilder builder = [&given](QWidget *parent, ScrollController *controller) {
        given = controller;
        return buildDnsQueriesPage(parent, controller);
    };
    // The task is spawned, not awaited: the test has to go on and work the sheet while it is open.
    cells::spawn(showInSheet<bool>(first, std::move(builder)), QStringLiteral("dns sheet"));
    scene.settle();
    const QList<DnsQueriesView *> pages = servicetest::descendantsOf<DnsQueriesView>(&scene.window());
    // Exactly one page also means that, at the second width, the sheet of the first is gone.
    ASSERT_EQ(pages.size(), 1);
    DnsQueriesView *page = pages[0];
    if (given)
        EXPECT_EQ(page->scrollController(), given) << "the sheet's controller";
    EXPECT_EQ(page->list()->list()->rowsInView().last, 202) << "the newest query is on screen";
    scene.expectLooksLike(QStringLiteral("sheet-%1-light").arg(width));
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(QStringLiteral("sheet-%1-dark").arg(width));
    scene.setBrightness(colour::Brightness::light);

    // Index 202 is plain.test, whose domain is looked for in the details below.
    page->list()->contentAt(202).onTap();
    scene.settle();
    const QList<DnsQueryDetailView *> details = servicetest::descendantsOf<DnsQueryDetailView>(&scene.window());
    ASSERT_EQ(details.size(), 1);
    // Finds the nearest navigator above a widget, which is the one whose route holds it, or null
    // if there is none.
    const auto navigatorOf = [](QWidget *widget) -> ui::Navigator * {
        for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
            if (auto *navigator = dynamic_cast<ui::Navigator *>(w))
                return navigator;
        return nullptr;
    };
    // Checked first, because two widgets without a navigator would compare equal below.
    ASSERT_NE(navigatorOf(page), nullptr);
    EXPECT_EQ(navigatorOf(details[0]), navigatorOf(page)) << "the details are a page of the same sheet";
    bool domainShown = false;
    for (DetailRow *row : servicetest::descendantsOf<DetailRow>(details[0]))
        domainShown = domainShown || row->copyText() == "plain.test";
    EXPECT_TRUE(domainShown);

    // Back from the details and the sheet: every route ends.
    navigatorOf(details[0])->pop();
    scene.settle();
    // The details were popped from the inner navigator; the sheet itself is a route of the outer
    // one. With both gone, the next width starts without an open sheet.
    navigator->pop();
    scene.settle();
    }
}

} // namespace dnspagetest
