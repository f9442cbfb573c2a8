/*
 * Checks how a profile's raw configuration and the app's settings become the YAML text for the
 * core. Most tests fill a MakeRealProfileState through stateOf, build it with makeRealProfile and
 * compare the tree read back from the text. Others cover the provider files, whose renames the
 * build merely lists and migrateLegacyProviderFiles carries out, and the script step, whose result
 * becomes the raw configuration of a build. The script tests replace the process-wide evaluator
 * and put the previous one back afterwards.
 */
#include "app/common/core_config/config_builder.h"
#include "app/common/files/app_path.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/core_config/script_evaluator.h"
#include "app/foundation/text/text_helpers.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/foundation/records/format_exception.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Change = std::function<void(MakeRealProfileState &)>;

// Builds a state that is valid without further settings. `change` runs last and can therefore
// replace any default; an empty one is skipped, since calling an empty std::function throws. The
// profile id 42 must match the one in providerFile, or the expected provider paths would point to
// another folder.
MakeRealProfileState stateOf(const QString &profilesPath, const char *rawConfig, const Change &change = {})
{
    MakeRealProfileState state{
        .profilesPath = profilesPath,
        .profileId = 42,
        .rawConfig = Json::parse(rawConfig),
        .defaultUA = QStringLiteral("Larkmoor/1.0"),
    };
    if (change)
        change(state);
    return state;
}

// The built configuration read back as the core reads it.
Json builtTree(const MakeRealProfileState &state)
{
    // Reading the text back also checks its quoting: a port written as the text "80" must not
    // return as a number.
    return loadPlainYaml(makeRealProfile(state).yaml);
}

// Returns the keys in the order the object stores them. The order checks rely on Json keeping
// insertion order; sorted keys would put "allow-lan" ahead of "proxies".
std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (const auto &entry : object.items())
        keys.push_back(entry.key());
    return keys;
}

QList<Rule> rulesOf(std::initializer_list<const char *> lines)
{
    QList<Rule> rules;
    for (const char *line : lines)
        rules.append(Rule::parse(QString::fromUtf8(line), 0));
    return rules;
}

class ConfigBuilderTest : public ::testing::Test
{
protected:
    QString profiles() const { return _dir.path() + QStringLiteral("/profiles"); }
    QString providerFile(const char *folder, const QString &identity) const
    {
        // Expected paths come from the app's own path function, so most tests check the identity
        // that goes into a file name and not the folder layout.
        // ProfileProvidersKeepTheirFilesInTheProfileFolder spells one path out in full to pin the
        // layout too.
        return apppath::providerFileIn(profiles(), 42, QLatin1String(folder), identity);
    }

    // GoogleTest creates a new fixture for each test, so files put here by one test are not seen
    // by the next. Cases looped inside one test do share the folder.
    QTemporaryDir _dir;
};

TEST_F(ConfigBuilderTest, CustomProfileGetsEveryKeyInItsOrder)
{
    const Json tree = builtTree(stateOf(profiles(), R"({"proxies":[]})"));

    // "proxies" leads because it is the profile's own key; the keys added by the builder follow.
    // The whole list is compared, so a key that is added, lost or moved fails the test.
    const std::vector<std::string> expected{
        "proxies", "external-controller", "secret", "external-controller-tls", "external-controller-unix",
        "external-controller-pipe", "external-ui", "interface-name", "external-ui-url", "tcp-concurrent",
        "unified-delay", "ipv6", "log-level", "port", "socks-port", "keep-alive-interval", "keep-alive-idle",
        "disable-keep-alive", "routing-mark", "mixed-port", "redir-port", "tproxy-port", "find-process-mode",
        "allow-lan", "authentication", "skip-auth-prefixes", "mode", "tun", "geodata-loader", "geo-auto-update",
        "geo-update-interval", "profile", "geox-url", "global-ua", "hosts", "dns", "rules"};
    EXPECT_EQ(keysOf(tree), expected);
    EXPECT_EQ(tree["external-controller"], "");
    EXPECT_EQ(tree["secret"], "");
    EXPECT_EQ(tree["mixed-port"], 7890);
    EXPECT_EQ(tree["log-level"], "error");
    EXPECT_EQ(tree["profile"], Json::parse(R"({"store-selected":false})"));
    EXPECT_EQ(tree["global-ua"], "Larkmoor/1.0");
    // The profile has no DNS section here, so the build must supply one that is switched on.
    EXPECT_EQ(tree["dns"]["enable"], true);
    EXPECT_EQ(tree["dns"]["enhanced-mode"], "fake-ip");
    EXPECT_EQ(tree["rules"], Json::array());
}

