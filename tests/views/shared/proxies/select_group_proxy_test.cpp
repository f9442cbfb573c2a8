/*
 * Taps proxies through selectGroupProxy and checks both what reaches the action and how the
 * group's cards look afterwards. The fixture closes the loop: each send the recording action
 * reports is written back into the profile's selectedMap, so cards watched before the tap are
 * recomputed from the new pick. The second test leaves tapping out and follows single cards
 * through proxyCardLive as delays and test phases change. Groups and profile have to be set before
 * cards are watched, and the record is cleared just before the tap, because one container and one
 * recorder serve every row of the table.
 */
#include "app/common/proxies/proxy_delay.h"
#include "app/actions/proxies_action.h"
#include "app/providers/state/proxy_selection.h"
#include "app/views/shared/proxies/proxy_card.h"
#include "app/views/shared/proxies/proxy_card_live.h"
#include "app/views/shared/proxies/select_group_proxy.h"

#include "tests/providers/state/state_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/views/proxies/proxies_test_support.h"

#include <gtest/gtest.h>

namespace selectgroupproxytest {

using namespace statetest;
using proxiestest::RecordingProxiesAction;
using proxiestest::Sent;

class SelectGroupProxyTest : public StateCellsTest
{
protected:
    void SetUp() override
    {
        // One profile has to exist, since store() and the tests index profiles[0] without a check.
        startProfiles = {profile(1)};
        cells({proxiesActionProvider.overrideWith([this](cells::Ref &ref) -> std::shared_ptr<ProxiesAction> {
            auto made = std::make_shared<RecordingProxiesAction>(ref.container(), [this](const Sent &s) { store(s); });
            action = made.get();
            return made;
        })});
        // The read that follows makes sure the override has run; until then `action` is null and
        // clearing its record would crash.
        setCurrent(1);
        (void)cells().read(proxiesActionProvider);
    }

    // Plays the part of the saved choice. An empty proxy name is stored as "" and the key stays,
    // so a cleared pin is an entry with an empty value. The changed list goes back through
    // setProfiles so that watchers hear of it.
    void store(const Sent &s)
    {
        QList<Profile> profiles = cells().read(profilesProvider);
        OrderedMap<QString, QString> map = profiles[0].selectedMap;
        map.insert(s.group, s.proxy);
        profiles[0].selectedMap = map;
        setProfiles(profiles);
    }

    // The live values of each card of `g`, kept up to date by watching parts.
    struct Cards
    {
        std::vector<cells::Subscription> parts;
        std::map<QString, ProxyCardLive> live;
    };
    // The effects write through a raw pointer, so the Cards live on the heap: returning the
    // unique_ptr moves ownership and leaves the address alone. Each effect runs once when it is
    // made, which gives `live` an entry per member before any tap.
    std::unique_ptr<Cards> watchCards(const Group &g)
    {
        auto cards = std::make_unique<Cards>();
        for (const Proxy &proxy : g.all) {
            const ProxyCardKey key{.groupName = g.name, .groupType = g.type, .proxy = proxy};
            Cards *out = cards.get();
            cards->parts.push_back(
                cells().effect([out, key](cells::Ref &ref) { out->live[key.proxy.name] = proxyCardLive(ref, key); }));
        }
        return cards;
    }

