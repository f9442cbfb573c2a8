// Reading a Clash file into a custom profile, storing it, and the questions
// the editor asks before it deletes profiles, proxies or groups, over a real
// database file. The downloads the import starts go to recording actions.

#include "app/actions/profiles_action.h"

#include "app/database/profiles_dao.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/profile.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/custom_rules_action.h"
#include "app/actions/resources_action.h"
#include "app/providers/clash_providers.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/rules.h"
#include "app/providers/state/custom_import.h"
#include "app/foundation/base/message_exception.h"
#include "tests/actions/resources_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/heap_watch.h"

#include <QFile>

namespace customimportactiontest {

using namespace resourcestest;

// The fixture's message lookup returns this text and the tests expect it back, so both sides share
// one constant and cannot drift apart.
const QString kRuleTextInvalid =
    QStringLiteral("The rule must start with a supported type, such as DOMAIN,example.com,DIRECT");
const QString kRuleTextNotWritable = QStringLiteral("The rule reads differently once written; check its commas");

// Replaces the profile download: a request is noted and ends at once, so importing a URL provider
// needs no network.
class RecordingProfiles : public ProfilesAction
{
public:
    using ProfilesAction::ProfilesAction;

    // Both lists are appended in the same call, so entry i of `loading` belongs to entry i of
    // `updated`.
    QCoro::Task<> updateProfile(Profile profile, UpdateProfileOptions options = {}) override
    {
        updated.append(profile);
        loading.append(options.showLoading);
        // Makes the body a coroutine that finishes without suspending; without it the function
        // would have to build and return a Task itself.
        co_return;
    }

    QList<Profile> updated;
    QList<bool> loading;
};

// Does the same for rule providers, but keeps just the label, which is enough to tell which
// provider the import asked for.
class RecordingResources : public ResourcesAction
{
public:
    using ResourcesAction::ResourcesAction;

    QCoro::Task<> updateRuleProvider(ClashProvider provider) override
    {
        updated.append(provider.label);
        co_return;
    }

    QStringList updated;
};

// Runs the real import over a database while the two download actions are replaced. The
// constructor installs the texts, SetUp builds the cells and loads the shared lists, and the
// helpers then write through the cells and read back through the DAOs, so a check sees what was
// really stored.
class CustomImportTest : public providertest::CellsOverDatabaseTest
{
protected:
    // Fixes the texts the tests compare in full, so that expectations do not depend on a
    // translation.
    CustomImportTest()
    {
        installMessageLookup([](const QString &key, const QVariantList &args) {
            if (key == u"importConfigInvalid")
                return QStringLiteral("This file is not a config that can be imported");
            if (key == u"ruleTextInvalid")
                return kRuleTextInvalid;
            if (key == u"ruleTextNotWritable")
                return kRuleTextNotWritable;
            // Joins the failing item and its reason. With "FOO,example.com,DIRECT" as argument 0
            // and the invalid-rule text as argument 1 the result is "FOO,example.com,DIRECT: The
            // rule must start with…". A missing argument gives an empty string, since value() does
            // not assert on a bad index.
            if (key == u"failedItem")
                return args.value(0).toString() + QStringLiteral(": ") + args.value(1).toString();
            // Other keys come back with their arguments in parentheses, which is why the quick
            // edit test expects "lineIssueTip(1, …)".
            return unresolvedMessage(key, args);
        });
    }