// The core sends "global-ua" as a header: a choice with a line break gives
// way to the built-in agent, a plain one goes as chosen, without the blanks
// around it.
TEST_F(ConfigBuilderTest, GlobalUaIsTrimmedAndALineBreakGivesTheBuiltInOne)
{
    // Trimming comes before the search for line breaks. "\tmy-agent/1.0\n" loses its outer blanks
    // and is kept, while "a\nb" still has a break inside and is replaced. " \n" trims to nothing,
    // which counts as no choice.
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {std::nullopt, "Larkmoor/1.0"},
        {QStringLiteral("zivir-irovu/v2.4.2"), "zivir-irovu/v2.4.2"},
        {QStringLiteral("a\r\nX-Injected: 1"), "Larkmoor/1.0"},
        {QStringLiteral("a\nb"), "Larkmoor/1.0"},
        {QStringLiteral("\tmy-agent/1.0\n"), "my-agent/1.0"},
        {QStringLiteral(" \n"), "Larkmoor/1.0"},
    };
    for (const auto &[given, expected] : cases) {
        // A named copy, because a lambda cannot capture a structured binding before C++20.
        const std::optional<QString> choice = given;
        LogCapture log;
        const Json tree = builtTree(stateOf(profiles(), R"({"proxies":[]})", [&choice](MakeRealProfileState &s) {
            s.realPatchConfig = s.realPatchConfig.copyWith([&choice](PatchClashConfig &c) { c.globalUa = choice; });
        }));
        EXPECT_EQ(tree["global-ua"], expected);
        // A refused choice must not reach the log with its content either.
        for (const QString &line : log.lines())
            EXPECT_FALSE(line.contains(QStringLiteral("X-Injected")));
    }
}

TEST_F(ConfigBuilderTest, SameInputGivesTheSameTextAndDigest)
{
    // Builds an equal but separate state on each call, with the sections that are merged or
    // rewritten filled in: providers, hosts, added rules and injected rule providers. Anything
    // unstable in their order or text would show up as a different digest.
    const auto rich = [this](qint64 mixedPort) {
        return stateOf(profiles(),
                       R"({"mode":"global","proxy-providers":{"p":{"type":"http","url":"https://a.example/p"}},
                           "proxies":[{"name":"n","type":"ss","port":1}],"rules":["MATCH,n"]})",
                       [mixedPort](MakeRealProfileState &s) {
                           s.realPatchConfig.mixedPort = mixedPort;
                           s.realPatchConfig.hosts.insert(QStringLiteral("h"), QStringLiteral("1.1.1.1 2.2.2.2"));
                           s.addedRules = rulesOf({"DOMAIN,a.com,MATCH"});
                           s.injectedRuleProviders.insert(QStringLiteral("r"),
                                                          Json::parse(R"({"type":"file","path":"/r"})"));
                       });
    };

    const RealProfile first = makeRealProfile(rich(7890));
    // The task variant must give the same text, digest and provider moves as the direct call, so
    // callers can use either one.
    const RealProfile onWorker = awaitTask(makeRealProfileTask(rich(7890)));
    EXPECT_EQ(onWorker, first);
    EXPECT_EQ(first.md5, StringExtension::toMd5(first.yaml));
    EXPECT_EQ(first.md5.size(), 32);
    // A single changed port is enough for another digest.
    EXPECT_NE(makeRealProfile(rich(7891)).md5, first.md5);
}

