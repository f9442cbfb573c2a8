// The final configuration a profile's DNS entries give: only the added keys
// lie over the profile's own section, and a removed key goes from it.

#include "tests/views/config/override_test_support.h"

#include "app/common/files/app_path.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/actions/overrides_action.h"
#include "app/actions/setup_action.h"
#include "tests/core/core_test_support.h"
#include "tests/core/suite_core.h"
#include "tests/support/file_test_support.h"

namespace dnsfinalconfigtest {

using namespace overridetest;

// The stand-in core as a real child reads the configuration.
class DnsFinalConfigTest : public OverrideViewTest
{
protected:
    // Builds the YAML that a profile would be run with and checks its DNS section before and after
    // an override key is removed. One core is started for the suite and handed to each scene
    // through a provider override. A test makes its scene, stores a profile and its entries, and
    // reads the result with dnsOf, which asks the setup action anew at each call and can therefore
    // be polled after a change.
    static void SetUpTestSuite() { coretest::startSuiteCore(core, QStringLiteral("dns-overrides")); }
    static void TearDownTestSuite() { coretest::stopSuiteCore(core); }
    void SetUp() override
    {
        // If the suite's core did not start, the test stops here, before a scene is built on a
        // null core.
        ASSERT_NE(core, nullptr);
        OverrideViewTest::SetUp();
        // Has to be set before makeScene, which the tests call in their own bodies.
        extraOverrides = {coreHandlerProvider.overrideWithValue(core)};
    }

    // The DNS section of the configuration profile `id` gives now.
    Json dnsOf(qint64 id)
    {
        const QString yaml = awaitTask(scene->container().read(setupActionProvider)->getProfileWithId(id));
        EXPECT_FALSE(yaml.isEmpty());
        // A configuration without a dns section gives an empty object, so the lookups in the tests
        // still have something to read.
        return loadPlainYaml(yaml).value("dns", Json::object());
    }

    static Dns withNameserverOf(QList<QString> servers)
    {
        return Dns{}.copyWith([&](Dns &d) { d.nameserver = std::move(servers); });
    }

    // Shared by the tests of the suite and therefore static: the suite's set-up and tear-down are
    // static functions and have no fixture object.
    static inline CoreController *core = nullptr;
};

TEST_F(DnsFinalConfigTest, ACustomProfilesEntriesLieOverItsDns)
{
    makeScene();
    store(customProfile(5, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        // This key list decides what reaches the result; the model beside it may hold values for
        // keys that are not listed.
        o.dnsOverrideKeys = {K::nameserver, K::enhancedMode};
        o.dns = Dns{}.copyWith([](Dns &d) {
            d.nameserver = {QStringLiteral("1.1.1.1")};
            d.enhancedMode = DnsMode::normal;
            // Stored but not added: ignored.
            d.ipv6 = true;
            d.listen = QStringLiteral("0.0.0.0:1053");
        });
    })));
    Json dns = dnsOf(5);
    EXPECT_EQ(dns.at("nameserver"), Json::array({"1.1.1.1"}));
    EXPECT_EQ(dns.at("enhanced-mode"), "normal");
    EXPECT_FALSE(dns.contains("listen"));
    // The key may be missing or false here, just not true, so the lookup falls back to false.
    EXPECT_NE(dns.value("ipv6", false), true);

    const DnsOverrideSpec entrySet = profileDnsSpec(5);
    // Removes the key through the same entry set and store that the form uses, leaving
    // enhancedMode listed.
    scene->container().read(overridesActionProvider)->update<DnsOverrideKey, Dns>(
        entrySet.target.store, [&](const DnsOverridePair &pair) { return entrySet.withoutKeys(pair, {K::nameserver}); });
    // The change is awaited by building the configuration again until the overridden server list
    // is gone.
    EXPECT_TRUE(settledUntil([&] { return dnsOf(5).at("nameserver") != Json::array({"1.1.1.1"}); }));
    dns = dnsOf(5);
    EXPECT_EQ(dns.at("enhanced-mode"), "normal");
}

// A file profile takes the general form's entries over its own section.
TEST_F(DnsFinalConfigTest, TheGeneralEntriesLieOverAFileProfilesDns)
{
    makeScene();
    const QString home = awaitTask(appPath().homeDirPath());
    Profile profile = Profile::normal(QStringLiteral("own dns"));
    // The id has to match the file name 6.yaml below, which is where the profile's own section
    // comes from.
    profile.id = 6;
    profile.autoUpdate = false;
    filetest::put(home + QStringLiteral("/profiles/6.yaml"),
                  "mixed-port: 7890\n"
                  "dns:\n  enable: true\n  nameserver: [8.8.8.8]\n  enhanced-mode: redir-host\n"
                  "proxies: []\nrules:\n  - MATCH,DIRECT\n");
    store(profile);
    writePatch({.keys = {K::nameserver}, .model = withNameserverOf({QStringLiteral("1.1.1.1")})});
    Json dns = dnsOf(6);
    EXPECT_EQ(dns.at("nameserver"), Json::array({"1.1.1.1"}));
    EXPECT_EQ(dns.at("enhanced-mode"), "redir-host");

    const DnsOverrideSpec entrySet = globalDnsSpec();
    scene->container().read(overridesActionProvider)->update<DnsOverrideKey, Dns>(
        entrySet.target.store, [&](const DnsOverridePair &pair) { return entrySet.withoutKeys(pair, {K::nameserver}); });
    // With the general entry gone, the file's own server shows through again: the override lay
    // over the file's value and did not replace it.
    EXPECT_TRUE(settledUntil([&] { return dnsOf(6).at("nameserver") == Json::array({"8.8.8.8"}); }));
    dns = dnsOf(6);
    EXPECT_EQ(dns.at("nameserver"), Json::array({"8.8.8.8"}));
}

} // namespace dnsfinalconfigtest
