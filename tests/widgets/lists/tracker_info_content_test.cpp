/*
 * Pins down the texts and callbacks that a TrackerInfo turns into, both as a list row and as
 * detail sections. One sample, record(), feeds the tests: a copy is altered where needed, passed
 * to trackerRecordContent or trackerDetailContent, and the content that comes back is compared
 * field by field. Row ages are measured from the fixed kNow, which is passed in as an argument,
 * and the English catalogue is loaded before the first relative time is asked for.
 */
#include "app/foundation/text/date_helpers.h"
#include "app/widgets/lists/tracker_info_content.h"
#include "app/l10n/l10n.h"

#include <gtest/gtest.h>

namespace trackercontenttest {

// A fixed moment instead of the system clock keeps ages such as 30 s and 185 s the same on each
// run.
const QDateTime kNow(QDate(2026, 5, 1), QTime(10, 0), Qt::LocalTime);

// Gives a fresh value on each call, so one case can clear or overwrite fields without touching the
// next. With 1024 bytes to a KB, the totals 2048 and 1536 read as 2KB and 1.5KB, and the speeds
// 1024 and 3072 as 1KB/s and 3KB/s.
TrackerInfo record()
{
    TrackerInfo info;
    info.id = QStringLiteral("c1");
    info.upload = 2048;
    info.download = 1536;
    info.start = kNow.addSecs(-30);
    info.metadata.network = QStringLiteral("tcp");
    info.metadata.host = QStringLiteral("example.com");
    info.metadata.destinationIP = QStringLiteral("93.184.216.34");
    info.metadata.destinationPort = QStringLiteral("443");
    info.metadata.sourceIP = QStringLiteral("10.0.0.2");
    info.metadata.sourcePort = QStringLiteral("51000");
    info.metadata.process = QStringLiteral("curl");
    // Shown in reverse: the chips and the detail chain both start with Proxies and end with hk-01.
    info.chains = {QStringLiteral("hk-01"), QStringLiteral("Auto"), QStringLiteral("Proxies")};
    info.rule = QStringLiteral("DomainSuffix");
    info.rulePayload = QStringLiteral("example.com");
    info.uploadSpeed = 1024;
    info.downloadSpeed = 3072;
    return info;
}

// Keeps order and duplicates, so a single list comparison checks the number of chips, their texts
// and their sequence.
QStringList chipTexts(const RecordContent &content)
{
    QStringList out;
    for (const RecordChipContent &chip : content.chips)
        out.append(chip.text);
    return out;
}

TEST(TrackerInfoContent, RowsOverTheRecordsEdgeCases)
{
    // The relative times read the loaded catalogue.
    AppLocalizations::load(Locale(QStringLiteral("en")));
    // The same instant as record().start, hence the time expected on every request row below. The
    // one case that moves start is a live row, which shows an age instead.
    const QString full = DateTimeExtension::showFull(kNow.addSecs(-30));
    // What a request row of record() shows; each case names what differs.
    struct Case
    {
        const char *name;
        // Left empty by cases that use record() as it stands. Calling an empty std::function
        // throws, so the loop tests it first.
        std::function<void(TrackerInfo &)> change;
        bool live = false;
        // Needs a value in each case: left out, it would expect an empty time.
        QString timestamp;
        QString trailingText;
        QString address = "example.com:443";
        // The two leading spaces belong to the text and form the gap after the address. With an
        // empty host the destination address is already the main text, so nothing is repeated
        // here.
        QString addressTail = "  93.184.216.34";
        QStringList bodyAfter = {"DomainSuffix(example.com)"};
        bool chainLead = true;
        QString origin = "curl  ·  10.0.0.2:51000";
    };
    const QString speeds = "↑ 1KB/s   ↓ 3KB/s";
    const Case cases[] = {
        {.name = "a live row under a minute old", .live = true, .timestamp = "Just\u00A0now", .trailingText = speeds},
        {.name = "a request row: the full time, no speeds", .timestamp = full},
        {.name = "a live row of three minutes",
         .change = [](TrackerInfo &i) { i.start = kNow.addSecs(-185); },
         .live = true,
         .timestamp = "3m\u00A0ago",
         .trailingText = speeds},
        {.name = "a host with an empty port and a destination address",
         .change = [](TrackerInfo &i) { i.metadata.destinationPort.clear(); },
         .timestamp = full,
         .address = "example.com"},
        {.name = "an empty host: the address and port, no second address",
         .change = [](TrackerInfo &i) { i.metadata.host.clear(); },
         .timestamp = full,
         .address = "93.184.216.34:443",
         .addressTail = ""},
        {.name = "an empty rule text: the first chip without an arrow",
         .change =
             [](TrackerInfo &i) {
                 i.rule.clear();
                 i.rulePayload.clear();
             },
         .timestamp = full,
         .bodyAfter = {},
         .chainLead = false},
        {.name = "a rule without payload",
         .change = [](TrackerInfo &i) { i.rulePayload.clear(); },
         .timestamp = full,
         .bodyAfter = {"DomainSuffix"}},
        {.name = "a uid of 1000 follows the process",
         .change = [](TrackerInfo &i) { i.metadata.uid = 1000; },
         .timestamp = full,
         .origin = "curl(1000)  ·  10.0.0.2:51000"},
        {.name = "no process and no source: no origin line",
         .change =
             [](TrackerInfo &i) {
                 i.metadata.process.clear();
                 i.metadata.sourceIP.clear();
             },
         .timestamp = full,
         .origin = ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrackerInfo info = record();
        if (c.change)
            c.change(info);
        // Actions without callbacks must give a row with no tap handler and no trailing target,
        // which the last two checks of the loop confirm.
        const RecordContent content =
            trackerRecordContent(std::make_shared<const TrackerInfo>(info), c.live, kNow, TrackerRowActions{});
        EXPECT_EQ(content.key, "c1");
        EXPECT_EQ(content.timestamp, c.timestamp);
        // ASSERT guards the index on the next line. A failure leaves the whole test, so the
        // remaining cases do not run.
        ASSERT_EQ(content.labels.size(), 1);
        EXPECT_EQ(content.labels[0].text, "TCP");
        EXPECT_EQ(content.trailingText, c.trailingText);
        ASSERT_GE(content.body.size(), 1);
        EXPECT_EQ(content.body[0].text, c.address);
        EXPECT_EQ(content.body[0].kind, RecordTextKind::bodyStrong);
        EXPECT_EQ(content.body[0].tail, c.addressTail);
        EXPECT_EQ(content.body[0].tailKind, RecordTextKind::faint);
        QStringList after;
        // Row 0 is the address and the rest is rule text. A blank row for an empty rule would fail
        // too, because a list holding one empty string differs from an empty list.
        for (qsizetype i = 1; i < content.body.size(); ++i) {
            after.append(content.body[i].text);
            EXPECT_EQ(content.body[i].kind, RecordTextKind::detail);
        }
        EXPECT_EQ(after, c.bodyAfter);
        EXPECT_EQ(chipTexts(content), (QStringList{"Proxies", "Auto", "hk-01"})) << "the chain from last to first";
        EXPECT_TRUE(content.chain);
        EXPECT_EQ(content.chainLead, c.chainLead);
        if (c.origin.isEmpty()) {
            EXPECT_TRUE(content.footer.isEmpty());
        } else {
            ASSERT_EQ(content.footer.size(), 1);
            EXPECT_EQ(content.footer[0].text, c.origin);
            EXPECT_EQ(content.footer[0].kind, RecordTextKind::faint);
        }
        EXPECT_FALSE(content.trailing);
        EXPECT_FALSE(content.onTap);
    }
}

TEST(TrackerInfoContent, TheSharedTexts)
{
    // Without a host the port is dropped as well, so a bare ":443" never shows.
    EXPECT_EQ(trackerinfo::endpointText("", "443"), "");
    EXPECT_EQ(trackerinfo::endpointText("1.2.3.4", ""), "1.2.3.4");
    EXPECT_EQ(trackerinfo::endpointText("1.2.3.4", "443"), "1.2.3.4:443");
    TrackerInfo info = record();
    // Zero counts as having no uid, whereas 1000 in the table above gives curl(1000).
    info.metadata.uid = 0;
    EXPECT_EQ(info.progressText(), "curl") << "a uid of 0 shows only the name";
    EXPECT_EQ(trackerinfo::ruleText(info), "DomainSuffix(example.com)");
}

TEST(TrackerInfoContent, ChipsRowsAndTargetsReportToTheList)
{
    const auto info = std::make_shared<const TrackerInfo>(record());
    // The callbacks hold these lists by reference; declared before actions and content, they
    // outlive both.
    QStringList searched;
    QList<TrackerInfoPtr> opened;
    QStringList blocked;
    const TrackerRowActions actions{
        .onOpen = [&](const TrackerInfoPtr &i) { opened.append(i); },
        .onSearch = [&](const QString &name) { searched.append(name); },
        .trailing = [&](const TrackerInfoPtr &i) -> std::optional<RecordTrailingTarget> {
            // The id is copied because i is a reference parameter of this call, while onTap runs
            // later.
            return RecordTrailingTarget{.toolTip = "Block connection",
                                        .onTap = [&blocked, id = i->id] { blocked.append(id); }};
        },
    };
    const RecordContent content = trackerRecordContent(info, true, kNow, actions);
    ASSERT_EQ(content.chips.size(), 3);
    // Tapping the second chip before the first shows that each one reports its own name, whatever
    // the order of the taps.
    content.chips[1].onTap();
    content.chips[0].onTap();
    EXPECT_EQ(searched, (QStringList{"Auto", "Proxies"}));
    content.onTap();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], info);
    ASSERT_TRUE(content.trailing);
    EXPECT_EQ(content.trailing->toolTip, "Block connection");
    content.trailing->onTap();
    EXPECT_EQ(blocked, QStringList{"c1"});
}