TEST_F(ConfigBuilderTest, ProfileProvidersKeepTheirFilesInTheProfileFolder)
{
    // One provider of each kind. The http ones lose their own path and get a file named after the
    // MD5 of "name@url"; the file one is named after "section/name", as it has no URL. The inline
    // one gets no path, and an entry that is not a map passes through unchanged.
    const Json tree = builtTree(stateOf(profiles(), R"({
        "proxy-providers": {
            "p": {"type": "http", "url": "https://sub.example/p?token=1", "path": "./somewhere.yaml"},
            "f": {"type": "file", "path": "/elsewhere/f.yaml"},
            "i": {"type": "inline", "payload": []},
            "n": "not a map"},
        "rule-providers": {"r": {"type": "http", "url": "https://rules.example/r", "behavior": "domain"}}})"));

    const auto pathOf = [&](const char *section, const char *name) {
        // The marker makes a missing path comparable like any other value. The lookup needs an
        // object, which is why entry "n" is compared directly below.
        return QString::fromStdString(tree[section][name].value("path", std::string("<none>")));
    };
    const QString url = QStringLiteral("https://sub.example/p?token=1");
    EXPECT_EQ(pathOf("proxy-providers", "p"),
              profiles() + QStringLiteral("/providers/42/proxies/") + StringExtension::toMd5(QStringLiteral("p@") + url));
    EXPECT_EQ(pathOf("proxy-providers", "f"), providerFile("proxies", QStringLiteral("proxy-providers/f")));
    EXPECT_EQ(pathOf("proxy-providers", "i"), QStringLiteral("<none>"));
    EXPECT_EQ(tree["proxy-providers"]["n"], "not a map");
    EXPECT_EQ(pathOf("rule-providers", "r"), providerFile("rules", QStringLiteral("r@https://rules.example/r")));
}

// Every entry below `dir` with its content, so that a change shows.
QStringList entriesUnder(const QString &dir)
{
    QStringList out;
    // Hidden and system entries are included so that a temporary or dot file left behind by a
    // build would show as well.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.append(path + u'=' + QString::fromUtf8(filetest::contentOf(path)));
    }
    // QDirIterator promises no order, so the list is sorted before two snapshots are compared.
    out.sort();
    return out;
}

TEST_F(ConfigBuilderTest, BuildListsProviderMovesAndTouchesNoFile)
{
    const QString proxyUrl = QStringLiteral("https://sub.example/p");
    const QString ruleUrl = QStringLiteral("https://rules.example/r");
    // The older naming hashes the URL alone, the newer one "name@url". Only the proxy provider
    // gets an old file here.
    filetest::put(providerFile("proxies", proxyUrl), "legacy");
    const QStringList before = entriesUnder(_dir.path());

    const RealProfile built = makeRealProfile(stateOf(profiles(), R"({
        "proxy-providers": {
            "p": {"type": "http", "url": "https://sub.example/p"},
            "f": {"type": "file", "path": "./f.yaml"},
            "i": {"type": "inline", "payload": []},
            "e": {"type": "http", "url": ""}},
        "rule-providers": {"r": {"type": "http", "url": "https://rules.example/r"}}})"));

    // A move is listed whether or not its old file exists: the rule provider has none and is still
    // named. "f" and "i" have no URL and "e" has an empty one, so they add nothing.
    const QList<ProviderFileMove> expected{
        {providerFile("proxies", proxyUrl), providerFile("proxies", QStringLiteral("p@") + proxyUrl)},
        {providerFile("rules", ruleUrl), providerFile("rules", QStringLiteral("r@") + ruleUrl)},
    };
    EXPECT_EQ(built.providerMoves, expected) << "only providers with a URL, in the order of the text";
    EXPECT_EQ(entriesUnder(_dir.path()), before) << "the legacy file stays where it was";
    EXPECT_FALSE(filetest::exists(providerFile("rules", QStringLiteral("r@") + ruleUrl)));

    EXPECT_TRUE(makeRealProfile(stateOf(profiles(), R"({"proxies":[]})")).providerMoves.isEmpty());
}

