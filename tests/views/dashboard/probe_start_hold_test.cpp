/*
 * Checks that a failed probe reads as still probing for a while after the route turns proxied, and
 * how network detection chooses what to show. The first two tests flip the route in a provider
 * container and step a timer source by hand, so the five seconds pass without waiting. The other
 * two feed tables of probe entries and country codes to plain functions.
 */
#include "app/providers/route_tracker.h"
#include "app/views/dashboard/network_detection_content.h"
#include "app/views/dashboard/probe_start_hold.h"

#include <gtest/gtest.h>

namespace probestartholdtest {

using namespace std::chrono_literals;

class ProbeStartHoldTest : public ::testing::Test
{
protected:
    void setProxied(bool proxied)
    {
        container.notifier(routeTrackerProvider).update([proxied](const RouteState &state) {
            return state.copyWith([proxied](RouteState &s) { s.proxied = proxied; });
        });
    }

    SteppedTimerSource timers;
    cells::ProviderContainer container;
    int changes = 0;
};

TEST_F(ProbeStartHoldTest, AChangeToProxiedHoldsFiveSecondsAndDirectEndsItAtOnce)
{
    ProbeStartHold hold(container, [this] { ++changes; }, timers);
    EXPECT_FALSE(hold.isActive());

    setProxied(true);
    EXPECT_TRUE(hold.isActive());
    EXPECT_EQ(changes, 1);
    // 4999 ms plus 1 ms is the full hold: it is still active just short of 5 s and over at exactly
    // 5 s.
    timers.advance(4999ms);
    EXPECT_TRUE(hold.isActive());
    timers.advance(1ms);
    EXPECT_FALSE(hold.isActive());
    EXPECT_EQ(changes, 2);

    // proxied → direct → proxied within the hold: a new full hold.
    setProxied(false);
    setProxied(true);
    timers.advance(3s);
    setProxied(false);
    EXPECT_FALSE(hold.isActive()) << "direct ends the hold at once";
    setProxied(true);
    // Four seconds on is 7 s after the first hold began, so a timer left over from that one would
    // have fired by now.
    timers.advance(4s);
    EXPECT_TRUE(hold.isActive()) << "the second hold counts from its own start";
    timers.advance(1s);
    EXPECT_FALSE(hold.isActive());
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(ProbeStartHoldTest, AViewMadeOnAProxiedRouteStartsWithoutAHoldAndDisposalCancelsTheTimer)
{
    // The route is proxied before the hold exists, and a hold answers a change, not the state it
    // finds.
    setProxied(true);
    {
        ProbeStartHold hold(container, [this] { ++changes; }, timers);
        EXPECT_FALSE(hold.isActive());
        setProxied(false);
        setProxied(true);
        EXPECT_TRUE(hold.isActive());
    }
    EXPECT_EQ(timers.pendingCount(), 0u);
    const int before = changes;
    setProxied(false);
    timers.advance(10s);
    EXPECT_EQ(changes, before) << "a disposed hold hears nothing";
}

TEST(NetworkDetectionContent, FormsOverPhaseHoldAndValue)
{
    using Form = NetworkDetectionContent::Form;
    const IpInfo ip{.ip = "203.0.113.9", .countryCode = "NL"};
    struct Case
    {
        const char *name;
        ProbeEntry<IpInfo> entry;
        bool held;
        Form form;
    };
    // A value wins over the phase, so a failed entry that has one still shows its address. Without
    // one, a failure that is not held is the single way to the timeout form.
    const Case cases[] = {
        {"nothing yet", {ProbePhase::empty}, false, Form::loading},
        {"probing", {ProbePhase::probing}, false, Form::loading},
        {"failed", {ProbePhase::failed}, false, Form::timeout},
        {"failed while held", {ProbePhase::failed}, true, Form::loading},
        {"fresh", {ProbePhase::fresh, ip}, false, Form::address},
        {"probing again with the old value", {ProbePhase::probing, ip}, false, Form::address},
        {"failed with a value", {ProbePhase::failed, ip}, false, Form::address},
    };
    for (const Case &c : cases) {
        const NetworkDetectionContent content = networkDetectionOf(c.entry, c.held);
        EXPECT_EQ(content.form, c.form) << c.name;
        EXPECT_EQ(content.canRetry(), c.form == Form::timeout) << c.name;
        EXPECT_EQ(content.ip.has_value(), c.form == Form::address) << c.name;
    }
    EXPECT_EQ(shownPhase(ProbePhase::fresh, true), ProbePhase::fresh);
    EXPECT_EQ(shownPhase(ProbePhase::failed, true), ProbePhase::probing);
}

TEST(NetworkDetectionContent, OnlyTwoCapitalLettersMakeAFlag)
{
    struct Case
    {
        QString code;
        std::optional<FlagText> flag;
    };
    // A flag is two regional indicators, each U+1F1E6 plus the letter's place in the alphabet: N
    // is 13, giving 1F1F3, and L is 11, giving 1F1F1. Other codes come back as plain text, Ä
    // included though it is a capital.
    const Case cases[] = {
        {"NL", FlagText{QString::fromUtf8("\U0001F1F3\U0001F1F1"), true}},
        {"nl", FlagText{"nl", false}},
        {"N1", FlagText{"N1", false}},
        {"NLD", FlagText{"NLD", false}},
        {QString::fromUtf8("ÄB"), FlagText{QString::fromUtf8("ÄB"), false}},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(flagTextOf(c.code), c.flag) << c.code.toStdString();
}

} // namespace probestartholdtest
