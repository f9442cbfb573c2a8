/*
 * Checks how a lookup's state becomes the texts, tones and flags of the IP quality details,
 * without any widget. Both tests build an answer with qualityOf and pass it to ipQualityDetailOf,
 * together with whether a check is running, the last error and whether addresses are hidden. The
 * first test varies the answer and keeps the state fixed; the second varies the state, since the
 * form depends on which of answer, running check and error are present.
 */
#include "app/core/probes/ip_quality.h"
#include "app/views/dashboard/ip_quality/ip_quality_content.h"

#include <gtest/gtest.h>

namespace ipqualitycontenttest {

// Fills an answer with fixed values and runs `more` last, so a case can override any of them, even
// reset the organization and the number to nothing.
IpQuality qualityOf(IpType type, std::function<void(IpQuality &)> more = {})
{
    IpQuality q;
    q.ip = "203.0.113.9";
    q.type = type;
    q.source = IpQualitySource::ipApiIs;
    q.organization = QString("Example Net");
    q.asn = 64500;
    if (more)
        more(q);
    return q;
}

TEST(IpQualityContent, LevelTypeAndFlagsOfAnAnswer)
{
    struct Case
    {
        const char *name;
        IpQuality quality;
        const char *level;
        IpQualityTone tone;
        const char *type;
        QList<QString> flags;
    };
    // The type sets the level until a serious flag overrides it: hosting is Normal, but Risky with
    // Tor, while VPN and proxy leave a residential address at Good. Flags are listed in a fixed
    // order, whatever order the fields are set in: Tor comes before the abuse history, and that
    // before Proxy.
    const Case cases[] = {
        {"hosting without flags", qualityOf(IpType::hosting), "Normal", IpQualityTone::none, "Data center", {}},
        {"hosting on Tor", qualityOf(IpType::hosting, [](IpQuality &q) { q.isTor = true; }), "Risky",
         IpQualityTone::error, "Data center", {"Tor"}},
        {"residential with VPN and proxy",
         qualityOf(IpType::residential,
                   [](IpQuality &q) {
                       q.isVpn = true;
                       q.isProxy = true;
                   }),
         "Good", IpQualityTone::success, "Residential", {"VPN", "Proxy"}},
        {"mobile abuser", qualityOf(IpType::mobile, [](IpQuality &q) { q.isAbuser = q.isProxy = q.isTor = true; }),
         "Risky", IpQualityTone::error, "Mobile network", {"Tor", "Abuse history", "Proxy"}},
        {"business", qualityOf(IpType::business), "Good", IpQualityTone::success, "Business", {}},
    };
    for (const Case &c : cases) {
        // The arguments after the answer are: no check running, no error, addresses not hidden.
        const IpQualityDetail d = ipQualityDetailOf("203.0.113.9", c.quality, false, {}, false);
        EXPECT_EQ(d.form, IpQualityDetail::Form::answered) << c.name;
        EXPECT_EQ(d.levelText, c.level) << c.name;
        EXPECT_EQ(d.levelTone, c.tone) << c.name;
        EXPECT_EQ(d.address.tone, c.tone) << c.name << ": the address takes the level's colour";
        EXPECT_EQ(d.typeText, c.type) << c.name;
        EXPECT_EQ(d.flags, c.flags) << c.name;
        EXPECT_EQ(d.organization, "Example Net") << c.name;
        EXPECT_EQ(d.asn, "AS64500") << c.name;
        EXPECT_EQ(d.source, label(IpQualitySource::ipApiIs)) << c.name;
    }
}

TEST(IpQualityContent, FormsMaskAndMissingValues)
{
    const IpQuality bare = qualityOf(IpType::hosting, [](IpQuality &q) {
        q.organization.reset();
        q.asn.reset();
    });
    const IpQualityDetail answered = ipQualityDetailOf("203.0.113.9", bare, false, {}, true);
    EXPECT_EQ(answered.organization, QString::fromUtf8("—"));
    EXPECT_EQ(answered.asn, QString::fromUtf8("—"));
    // The mask has a fixed text of five asterisks, so it doesn't give away the length of the
    // 11-character address.
    EXPECT_EQ(answered.address.text, "*****");
    EXPECT_TRUE(answered.address.masked);
    EXPECT_TRUE(answered.hideIp);

    // An answer together with a running check stays in the answered form and is marked busy;
    // without an answer, the same running check gives the running form below.
    const IpQualityDetail again = ipQualityDetailOf("203.0.113.9", bare, true, {}, false);
    EXPECT_EQ(again.form, IpQualityDetail::Form::answered) << "the old answer stays while checking again";
    EXPECT_TRUE(again.busy);
    EXPECT_EQ(again.address.text, "203.0.113.9");

    const IpQualityDetail running = ipQualityDetailOf("203.0.113.9", std::nullopt, true, {}, false);
    EXPECT_EQ(running.form, IpQualityDetail::Form::running);
    EXPECT_EQ(running.address.tone, IpQualityTone::none);

    const auto lookupFailure = std::make_exception_ptr(IpQualityLookupException(
        {{IpQualitySource::identMe, IpQualitySourceStatus::ipMismatch},
         {IpQualitySource::ipApiCom, IpQualitySourceStatus::timeout},
         {IpQualitySource::ipQuery, IpQualitySourceStatus::rateLimited},
         {IpQualitySource::ipLocate, IpQualitySourceStatus::noType},
         {IpQualitySource::proxyCheck, IpQualitySourceStatus::failed}}));
    // With neither an answer nor a running check, the error decides. A lookup exception yields one
    // row per source, in the order it was given, with the status put into words.
    const IpQualityDetail failed = ipQualityDetailOf("203.0.113.9", std::nullopt, false, lookupFailure, false);
    EXPECT_EQ(failed.form, IpQualityDetail::Form::failed);
    const QList<std::pair<QString, QString>> sources{
        {label(IpQualitySource::identMe), "Different outbound IP"},
        {label(IpQualitySource::ipApiCom), "Timeout"},
        {label(IpQualitySource::ipQuery), "Rate limited"},
        {label(IpQualitySource::ipLocate), "No type"},
        {label(IpQualitySource::proxyCheck), "Check failed"},
    };
    EXPECT_EQ(failed.sources, sources);

    // An exception of another type carries no sources, so the form is still failed but the list
    // stays empty.
    const auto other = std::make_exception_ptr(std::runtime_error("network down"));
    const IpQualityDetail otherFailure = ipQualityDetailOf("203.0.113.9", std::nullopt, false, other, false);
    EXPECT_EQ(otherFailure.form, IpQualityDetail::Form::failed);
    EXPECT_TRUE(otherFailure.sources.isEmpty());
}

} // namespace ipqualitycontenttest