    void SetUp() override
    {
        // The factory keeps a pointer of the recording type for the tests, while the cells see the
        // base type. `_profiles` stays null until this factory runs, so a test must reach the
        // action before it looks at the records.
        cells({profilesActionProvider.overrideWith([this](cells::Ref &ref) {
                   _profiles = std::make_shared<RecordingProfiles>(ref.container());
                   return std::static_pointer_cast<ProfilesAction>(_profiles);
               }),
               resourcesActionProvider.overrideWith([this](cells::Ref &ref) {
                   _resources = std::make_shared<RecordingResources>(ref.container());
                   return std::static_pointer_cast<ResourcesAction>(_resources);
               })});
        (void)cells().read(resourcesActionProvider);
        // The subscriptions are held for the whole test, so both lists keep a listener. SetUp then
        // awaits their first load, so that later reads of value() start from loaded lists.
        _kept.push_back(cells().listen(customProxiesProvider, [](const auto &) {}));
        _kept.push_back(cells().listen(clashProvidersProvider, [](const auto &) {}));
        (void)awaitTask(cells().future(customProxiesProvider));
        (void)awaitTask(cells().future(clashProvidersProvider));
    }

    RecordingProfiles &action()
    {
        // The cast is unchecked and holds because SetUp overrides this provider with a
        // RecordingProfiles. The returned reference outlives the temporary pointer because
        // `_profiles` shares ownership.
        return *std::static_pointer_cast<RecordingProfiles>(cells().read(profilesActionProvider));
    }

    // Stores the profile and waits until its row is in the table.
    Profile stored(const Profile &profile)
    {
        cells().notifier(profilesProvider).put(profile);
        // put() hands the profile to the cell without waiting for the table, so the helper polls
        // the database. Without this, code that reads profiles from the database could miss the
        // row.
        EXPECT_TRUE(spinUntil([&] { return storedIds().contains(profile.id); }));
        return profile;
    }
    // Asks the database directly instead of the cells, whose list may be ahead of the table.
    QList<qint64> storedIds()
    {
        const ProfilesDao dao(db(), keys);
        const Query<qint64> ids = dao.ids();
        return awaitTask(ids.get());
    }
    QList<ProxyGroup> groupsOf(qint64 profileId)
    {
        const ProxyGroupsDao dao(db());
        const Query<ProxyGroup> query = dao.query(profileId);
        return awaitTask(query.get());
    }
    void storeGroups(qint64 profileId, const QList<ProxyGroup> &groups)
    {
        cells().notifier(proxyGroupsProvider(profileId)).setAll(groups);
        // The wait compares the number of groups, not their content, so it proves the write only
        // when that number changes. The tests here call it once per profile with a non-empty list,
        // which meets that condition.
        EXPECT_TRUE(spinUntil([&] { return groupsOf(profileId).size() == groups.size(); }));
    }
    // Turns a refusal into its message so that tests can compare plain strings. Exceptions of
    // other types pass through and fail the test.
    QString readFailure(qint64 profileId, const QByteArray &bytes)
    {
        try {
            (void)awaitTask(action().readCustomImport(profileId, bytes));
        } catch (const MessageException &e) {
            return QString::fromUtf8(e.what());
        }
        // Marks a file that was accepted; it matches no expected message, so an unexpected success
        // shows up clearly in the failure output.
        return QStringLiteral("<read>");
    }