    // Not owned: the provider's shared_ptr holds the object.
    RecordingProxiesAction *action = nullptr;
    DialogsRecorder notices;
};

// In `sent`, nullopt and "" differ: nullopt means the action was not called, "" means it was
// called to clear the pin.
struct TapCase
{
    const char *what;
    GroupType type;
    // The stored pick before the tap; the core's `now`.
    std::optional<QString> stored;
    std::optional<QString> now;
    QString tapped;
    // What reaches the action; none: nothing.
    std::optional<QString> sent;
    // The pinned card after the tap ("" for none) and the selected one.
    QString pinnedAfter;
    QString selectedAfter;
    bool warned = false;
};

TEST_F(SelectGroupProxyTest, EachGroupTypeFollowsTheOneRule)
{
    // A selector selects the stored pick even when `now` differs: stored A, now B, tapping A gives
    // A. The url-test and fallback rows keep pin and selection apart: with A stored and now B,
    // tapping A sends "" and leaves B selected, while tapping C pins C and B still stays selected.
    // Only without a `now` does the pick itself count as selected.
    const TapCase cases[] = {
        {"selector: the tapped name", GroupType::Selector, "A", "A", "B", "B", "", "B"},
        {"selector: the selected one again", GroupType::Selector, "A", "B", "A", "A", "", "A"},
        {"selector without a pick follows now", GroupType::Selector, std::nullopt, "B", "C", "C", "", "C"},
        {"url-test: the pinned one clears the pin", GroupType::URLTest, "A", "B", "A", "", "", "B"},
        {"url-test: another moves the pin", GroupType::URLTest, "A", "B", "C", "C", "C", "B"},
        {"fallback: the pinned one clears the pin", GroupType::Fallback, "C", "A", "C", "", "", "A"},
        {"fallback without now: the pick is selected", GroupType::Fallback, std::nullopt, std::nullopt, "B", "B",
         "B", "B"},
        {"load balance warns", GroupType::LoadBalance, std::nullopt, "A", "B", std::nullopt, "", "A", true},
        {"relay warns", GroupType::Relay, std::nullopt, "A", "B", std::nullopt, "", "A", true},
    };
    // A running total, because the recorder keeps the notices of earlier rows.
    int warnings = 0;
    for (const TapCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Group g = group(QStringLiteral("G"), members({"A", "B", "C"}), {.type = c.type, .now = c.now});
        setGroups({g});
        QList<Profile> profiles = cells().read(profilesProvider);
        // A row without a stored pick gets an empty map, or the pick sent in the row before would
        // still be there.
        profiles[0].selectedMap = c.stored ? OrderedMap<QString, QString>{{"G", *c.stored}}
                                           : OrderedMap<QString, QString>{};
        setProfiles(profiles);
        // Watched before the tap, so the checks below see live updates and not a first read.
        const auto cards = watchCards(g);
        action->sent.clear();

        selectGroupProxy(cells(), QStringLiteral("G"), c.type, c.tapped);

        if (c.sent)
            EXPECT_EQ(action->sent, (QList<Sent>{{"G", *c.sent}}));
        else
            EXPECT_TRUE(action->sent.isEmpty());
        if (c.warned) {
            ++warnings;
            // Stops the test here, as back() on an empty list is undefined.
            ASSERT_EQ(notices.notices().size(), warnings);
            EXPECT_EQ(notices.notices().back(),
                      (RecordingDialogs::Notice{QStringLiteral("The current proxy group cannot be selected"),
                                                MessageLevel::warning}));
            EXPECT_EQ(cells().read(proxyNameProvider(QStringLiteral("G"))), c.stored) << "nothing stored";
        }
        EXPECT_EQ(notices.notices().size(), warnings);
        // All three cards are compared, so a mark on a second card fails too. An empty
        // `pinnedAfter` equals no name and demands that none is pinned.
        for (const auto &[name, live] : cards->live) {
            EXPECT_EQ(live.pinned, name == c.pinnedAfter) << name.toStdString();
            EXPECT_EQ(live.selected, name == c.selectedAfter) << name.toStdString();
        }
    }
}

TEST_F(SelectGroupProxyTest, TheCardReadsItsOwnDelayPhaseAndDescription)
{
    // Auto is both a member of G and a group itself: its member type and its own `now` together
    // give "URLTest(B)".
    setGroups({group(QStringLiteral("G"), {member("A"), member("Auto", "URLTest")},
                     {.testUrl = QStringLiteral("http://g.example")}),
               group(QStringLiteral("Auto"), members({"B"}), {.type = GroupType::URLTest, .now = "B"})});
    ProxyCardLive expandCard;
    ProxyCardLive shrinkCard;
    int expandRuns = 0;
    const ProxyCardKey expand{.groupName = "G", .proxy = member("Auto", "URLTest"), .testUrl = "http://g.example"};
    ProxyCardKey shrink = expand;
    shrink.proxy = member("A");
    shrink.cardType = ProxyCardType::shrink;
    // Both subscriptions are kept in locals so the effects go on running until the test ends. The
    // counter reaches 1 on the first run, so any later rise means a needless recompute.
    const cells::Subscription a = cells().effect([&](cells::Ref &ref) {
        expandCard = proxyCardLive(ref, expand);
        ++expandRuns;
    });
    const cells::Subscription b = cells().effect([&](cells::Ref &ref) { shrinkCard = proxyCardLive(ref, shrink); });
    EXPECT_EQ(expandCard.desc, QStringLiteral("URLTest(B)"));
    EXPECT_EQ(shrinkCard.desc, QString()) << "only an expand card shows a description";
    EXPECT_EQ(shrinkCard.delay, std::nullopt);

    auto &delays = cells().notifier(delayDataSourceProvider);
    delays.setDelays({Delay{.name = "A", .url = "http://g.example", .value = 45}});
    EXPECT_EQ(shrinkCard.delay, 45);
    EXPECT_EQ(expandRuns, 1) << "another card's result leaves this one alone";
    cells().notifier(pendingDelayTestsProvider)
        .setValue({{delayTestKey("http://g.example", "A"), DelayTestPhase::queued}});
    EXPECT_EQ(shrinkCard.phase, DelayTestPhase::queued);
    EXPECT_EQ(expandRuns, 1);
    cells().notifier(pendingDelayTestsProvider)
        .setValue({{delayTestKey("http://g.example", "A"), DelayTestPhase::running}});
    EXPECT_EQ(shrinkCard.phase, DelayTestPhase::running);
    // The 45 ms result is still stored here, so the running phase takes precedence over a known
    // delay.
    EXPECT_EQ(delayShownOf(shrinkCard), DelayShown::running) << "a card under test shows its running state";

    // The core's failed answers reach the card as they are: a timeout and
    // a refusal read as failures, never as an untested card.
    cells().notifier(pendingDelayTestsProvider).setValue({});
    // The first pair spells out its type because the list's element type is deduced from it; bare
    // braces give nothing to deduce from. With the phases emptied above, the card shows its value
    // again.
    for (const auto &[value, text] : {std::pair<qint64, const char *>{-1, "Timeout"}, {-2, "Failed"}}) {
        SCOPED_TRACE(value);
        delays.setDelays({Delay{.name = "A", .url = "http://g.example", .value = value}});
        EXPECT_EQ(shrinkCard.delay, value);
        EXPECT_EQ(delayShownOf(shrinkCard), DelayShown::value);
        EXPECT_EQ(delayTextOf(*shrinkCard.delay), QString::fromUtf8(text));
    }
}

} // namespace selectgroupproxytest
