// The final configuration a custom profile's NTP and sniffer entries give:
// only the added keys reach it, the sniffer's protocols one by one, and a
// removed key leaves it.

#include "tests/views/config/override_test_support.h"

#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/models/clash_config/section_override.h"
#include "app/actions/overrides_action.h"
#include "app/actions/setup_action.h"
#include "app/views/config/ntp_spec.h"
#include "tests/core/core_test_support.h"
#include "tests/core/suite_core.h"

namespace profilefinalconfigtest {

using namespace overridetest;
using S = SnifferOverrideKey;
using N = NtpOverrideKey;

// The stand-in core as a real child reads the configuration.
class ProfileFinalConfigTest : public OverrideViewTest
{
protected:
    // One core is started for the whole suite and shared by its tests, not started again for each.
    static void SetUpTestSuite() { coretest::startSuiteCore(core, QStringLiteral("profile-overrides")); }
    static void TearDownTestSuite() { coretest::stopSuiteCore(core); }
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so a core that did not start
        // is reported once instead of being used as null later.
        ASSERT_NE(core, nullptr);
        OverrideViewTest::SetUp();
        // Set before the test body runs, because each test calls makeScene() itself.
        extraOverrides = {coreHandlerProvider.overrideWithValue(core)};
    }

    // Asks the setup action for the configuration anew on each call and parses the YAML. A missing
    // section comes back as an empty object, so contains() is false on it, while at() throws and
    // fails the test.
    Json sectionOf(qint64 id, const char *name)
    {
        const QString yaml = awaitTask(scene->container().read(setupActionProvider)->getProfileWithId(id));
        EXPECT_FALSE(yaml.isEmpty());
        return loadPlainYaml(yaml).value(name, Json::object());
    }

    static inline CoreController *core = nullptr;
};

TEST_F(ProfileFinalConfigTest, AddedNtpKeysLieOverTheProfilesOwnSection)
{
    makeScene();
    store(customProfile(7, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        // The key set decides which stored values count: port and dialerProxy are listed, while
        // server and interval are set below without their keys.
        o.ntpOverrideKeys = {N::port, N::dialerProxy};
        o.ntp = Ntp{}.copyWith([](Ntp &n) {
            n.port = 9123;
            n.dialerProxy = QStringLiteral("up");
            // Stored but not added: ignored.
            n.server = QStringLiteral("stored.example.test");
            n.interval = 5;
        });
    })));
    const Json ntp = sectionOf(7, "ntp");
    EXPECT_EQ(ntp.at("port"), 9123);
    EXPECT_EQ(ntp.at("dialer-proxy"), "up");
    // The section may lack these keys or hold other values, so the checks rule out just the stored
    // ones. A missing key falls back to null, which differs from both.
    EXPECT_NE(ntp.value("server", Json()), "stored.example.test");
    EXPECT_NE(ntp.value("interval", Json()), 5);

    // Removing a key takes it out of the final configuration again.
    const NtpOverrideSpec entrySet = profileNtpSpec(7);
    scene->container().read(overridesActionProvider)->update<N, Ntp>(
        entrySet.target.store, [&](const NtpOverridePair &pair) { return entrySet.withoutKeys(pair, {N::dialerProxy}); });
    // The removal may take a while to show, so each try builds the configuration again until the
    // key is gone.
    EXPECT_TRUE(settledUntil([&] { return !sectionOf(7, "ntp").contains("dialer-proxy"); }));
}

TEST_F(ProfileFinalConfigTest, AddedSnifferKeysMergeProtocolByProtocol)
{
    makeScene();
    store(customProfile(8, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        // sniffTls and sniffQuic each bring in one entry of the sniff map, and parsePureIp a plain
        // field.
        o.snifferOverrideKeys = {S::sniffTls, S::parsePureIp, S::sniffQuic};
        o.sniffer = Sniffer{}.copyWith([](Sniffer &s) {
            s.parsePureIp = false;
            // Stored but not added: ignored.
            s.skipDomain = {QStringLiteral("stored.test")};
            s.sniff.insert(QStringLiteral("TLS"), SnifferConfig{}.copyWith([](SnifferConfig &c) {
                c.ports = {QStringLiteral("8443")};
                c.overrideDest = true;
            }));
            s.sniff.insert(QStringLiteral("QUIC"),
                           SnifferConfig{}.copyWith([](SnifferConfig &c) { c.ports = {QStringLiteral("443")}; }));
        });
    })));
    const Json sniffer = sectionOf(8, "sniffer");
    EXPECT_EQ(sniffer.at("parse-pure-ip"), false);
    EXPECT_FALSE(sniffer.contains("skip-domain"));
    const Json &sniff = sniffer.at("sniff");
    // HTTP has neither a key nor a stored entry, so adding two protocols must not bring in a
    // third.
    EXPECT_FALSE(sniff.contains("HTTP"));
    // Ports stay strings: the number 8443 would not equal this array.
    EXPECT_EQ(sniff.at("TLS").at("ports"), Json::array({"8443"}));
    EXPECT_EQ(sniff.at("TLS").at("override-destination"), true);
    EXPECT_EQ(sniff.at("QUIC").at("ports"), Json::array({"443"}));
}

} // namespace profilefinalconfigtest