TEST(TrackerInfoContent, DetailSectionsLeaveOutEmptyValues)
{
    const AppLocalizations &texts = currentAppLocalizations();
    TrackerInfo info = record();
    info.metadata.destinationGeoIP = {QStringLiteral("US"), QStringLiteral("CA")};
    info.metadata.remoteDestination = QStringLiteral("93.184.216.34");
    const TrackerDetailContent plain = trackerDetailContent(info, texts);
    ASSERT_EQ(plain.sections.size(), 3);
    EXPECT_EQ(plain.sections[0].title, "Basic info");
    // Comparing whole lists makes the order count and lets an extra or blank field fail. The
    // network keeps its lower case here, unlike the TCP label of a row.
    EXPECT_EQ(plain.sections[0].fields,
              (QList<TrackerDetailField>{{"Creation time", DateTimeExtension::showFull(info.start)},
                                         {"Network type", "tcp"},
                                         {"Process", "curl"},
                                         {"Rule", "DomainSuffix(example.com)"},
                                         {"Upload", "2KB"},
                                         {"Download", "1.5KB"}}));
    EXPECT_EQ(plain.sections[1].title, "Address");
    EXPECT_EQ(plain.sections[1].fields, (QList<TrackerDetailField>{{"Host", "example.com"},
                                                                   {"Source", "10.0.0.2:51000"},
                                                                   {"Destination", "93.184.216.34:443"},
                                                                   {"Destination GeoIP", "US CA"},
                                                                   {"Remote destination", "93.184.216.34"}}));
    EXPECT_EQ(plain.sections[2].title, "Proxies");
    EXPECT_TRUE(plain.sections[2].fields.isEmpty()) << "no special proxy, rules or DNS mode";
    EXPECT_EQ(plain.chainLabel, "Proxy chain");
    EXPECT_EQ(plain.chain, (QList<QString>{"Proxies", "Auto", "hk-01"}));

    info.metadata.specialProxy = QStringLiteral("relay");
    info.metadata.specialRules = QStringLiteral("direct-lan");
    info.metadata.dnsMode = DnsMode::fakeIp;
    // Index 2 is valid before and after the change, because the section stays in place even when
    // it has no fields.
    EXPECT_EQ(trackerDetailContent(info, texts).sections[2].fields,
              (QList<TrackerDetailField>{{"Special proxy", "relay"}, {"Special rules", "direct-lan"},
                                         {"DNS mode", "fakeIp"}}));
}

} // namespace trackercontenttest