TEST_F(ConfigBuilderTest, AppliedMovesRenameTheOlderNamingOnlyToAFreeName)
{
    const QString url = QStringLiteral("https://sub.example/p");
    const struct
    {
        const char *name;
        // Content of a file already under the new name; null means the name is free.
        const char *existingNew;
        const char *newAfter;
        bool oldStays;
    } cases[] = {
        {"moved when the new name is free", nullptr, "legacy", false},
        {"an existing new file is never overwritten", "current", "current", true},
    };
    for (const auto &c : cases) {
        const QString oldPath = providerFile("proxies", url);
        const QString newPath = providerFile("proxies", QStringLiteral("p@") + url);
        // The cases share one folder, and the first leaves its moved file under the new name.
        // Without this removal that name would be taken whenever a case expects it to be free.
        QFile::remove(newPath);
        filetest::put(oldPath, "legacy");
        if (c.existingNew)
            filetest::put(newPath, c.existingNew);

        const RealProfile built = makeRealProfile(
            stateOf(profiles(), R"({"proxy-providers":{"p":{"type":"http","url":"https://sub.example/p"}}})"));
        // Opened after the build, so the lines checked below come from the moves alone.
        LogCapture log;
        // Takes the folder above the profiles, together with the moves an earlier build listed.
        migrateLegacyProviderFiles(_dir.path(), built.providerMoves);

        EXPECT_EQ(filetest::contentOf(newPath), c.newAfter) << c.name;
        EXPECT_EQ(filetest::exists(oldPath), c.oldStays) << c.name;
        // Finding the new name taken is an ordinary outcome and must not be logged as a problem.
        EXPECT_EQ(log.lines(), QStringList()) << c.name;
    }
}

TEST_F(ConfigBuilderTest, AddedRulesGoFirstAndTakeTheMatchTarget)
{
    // An added rule whose target is "match", in any of the spellings used here, takes its target
    // from the last MATCH rule that has one. With "MATCH,First", "MATCH,Second" and a bare
    // "MATCH", the bare one is skipped and "DOMAIN,a.com,MATCH" becomes "DOMAIN,a.com,Second".
    // Other targets, such as REJECT, stay as they are.
    const struct
    {
        const char *name;
        const char *rawConfig;
        Change change;
        std::vector<std::string> rules;
    } cases[] = {
        {"match takes the target of the last MATCH rule",
         R"({"rules":["DOMAIN,x.com,DIRECT","MATCH,Proxy"]})",
         [](MakeRealProfileState &s) { s.addedRules = rulesOf({"DOMAIN,a.com,match", "DOMAIN,b.com,REJECT"}); },
         {"DOMAIN,a.com,Proxy", "DOMAIN,b.com,REJECT", "DOMAIN,x.com,DIRECT", "MATCH,Proxy"}},
        {"the last MATCH rule with a target wins",
         R"({"rules":["MATCH,First","MATCH,Second","MATCH"]})",
         [](MakeRealProfileState &s) { s.addedRules = rulesOf({"DOMAIN,a.com,MATCH"}); },
         {"DOMAIN,a.com,Second", "MATCH,First", "MATCH,Second", "MATCH"}},
        {"the chosen target needs no scan", R"({"rules":["MATCH,Proxy"]})",
         [](MakeRealProfileState &s) {
             s.addedRules = rulesOf({"DOMAIN,a.com,MATCH"});
             // The chosen target is trimmed to "Auto" and wins over the "Proxy" that the profile's
             // MATCH rule would give.
             s.matchTarget = QStringLiteral(" Auto ");
         },
         {"DOMAIN,a.com,Auto", "MATCH,Proxy"}},
        {"without a MATCH rule the target stays", R"({"rules":["DOMAIN,x.com,DIRECT"]})",
         [](MakeRealProfileState &s) {
             s.addedRules = rulesOf({"DOMAIN,a.com,Match"});
             // A blank choice counts as none. The profile has no MATCH rule to take a target from
             // either, so the added rule keeps "Match" in its own spelling.
             s.matchTarget = QStringLiteral("  ");
         },
         {"DOMAIN,a.com,Match", "DOMAIN,x.com,DIRECT"}},
        {"stored rules of a custom profile stand alone", R"({"proxies":[],"rules":["MATCH,Old"]})",
         [](MakeRealProfileState &s) {
             // Stored rules replace the profile's list and also shut out the added ones: neither
             // "MATCH,Old" nor the REJECT rule is in the result.
             s.rules = rulesOf({"DOMAIN-SUFFIX,c.com,DIRECT", "MATCH,Proxy"});
             s.addedRules = rulesOf({"DOMAIN,a.com,REJECT"});
         },
         {"DOMAIN-SUFFIX,c.com,DIRECT", "MATCH,Proxy"}},
        {"no rules at all", R"({"rules":null})", {}, {}},
    };
    for (const auto &c : cases) {
        const Json tree = builtTree(stateOf(profiles(), c.rawConfig, c.change));
        // An empty vector turns into an empty list, so the null rules of the last case must come
        // out as [] and not as null.
        EXPECT_EQ(tree["rules"], Json(c.rules)) << c.name;
    }
}

// Each case names just the places it is about, so a new key elsewhere in the output does not break
// it. The safe mode case near the end gives the profile a listener, a DNS listen address and an
// NTP write to the system, and expects all three to be switched off.
TEST_F(ConfigBuilderTest, SectionsAreWrittenAsTheCoreIsGiven)
{
    using Checks = std::vector<std::pair<const char *, const char *>>; // JSON pointer, expected JSON ("absent")
    const struct
    {
        const char *name;
        const char *rawConfig;
        Change change;
        Checks checks;
    } cases[] = {
        {"profile keys keep their place and take the app's values", R"({"mode":"global","port":1,"proxies":[]})",
         {},
         {{"/mode", R"("rule")"}, {"/port", "0"}}},
        {"open controller with a secret", "{}",
         [](MakeRealProfileState &s) {
             // The controller gets its address only when it is set to open, has a secret and safe
             // mode is off. This case meets all three conditions; the next two each drop one and
             // expect an empty address.
             s.realPatchConfig.externalController = ExternalControllerStatus::open;
             s.realPatchConfig.secret = QStringLiteral("s3");
         },
         {{"/external-controller", R"("127.0.0.1:9090")"}, {"/secret", R"("s3")"}}},
        {"safe mode closes the controller", "{}",
         [](MakeRealProfileState &s) {
             s.realPatchConfig.externalController = ExternalControllerStatus::open;
             s.realPatchConfig.secret = QStringLiteral("s3");
             // Safe mode is the sole difference from the case above. The secret is still written;
             // the address alone is emptied.
             s.safeMode = true;
         },
         {{"/external-controller", R"("")"}, {"/secret", R"("s3")"}}},
        {"an open controller without a secret stays closed", "{}",
         [](MakeRealProfileState &s) { s.realPatchConfig.externalController = ExternalControllerStatus::open; },
         {{"/external-controller", R"("")"}}},
        {"interface name: follow leaves an absent one absent", "{}",
         [](MakeRealProfileState &s) { s.realPatchConfig.interfaceNameMode = InterfaceNameMode::follow; },
         {{"/interface-name", "absent"}}},
        {"interface name: follow keeps the profile's", R"({"interface-name":"eth0"})",
         [](MakeRealProfileState &s) { s.realPatchConfig.interfaceNameMode = InterfaceNameMode::follow; },
         {{"/interface-name", R"("eth0")"}}},
        {"interface name: custom", R"({"interface-name":"eth0"})",
         [](MakeRealProfileState &s) {
             // With `custom` the app's name replaces the profile's "eth0". With `follow`, in the
             // two cases above, the profile decides, even if that means no key at all.
             s.realPatchConfig.interfaceNameMode = InterfaceNameMode::custom;
             s.realPatchConfig.interfaceName = QStringLiteral("wlan0");
         },
         {{"/interface-name", R"("wlan0")"}}},
        {"inbound interface with a blank disables iptables",
         R"({"iptables":{"enable":true,"inbound-interface":"my lan"}})", {},
         {{"/iptables", R"({"enable":false})"}}},
        {"inbound interface without a blank stays", R"({"iptables":{"enable":true,"inbound-interface":"lan0"}})",
         {}, {{"/iptables", R"({"enable":true,"inbound-interface":"lan0"})"}}},
        {"profile section keeps its keys", R"({"profile":{"store-fake-ip":true,"store-selected":true}})", {},
         {{"/profile", R"({"store-fake-ip":true,"store-selected":false})"}}},
        {"hosts naming several addresses become lists", R"({"hosts":{"kept":"10.0.0.9"}})",
         [](MakeRealProfileState &s) {
             s.realPatchConfig.hosts = {{QStringLiteral("many"), QStringLiteral("1.1.1.1, 2.2.2.2;3.3.3.3")},
                                        {QStringLiteral("one"), QStringLiteral("10.0.0.1")},
                                        {QStringLiteral("padded"), QStringLiteral(" name ")}};
         },
         {{"/hosts",
           R"({"kept":"10.0.0.9","many":["1.1.1.1","2.2.2.2","3.3.3.3"],"one":"10.0.0.1","padded":" name "})"}}},
        {"DNS left off is turned on first", R"({"dns":{"enable":false,"ipv6":true}})", {},
         {{"/dns/enable", "true"}, {"/dns/enhanced-mode", R"("fake-ip")"}, {"/dns/ipv6", "true"}}},
        {"DNS that is on keeps its own servers",
         R"({"dns":{"enable":true,"enhanced-mode":"redir-host","nameserver":["1.1.1.1"]}})", {},
         {{"/dns", R"({"enable":true,"enhanced-mode":"redir-host","nameserver":["1.1.1.1"]})"}}},
        {"an overridden empty DNS key replaces the profile's when kept",
         R"({"dns":{"enable":true,"listen":":53"}})",
         [](MakeRealProfileState &s) {
             // The key set chooses which DNS fields the app overrides. `listen` is chosen but left
             // empty, so the outcome depends on keepEmptyDnsOverrides: with it the profile's ":53"
             // becomes "", without it, as in the next case, ":53" stays.
             s.overrides.dnsOverrideKeys = {DnsOverrideKey::listen, DnsOverrideKey::ipv6};
             s.overrides.dns.ipv6 = true;
             s.keepEmptyDnsOverrides = true;
         },
         {{"/dns/listen", R"("")"}, {"/dns/ipv6", "true"}}},
        {"an overridden empty DNS key is left out otherwise", R"({"dns":{"enable":true,"listen":":53"}})",
         [](MakeRealProfileState &s) { s.overrides.dnsOverrideKeys = {DnsOverrideKey::listen}; },
         {{"/dns/listen", R"(":53")"}}},
        {"the system resolver is appended", R"({"dns":{"enable":true,"nameserver":["1.1.1.1"]}})",
         [](MakeRealProfileState &s) { s.appendSystemDns = true; },
         {{"/dns/nameserver", R"(["1.1.1.1","system://"])"}}},
        {"the system resolver is never doubled", R"({"dns":{"enable":true,"nameserver":["system://","8.8.8.8"]}})",
         [](MakeRealProfileState &s) { s.appendSystemDns = true; },
         {{"/dns/nameserver", R"(["system://","8.8.8.8"])"}}},
        {"sniff ports become texts", R"({"sniffer":{"sniff":{"HTTP":{"ports":[80,"8000-9000"]},"TLS":{}}}})", {},
         {{"/sniffer/sniff", R"({"HTTP":{"ports":["80","8000-9000"]},"TLS":{}})"}}},
        {"sniffer overrides merge into the profile's", R"({"sniffer":{"enable":false,"parse-pure-ip":false}})",
         [](MakeRealProfileState &s) {
             // Only the chosen field is taken from the app's sniffer settings; "parse-pure-ip" is
             // not in the set and keeps the profile's value.
             s.overrides.snifferOverrideKeys = {SnifferOverrideKey::enable};
             s.overrides.sniffer.enable = true;
         },
         {{"/sniffer", R"({"enable":true,"parse-pure-ip":false})"}}},
        {"NTP overrides are set over the profile's", R"({"ntp":{"enable":true,"port":123}})",
         [](MakeRealProfileState &s) {
             // The profile has no server, so the chosen field is added beside "enable" and "port",
             // which stay as they were.
             s.overrides.ntpOverrideKeys = {NtpOverrideKey::server};
             s.overrides.ntp.server = QStringLiteral("time.example");
         },
         {{"/ntp", R"({"enable":true,"port":123,"server":"time.example"})"}}},
        {"TUN: the app's section wins over the profile and its overrides",
         R"({"tun":{"enable":true,"device":"utun9","mystery":1}})",
         [](MakeRealProfileState &s) {
             // Three layers meet here. The app's own section replaces the profile's "enable" and
             // "device", the override adds "disable-icmp-forwarding", and the key "mystery", which
             // neither of them sets, comes through from the profile.
             s.overrides.tunOverrideKeys = {TunOverrideKey::disableIcmpForwarding};
             s.overrides.tun.disableIcmpForwarding = true;
         },
         {{"/tun/enable", "false"}, {"/tun/device", R"("Larkmoor")"}, {"/tun/mystery", "1"},
          {"/tun/disable-icmp-forwarding", "true"}}},
        {"safe mode opens nothing",
         R"({"listeners":[{"name":"in"}],"ntp":{"write-to-system":true},"dns":{"enable":true,"listen":":53"}})",
         [](MakeRealProfileState &s) { s.safeMode = true; },
         {{"/listeners", "[]"}, {"/tunnels", "[]"}, {"/ss-config", R"("")"}, {"/vmess-config", R"("")"},
          {"/tuic-server", R"({"enable":false})"}, {"/iptables", R"({"enable":false})"}, {"/dns/listen", R"("")"},
          {"/ntp/write-to-system", "false"}}},
        {"credentials, user agent and groups", R"({"proxies":[]})",
         [](MakeRealProfileState &s) {
             // The three values come from separate parts of the state: the credential list, the
             // patch settings and the proxy groups. The profile itself has none of them.
             s.authentication = {QStringLiteral("user:pass")};
             s.realPatchConfig.globalUa = QStringLiteral("agent/2");
             s.proxyGroups = {Json::parse(R"({"name":"G","type":"select","proxies":["DIRECT"]})")};
         },
         {{"/authentication", R"(["user:pass"])"}, {"/global-ua", R"("agent/2")"},
          {"/proxy-groups", R"([{"name":"G","type":"select","proxies":["DIRECT"]}])"}}},
    };
    for (const auto &c : cases) {
        const Json tree = builtTree(stateOf(profiles(), c.rawConfig, c.change));
        for (const auto &[pointer, expected] : c.checks) {
            const Json::json_pointer at(pointer);
            // "absent" is not valid JSON, so it has to be recognised before the text is parsed.
            if (std::string_view(expected) == "absent")
                EXPECT_FALSE(tree.contains(at)) << c.name << ' ' << pointer;
            else
                EXPECT_EQ(tree.value(at, Json("<absent>")), Json::parse(expected)) << c.name << ' ' << pointer;
        }
    }
}

TEST_F(ConfigBuilderTest, InjectedProvidersComeFirstAndTheProfilesOwnWin)
{
    // "r" is also defined by the profile, "a" is not. The result takes its order from the injected
    // set, while the content of "r" comes from the profile.
    const auto inject = [](MakeRealProfileState &s) {
        s.injectedRuleProviders = {{QStringLiteral("a"), Json::parse(R"({"type":"file","path":"/app/a"})")},
                                   {QStringLiteral("r"), Json::parse(R"({"type":"file","path":"/app/r"})")}};
    };
    const Json tree =
        builtTree(stateOf(profiles(), R"({"rule-providers":{"r":{"type":"http","url":"https://r"}}})", inject));
    EXPECT_EQ(keysOf(tree["rule-providers"]), (std::vector<std::string>{"a", "r"}));
    // An injected provider keeps its path. A file provider of the profile itself would be given a
    // path in the profile folder instead.
    EXPECT_EQ(tree["rule-providers"]["a"], Json::parse(R"({"type":"file","path":"/app/a"})"));
    EXPECT_EQ(tree["rule-providers"]["r"]["url"], "https://r");
    EXPECT_EQ(tree["rule-providers"]["r"]["path"], providerFile("rules", QStringLiteral("r@https://r")).toStdString());
}

TEST_F(ConfigBuilderTest, TextFormOfTheStateHidesCredentials)
{
    // The secrets sit in three different places: inside the raw configuration, in the credential
    // list and in the patch settings. A field added to the text form can bring any of them back.
    const MakeRealProfileState state =
        stateOf(profiles(), R"({"proxies":[{"name":"n","password":"pw-123"}]})", [](MakeRealProfileState &s) {
            s.authentication = {QStringLiteral("user:pass")};
            s.realPatchConfig.secret = QStringLiteral("s3cr3t");
        });
    const QString text = state.toString();
    // Fixes the start of the text, so that the checks below cannot pass merely because the text is
    // empty.
    EXPECT_TRUE(text.startsWith(QStringLiteral("MakeRealProfileState(profilesPath: "))) << text.toStdString();
    for (const char *secret : {"pw-123", "user:pass", "s3cr3t"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
}

TEST_F(ConfigBuilderTest, ValuesOfTheWrongTypeFailTheBuild)
{
    // Each configuration is valid JSON with one value of the wrong type. The last two also change
    // the settings so that the build has to work on that value: a host to merge into the list, and
    // a resolver to append to the nameservers.
    const struct
    {
        const char *name;
        const char *rawConfig;
        Change change;
    } cases[] = {
        {"configuration that is not a map", "[]", {}},
        {"profile that is not a map", R"({"profile":"x"})", {}},
        {"rules that are not a list", R"({"rules":"MATCH,DIRECT"})", {}},
        {"a rule that is not a text", R"({"rules":["MATCH,DIRECT",1]})", {}},
        {"sniffer that is not a map", R"({"sniffer":[1]})", {}},
        {"hosts that are not a map", R"({"hosts":["x"]})",
         [](MakeRealProfileState &s) { s.realPatchConfig.hosts.insert(QStringLiteral("a"), QStringLiteral("b")); }},
        {"a nameserver that is not a text", R"({"dns":{"enable":true,"nameserver":[1]}})",
         [](MakeRealProfileState &s) { s.appendSystemDns = true; }},
    };
    for (const auto &c : cases) {
        EXPECT_THROW((void)makeRealProfile(stateOf(profiles(), c.rawConfig, c.change)), FormatException) << c.name;
        // The task must hand the failure to whoever awaits it, with its type unchanged, so that
        // callers can catch FormatException on either path.
        EXPECT_THROW((void)awaitTask(makeRealProfileTask(stateOf(profiles(), c.rawConfig, c.change))),
                     FormatException)
            << c.name;
    }
}

// A stand-in for the script engine: answers with `reply` (or fails with it)
// and keeps the configuration it was given.
struct FakeEvaluator
{
    QString reply;
    bool fail = false;
    QString seenConfig;
};

// A free coroutine that takes its data as parameters, which are kept in the coroutine frame. Were
// the installed lambda itself the coroutine, its captures would live in the lambda object and
// could be gone after a suspension.
QCoro::Task<QString> answer(FakeEvaluator *fake, QString config)
{
    // Recorded before the failure check, so the configuration can be inspected in either outcome.
    fake->seenConfig = std::move(config);
    if (fake->fail)
        throw MessageException(fake->reply);
    // Through a const reference: co_return moves from a non-const lvalue.
    const QString &reply = fake->reply;
    co_return reply;
}

class ScriptTest : public ConfigBuilderTest
{
protected:
    void SetUp() override
    {
        // Saved first, because the next line overwrites the process-wide evaluator.
        _previous = scriptEvaluator();
        scriptEvaluator() = [this](QString, QString config) { return answer(&_fake, std::move(config)); };
    }
    // The installed lambda points to this fixture, so leaving it in place would let a later test
    // call into a destroyed object.
    void TearDown() override { scriptEvaluator() = _previous; }

    FakeEvaluator _fake;
    ScriptEvaluator _previous;
};

TEST_F(ScriptTest, BuilderKeysWinOverTheScriptsResult)
{
    // The reply sets keys that the builder writes too, one it does not know ("extra"), and rules.
    _fake.reply = QStringLiteral(R"({"mode":"global","secret":"from-script","external-controller":"0.0.0.0:1",
                                     "extra":{"kept":true},"rules":["MATCH,DIRECT"]})");
    const Json evaluated = awaitTask(handleEvaluate(QStringLiteral("main"), Json::parse(R"({"proxies":[]})")));

    // The script is given an empty "proxy-providers" although the configuration had none, so it
    // can rely on the key being there.
    EXPECT_EQ(Json::parse(_fake.seenConfig.toStdString()), Json::parse(R"({"proxies":[],"proxy-providers":{}})"));
    MakeRealProfileState state = stateOf(profiles(), "{}");
    // From here the script's result takes the place of the profile, and the settings are left at
    // their defaults.
    state.rawConfig = evaluated;
    const Json tree = builtTree(state);
    // The reply's key order survives: "mode" stays first while its value is replaced by the app's.
    // Keys that the builder does not write, like "extra", pass through whole.
    EXPECT_EQ(keysOf(tree).front(), "mode");
    EXPECT_EQ(tree["mode"], "rule");
    EXPECT_EQ(tree["secret"], "");
    EXPECT_EQ(tree["external-controller"], "");
    EXPECT_EQ(tree["extra"], Json::parse(R"({"kept":true})"));
    EXPECT_EQ(tree["rules"], Json::parse(R"(["MATCH,DIRECT"])"));
}

TEST_F(ScriptTest, FailuresOfTheScriptReachTheCaller)
{
    // Two kinds of failure are told apart. Text that is not JSON, like "config:", gives a
    // FormatException; an evaluator error, or valid JSON that is not an object, like "[1,2]",
    // gives a MessageException whose text is compared exactly.
    const struct
    {
        const char *name;
        const char *reply;
        bool fail;
        bool formatError;
        const char *message;
    } cases[] = {
        {"evaluator failure", "ReferenceError: x is not defined", true, false, "ReferenceError: x is not defined"},
        {"a list", "[1,2]", false, false, "script did not return a configuration object"},
        {"a text", R"("config")", false, false, "script did not return a configuration object"},
        {"not JSON", "config:", false, true, nullptr},
    };
    for (const auto &c : cases) {
        _fake.reply = QString::fromUtf8(c.reply);
        _fake.fail = c.fail;
        try {
            (void)awaitTask(handleEvaluate(QStringLiteral("main"), Json::object()));
            // Reached only when nothing was thrown; without it a script failure that is silently
            // accepted would pass the test.
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const MessageException &e) {
            EXPECT_FALSE(c.formatError) << c.name;
            // The message is null just for the case that belongs in the other handler; the
            // fallback covers it landing here by mistake.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message ? c.message : "")) << c.name;
        } catch (const FormatException &) {
            EXPECT_TRUE(c.formatError) << c.name;
        }
    }
}

} // namespace