    std::shared_ptr<RecordingProfiles> _profiles;
    std::shared_ptr<RecordingResources> _resources;

private:
    // Declared in the fixture so that the listeners from SetUp last until the fixture is
    // destroyed.
    std::vector<cells::Subscription> _kept;
};

// Builds a group whose id comes from its name, so a test can refer to it by id without first
// reading it back from the store.
ProxyGroup group(const QString &name, const QStringList &proxies, const QStringList &use = {})
{
    ProxyGroup out;
    out.id = qHash(name) + 1;
    out.name = name;
    out.proxies = proxies;
    // An empty list leaves `use` unset, so a group without providers has no such value instead of
    // an empty one.
    if (!use.isEmpty())
        out.use = use;
    return out;
}

TEST_F(CustomImportTest, AFileThatIsNoConfigOrHasABadRuleIsRefusedWithTheTextToShow)
{
    const Profile custom = stored(Profile::custom(QStringLiteral("c")));
    struct Case
    {
        QByteArray file;
        QString expected;
    };
    // The first two files parse as YAML but are no config: one is a list at the top, the other a
    // mapping with none of the sections an import takes. The last two begin with a valid MATCH
    // rule, so the message must quote the second rule, the one that fails.
    const QList<Case> cases{
        {"- a\n- b\n", QStringLiteral("This file is not a config that can be imported")},
        {"name: x\nport: 1\n", QStringLiteral("This file is not a config that can be imported")},
        {"rules:\n  - MATCH,DIRECT\n  - FOO,example.com,DIRECT\n",
         QStringLiteral("FOO,example.com,DIRECT: ") + kRuleTextInvalid},
        {"rules:\n  - MATCH,DIRECT\n  - 'AND,,,'\n", QStringLiteral("AND,,,: ") + kRuleTextNotWritable},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readFailure(custom.id, c.file), c.expected) << c.file.toStdString();
}

// The directory is a string literal set by the build, joined to the slash at compile time. A file
// that cannot be opened fails the test by name and yields empty bytes.
QByteArray outsideInput(const char *name)
{
    QFile file(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The inputs after which libfyaml 0.7.12 crashed destroying its parser, and
// the one whose nested keys once took all memory, are refused by the import
// and by the rules' quick edit with the text to show; the profile keeps its
// groups and rules, and nothing is lost.
TEST_F(CustomImportTest, TheInputsThatOnceEndedTheProgramAreRefusedAndChangeNothing)
{
    const Profile custom = stored(Profile::custom(QStringLiteral("c")));
    storeGroups(custom.id, {group(QStringLiteral("G"), {QStringLiteral("DIRECT")})});
    const Rule kept = Rule::parse(u"MATCH,G");
    cells().notifier(profileRulesProvider(custom.id)).setAll({kept});
    // Keeps a listener on the rules while the refused edits run, so the final check reads the same
    // live cell.
    const cells::Subscription heard = cells().listen(profileRulesProvider(custom.id), [](const auto &) {});
    // Tells "no value yet" (nullopt) from "loaded but empty", so that the checks cannot mistake a
    // list that is still loading for lost rules.
    const auto rules = [&]() -> std::optional<QList<Rule>> {
        const cells::AsyncValue<QList<Rule>> read = cells().read(profileRulesProvider(custom.id));
        return read.valueOrNull() ? std::optional(*read.valueOrNull()) : std::nullopt;
    };
    // The refusals must start from one loaded rule; otherwise the comparison at the end would say
    // nothing about what they changed.
    ASSERT_TRUE(spinUntil([&] { return rules() && rules()->size() == 1; }));

    for (const char *name : {"segv-parser-destroy-6B.yaml", "segv-parser-destroy-14B.yaml",
                             "segv-parser-destroy-31B.yaml", "segv-quoted-rule-line-10B.txt",
                             "oom-complex-keys-352B.yaml"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = outsideInput(name);
        EXPECT_EQ(readFailure(custom.id, bytes), QStringLiteral("This file is not a config that can be imported"));
        // Puts the same bytes behind a valid group section. The whole file must still be refused,
        // not read up to the point where it breaks.
        EXPECT_EQ(readFailure(custom.id, "proxy-groups:\n  - name: G\n    type: select\n    proxies: [DIRECT]\n" + bytes),
                  QStringLiteral("This file is not a config that can be imported"));
        // Starts empty, so an edit that is accepted without an exception fails the comparison
        // below.
        QString quickEdit;
        try {
            cells().read(customRulesActionProvider)->applyQuickEdit(custom.id, QString::fromUtf8(bytes));
        } catch (const MessageException &e) {
            quickEdit = QString::fromUtf8(e.what());
        }
        // The 1 is the line number: the quick edit takes the text line by line and stops at the
        // first line of these inputs, which is no rule.
        EXPECT_EQ(quickEdit, QStringLiteral("lineIssueTip(1, ") + kRuleTextInvalid + u')');
    }
    EXPECT_EQ(groupsOf(custom.id).size(), 1);
    ASSERT_TRUE(rules());
    ASSERT_EQ(rules()->size(), 1);
    // Comparing the id as well as the text shows that the stored rule was left alone, not replaced
    // by an equal one.
    EXPECT_EQ(rules()->first().id, kept.id);
    EXPECT_EQ(rules()->first().rawValue(), kept.rawValue());
    EXPECT_FALSE(heapwatch::leaksFound());
}

TEST_F(CustomImportTest, AProviderOfAStoredUrlProfileAddsNoProfileAndANewOneIsStoredAndDownloaded)
{
    const Profile subscription =
        stored(Profile::normal(QStringLiteral("sub"), QStringLiteral("https://sub.example/a")));
    const Profile custom = stored(Profile::custom(QStringLiteral("c")));
    // `known` has the URL of the stored subscription and `fresh` has a new one, and the group uses
    // both. One import thus covers reusing a profile and creating one.
    const QByteArray file = "proxy-providers:\n"
                            "  known:\n    type: http\n    url: https://sub.example/a\n"
                            "  fresh:\n    type: http\n    url: https://sub.example/b\n"
                            "rule-providers:\n"
                            "  ads:\n    type: http\n    behavior: domain\n    url: https://rules.example/ads.yaml\n"
                            "proxy-groups:\n  - name: G\n    type: select\n    use: [known, fresh]\n"
                            "rules:\n  - RULE-SET,ads,G\n  - MATCH,G\n";

    const CustomProfileImport read = awaitTask(action().readCustomImport(custom.id, file));
    // The known source is already left out when the file is read, so importCustomProfile()
    // receives just the provider that needs a new profile.
    ASSERT_EQ(read.proxyProviders.size(), 1);
    EXPECT_EQ(read.proxyProviders.first().url, QStringLiteral("https://sub.example/b"));

    awaitTask(action().importCustomProfile(custom.id, read));

    ASSERT_EQ(_profiles->updated.size(), 1);
    EXPECT_EQ(_profiles->updated.first().url, QStringLiteral("https://sub.example/b"));
    // The download of a new profile is requested with its loading state shown.
    EXPECT_EQ(_profiles->loading, QList<bool>{true});
    // The three rows are the subscription, the custom profile and the one made for `fresh`.
    EXPECT_TRUE(spinUntil([&] { return storedIds().size() == 3; })) << "one new profile, none for the known source";
    EXPECT_EQ(_resources->updated, QStringList{read.ruleProviders.value(0).label});
    const QList<ClashProvider> ruleSets = cells().notifier(clashProvidersProvider).value();
    ASSERT_EQ(ruleSets.size(), 1);
    EXPECT_EQ(ruleSets.first().url, QStringLiteral("https://rules.example/ads.yaml"));
    EXPECT_TRUE(spinUntil([&] { return groupsOf(custom.id).size() == 1; }));
    // `use` is optional; an unset value becomes an empty list, so the check below fails cleanly
    // instead of reading a missing value.
    const QList<QString> use = groupsOf(custom.id).value(0).use.value_or(QList<QString>());
    EXPECT_TRUE(use.contains(subscription.realLabel())) << "the known source is used under its profile's label";
}

TEST_F(CustomImportTest, ADialerToAProxyNeitherImportedNorStoredIsDropped)
{
    const Profile custom = stored(Profile::custom(QStringLiteral("c")));
    CustomProfileImport data;
    data.proxies.append(JsonMap(Json{{"name", "a"}, {"type", "socks5"}, {"server", "192.0.2.1"}, {"port", 1080}}));
    data.groups.append(group(QStringLiteral("G"), {QStringLiteral("a")}));
    // Maps a proxy's name to the name it dials through. "a" is imported along with the entry,
    // while "ghost" matches no proxy in the import or the store.
    data.dialers.insert(QStringLiteral("a"), QStringLiteral("G"));
    data.dialers.insert(QStringLiteral("ghost"), QStringLiteral("G"));

    awaitTask(action().importCustomProfile(custom.id, data));

    const QList<CustomProxy> proxies = cells().notifier(customProxiesProvider).value();
    ASSERT_EQ(proxies.size(), 1);
    const ProxyDialersDao dao(db());
    const NonNullSelectable<ProxyDialer> query = dao.query(custom.id);
    EXPECT_TRUE(spinUntil([&] { return awaitTask(query.get()).size() == 1; }));
    const QList<ProxyDialer> links = awaitTask(query.get());
    ASSERT_EQ(links.size(), 1);
    // The stored link holds the id of the proxy created by the import, not the name used in the
    // file.
    EXPECT_EQ(links.first().proxyId, proxies.first().id);
}

TEST_F(CustomImportTest, AGroupReferredToOnlyByAGroupDeletedWithItIsNotInUse)
{
    const Profile custom = stored(Profile::custom(QStringLiteral("c")));
    // A refers to B, the rule below refers to C, and nothing refers to A. The cases rest on these
    // three relations.
    const ProxyGroup a = group(QStringLiteral("A"), {QStringLiteral("B")});
    const ProxyGroup b = group(QStringLiteral("B"), {QStringLiteral("DIRECT")});
    const ProxyGroup c = group(QStringLiteral("C"), {QStringLiteral("DIRECT")});
    storeGroups(custom.id, {a, b, c});
    cells().notifier(profileRulesProvider(custom.id)).setAll({Rule::parse(u"MATCH,C")});

    struct Case
    {
        QSet<qint64> deleting;
        QSet<QString> inUse;
    };
    // With A and B both going, B's one user goes too, so nothing is reported. With B alone, A
    // stays and still needs it. C is held by the MATCH rule, and A has no user.
    const QList<Case> cases{
        {{a.id, b.id}, {}},
        {{b.id}, {QStringLiteral("B")}},
        {{c.id}, {QStringLiteral("C")}},
        {{a.id}, {}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(awaitTask(action().groupsInUse(custom.id, k.deleting)), k.inUse);
}

TEST_F(CustomImportTest, TheUsersOfAProviderProfileAndOfCustomProxies)
{
    const Profile subscription =
        stored(Profile::normal(QStringLiteral("sub"), QStringLiteral("https://sub.example/a")));
    const Profile first = stored(Profile::custom(QStringLiteral("first")));
    const Profile second = stored(Profile::custom(QStringLiteral("second")));
    // Here "a" can only mean the custom proxy, as this profile has no group of that name.
    storeGroups(first.id, {group(QStringLiteral("G1"), {QStringLiteral("a")}, {subscription.realLabel()})});
    storeGroups(second.id,
                {group(QStringLiteral("G2"), {QStringLiteral("DIRECT")}, {subscription.realLabel()}),
                 group(QStringLiteral("a"), {QStringLiteral("DIRECT")}),
                 group(QStringLiteral("G3"), {QStringLiteral("a")})});

    QList<qint64> users;
    for (const Profile &p : awaitTask(action().providerUsers(subscription)))
        users.append(p.id);
    // Compared as sets, because the order in which the profiles are returned does not matter.
    EXPECT_EQ(QSet<qint64>(users.cbegin(), users.cend()), (QSet<qint64>{first.id, second.id}));
    EXPECT_TRUE(awaitTask(action().providerUsers(first)).isEmpty()) << "a custom profile is no provider";

    // In the second profile "a" is its own group's name.
    const QList<Profile> proxyUsers = awaitTask(action().proxyUsers({QStringLiteral("a")}));
    ASSERT_EQ(proxyUsers.size(), 1);
    EXPECT_EQ(proxyUsers.first().id, first.id);
    EXPECT_TRUE(awaitTask(action().proxyUsers({QStringLiteral("b")})).isEmpty());
}

} // namespace customimportactiontest
