// Golden images of the DNS pages, light and dark, narrow and wide.

#include "tests/views/config/override_test_support.h"

#include "app/features/form/custom_issue_views.h"
#include "app/widgets/feedback/error_banner.h"

namespace dnsgoldentest {

using namespace overridetest;

struct Size
{
    QSize size;
    const char *suffix;
};
const Size kSizes[] = {{{400, 860}, "400"}, {{1000, 720}, "1000"}};

class DnsGoldenTest : public OverrideViewTest
{
protected:
    // Renders the scene as `name`-<width> and its dark form.
    void expectBoth(const QString &name, const Size &size)
    {
        scene->expectLooksLike(name + u'-' + QLatin1String(size.suffix));
        scene->setBrightness(colour::Brightness::dark);
        settle();
        scene->expectLooksLike(name + u'-' + QLatin1String(size.suffix) + QStringLiteral("-dark"));
    }
};

TEST_F(DnsGoldenTest, EmptyStates)
{
    for (const Size &size : kSizes) {
        for (const std::optional<qint64> profile : {std::optional<qint64>(), std::optional<qint64>(1)}) {
            SCOPED_TRACE(size.suffix);
            makeScene(size.size);
            if (profile)
                store(customProfile(*profile));
            ASSERT_NE(open(profile), nullptr);
            expectBoth(profile ? QStringLiteral("profile-empty") : QStringLiteral("global-empty"), size);
            closeScene();
        }
    }
}

TEST_F(DnsGoldenTest, GlobalFormWithEntriesInThreeSections)
{
    for (const Size &size : kSizes) {
        SCOPED_TRACE(size.suffix);
        makeScene(size.size);
        DnsView *page = open(std::nullopt);
        writePatch({.keys = {K::nameserver, K::ipv6, K::fakeIpFilterMode, K::listen},
                    .model = Dns{}.copyWith([](Dns &d) {
                        d.ipv6 = true;
                        d.listen = QStringLiteral("0.0.0.0:1053");
                    })});
        ASSERT_EQ(page->content().sections.size(), 3);
        expectBoth(QStringLiteral("global-entries"), size);
        closeScene();
    }
}

TEST_F(DnsGoldenTest, ProfileFormWithIssuesAndFourSections)
{
    for (const Size &size : kSizes) {
        SCOPED_TRACE(size.suffix);
        makeScene(size.size);
        store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
            o.dnsOverrideKeys = {K::enable, K::fakeIpTtl, K::nameserver, K::fallbackFilterGeoip};
            o.dns = Dns{}.copyWith([](Dns &d) {
                d.enable = true;
                d.nameserver = {QStringLiteral("https://dns.google/dns-query#Missing")};
            });
        })));
        DnsView *page = open(1);
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return !page->content().issues.isEmpty();
        }));
        ASSERT_EQ(page->content().sections.size(), 4);
        expectBoth(QStringLiteral("profile-entries"), size);
        closeScene();
    }
}

} // namespace dnsgoldentest
