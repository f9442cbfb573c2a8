// Scripts and icon sets over a real database file, downloaded from an HTTP
// server on 127.0.0.1.

#include "app/actions/icon_sets_action.h"
#include "app/actions/scripts_action.h"

#include "app/common/files/script_files.h"
#include "app/foundation/base/message_exception.h"
#include "app/models/icon_set.h"
#include "app/models/script.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/icon_sets.h"
#include "app/providers/scripts.h"
#include "tests/common/net/test_http_server.h"
#include "tests/actions/resources_test_support.h"
#include "tests/providers/providers_test_support.h"

#include <QUrl>

#include <nlohmann/json.hpp>

namespace scriptsiconsetsactiontest {

using namespace resourcestest;

const QString kInvalidIconSet = QStringLiteral("Not a valid icon set");

QByteArray iconSetJson(const QString &name, const QStringList &iconUrls)
{
    Json icons = Json::array();
    for (const QString &url : iconUrls)
        icons.push_back({{"name", QUrl(url).fileName().toStdString()}, {"url", url.toStdString()}});
    Json set = {{"icons", icons}};
    if (!name.isEmpty())
        set["name"] = name.toStdString();
    return QByteArray::fromStdString(set.dump());
}

QStringList urlsOf(const IconSet &set)
{
    QStringList out;
    for (const IconSetIcon &icon : set.icons)
        out.append(icon.url);
    return out;
}

// The server replies from `bodies`, the actions write to the stores of a real database, and the
// tests compare what an action returns with what is stored. Where the moment between request and
// reply matters, a test swaps in a handler that holds the reply, waits for the request, acts, and
// releases it by its index.
class ResourceDownloadsTest : public providertest::CellsOverDatabaseTest
{
protected:
    ResourceDownloadsTest()
    {
        installMessageLookup([](const QString &key, const QVariantList &args) {
            if (key == u"invalidIconSet")
                return kInvalidIconSet;
            // The name given to imported text that has neither a name of its own nor a usable file
            // name.
            if (key == u"iconSets")
                return QStringLiteral("Icon sets");
            return unresolvedMessage(key, args);
        });
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.setHandler([this](const ReceivedRequest &request) {
            // A target without an entry yields an empty body, with no error status set, so a
            // missing entry shows up as content that can't be used.
            return TestReply{.body = bodies.value(QString::fromUtf8(request.target))};
        });
        // `_setup` is filled when the provider is first read. The read that follows makes sure of
        // it, because the last test looks into `_setup` even when no apply was asked for.
        cells({recordingSetup(_setup)});
        (void)cells().read(setupActionProvider);
        _kept = cells().listen(scriptsProvider, [](const auto &) {});
        _settingsKept = cells().listen(configProvider, [](const auto &) {});
        (void)awaitTask(cells().future(iconSetsProvider));
        (void)awaitTask(cells().future(scriptsProvider));
    }

    IconSetsAction &iconSets() { return *cells().read(iconSetsActionProvider); }
    ScriptsAction &scripts() { return *cells().read(scriptsActionProvider); }
    QList<IconSet> storedSets() { return cells().notifier(iconSetsProvider).value(); }
    bool updating(const QString &key) { return cells().read(updatingKeysProvider).contains(key); }

    TestHttpServer server;
    QHash<QString, QByteArray> bodies;
    std::shared_ptr<RecordingSetup> _setup;

private:
    cells::Subscription _kept;
    cells::Subscription _settingsKept;
};

TEST_F(ResourceDownloadsTest, ANewIconSetIsNamedByTheGivenNameTheDownloadedNameOrTheUrlsLastSegment)
{
    bodies.insert(QStringLiteral("/a.json"),
                  iconSetJson(QStringLiteral("Downloaded"), {QStringLiteral("https://i.example/a.png")}));
    bodies.insert(QStringLiteral("/sets/flags.json"), iconSetJson({}, {QStringLiteral("https://i.example/b.png")}));

    struct Case
    {
        QString path;
        QString given;
        QString expected;
    };
    // The order of preference: a given name, trimmed ("  Mine " becomes "Mine"), then the name in
    // the download, then the URL's last segment without its extension (/sets/flags.json becomes
    // "flags").
    const QList<Case> cases{
        {QStringLiteral("/a.json"), QStringLiteral("  Mine "), QStringLiteral("Mine")},
        {QStringLiteral("/a.json?second"), QString(), QStringLiteral("Downloaded")},
        {QStringLiteral("/sets/flags.json"), QString(), QStringLiteral("flags")},
    };
    // The query makes this a different URL, so the import adds a set instead of refreshing the one
    // from /a.json. The handler matches the target with its query, hence the second entry for the
    // same body.
    bodies.insert(QStringLiteral("/a.json?second"), bodies.value(QStringLiteral("/a.json")));
    for (const Case &c : cases) {
        const IconSet set = awaitTask(iconSets().importUrl(server.url(c.path), c.given));
        EXPECT_EQ(set.name, c.expected) << c.path.toStdString();
        EXPECT_EQ(set.url, server.url(c.path));
        EXPECT_TRUE(set.lastUpdateTime.isValid());
    }
    EXPECT_EQ(storedSets().size(), 3);

    // Fetched over http or https only.
    EXPECT_TRUE(providertest::failureOf([&]() -> QCoro::Task<> {
        (void)co_await iconSets().importUrl(QStringLiteral("file:///etc/hostname"), QString());
    }()));
    // The refused import above added nothing to the three sets.
    EXPECT_EQ(storedSets().size(), 3);
}

TEST_F(ResourceDownloadsTest, AStoredUrlRefreshesItsSetAndKeepsItsNameUnlessANewOneIsGiven)
{
    const QString url = server.url(QStringLiteral("/set.json"));
    bodies.insert(QStringLiteral("/set.json"),
                  iconSetJson(QStringLiteral("Old"), {QStringLiteral("https://i.example/a.png")}));
    const IconSet first = awaitTask(iconSets().importUrl(url, QStringLiteral("Mine")));

    bodies.insert(QStringLiteral("/set.json"),
                  iconSetJson(QStringLiteral("Other"), {QStringLiteral("https://i.example/b.png")}));
    // The stored set is found by its URL: the id stays and the icons are replaced, but the
    // downloaded name "Other" does not displace "Mine". Just a name given with the call does that,
    // as the next import shows.
    const IconSet refreshed = awaitTask(iconSets().importUrl(url, QString()));
    EXPECT_EQ(refreshed.id, first.id);
    EXPECT_EQ(refreshed.name, QStringLiteral("Mine"));
    EXPECT_EQ(urlsOf(refreshed), QStringList{QStringLiteral("https://i.example/b.png")});

    const IconSet renamed = awaitTask(iconSets().importUrl(url, QStringLiteral("Renamed")));
    EXPECT_EQ(renamed.name, QStringLiteral("Renamed"));
    ASSERT_EQ(storedSets().size(), 1);
    EXPECT_EQ(storedSets().first(), renamed);
}

TEST_F(ResourceDownloadsTest, TextThatIsNoIconSetIsRefusedAndStoresNothing)
{
    // Four ways to be no icon set: text that isn't JSON, JSON that isn't an object, an empty icon
    // list, and a list in which no icon has an http or https address with a host. An ftp address
    // is refused here although geodata URLs may use one.
    const QStringList texts{
        QStringLiteral("not json"),
        QStringLiteral("[1, 2]"),
        QStringLiteral(R"({"name": "x", "icons": []})"),
        QString::fromUtf8(iconSetJson(QStringLiteral("x"),
                                      {QStringLiteral("ftp://i.example/a.png"), QStringLiteral("file:///etc/passwd"),
                                       QStringLiteral("https:///no-host.png")})),
    };
    for (const QString &text : texts) {
        try {
            (void)iconSets().importContent(QStringLiteral("set.json"), text);
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const MessageException &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), kInvalidIconSet) << text.toStdString();
        }
    }
    EXPECT_TRUE(storedSets().isEmpty());
}

TEST_F(ResourceDownloadsTest, IconSetTextIsNamedByItsOwnNameOrItsFileName)
{
    const QString plain = QString::fromUtf8(iconSetJson({}, {QStringLiteral("https://i.example/a.png")}));
    // Only the last extension is cut, so "my.icons.json" becomes "my.icons". ".hidden" is kept
    // whole, as cutting there would leave nothing, and a blank file name falls back to the
    // localized title.
    EXPECT_EQ(iconSets().importContent(QStringLiteral("my.icons.json"), plain).name, QStringLiteral("my.icons"));
    EXPECT_EQ(iconSets().importContent(QStringLiteral(".hidden"), plain).name, QStringLiteral(".hidden"));
    EXPECT_EQ(iconSets().importContent(QStringLiteral("  "), plain).name, QStringLiteral("Icon sets"));
    const QString named =
        QString::fromUtf8(iconSetJson(QStringLiteral("Own"), {QStringLiteral("https://i.example/a.png")}));
    const IconSet set = iconSets().importContent(QStringLiteral("file.json"), named);
    EXPECT_EQ(set.name, QStringLiteral("Own"));
    EXPECT_TRUE(set.url.isEmpty());
    // Imported text has no URL to be matched by, so each of the four imports adds a set of its
    // own.
    EXPECT_EQ(storedSets().size(), 4);
}

TEST_F(ResourceDownloadsTest, ASetDeletedWhileItDownloadsIsAnsweredAsGivenAndNotStoredAgain)
{
    bodies.insert(QStringLiteral("/set.json"), iconSetJson({}, {QStringLiteral("https://i.example/a.png")}));
    const IconSet first = awaitTask(iconSets().importUrl(server.url(QStringLiteral("/set.json")), QString()));
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    auto task = iconSets().sync(first);
    // The first import was request 0, so the held sync is request 1. Waiting for it ensures that
    // the set is deleted while its download is open and not before it began.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 2; }));
    cells().notifier(iconSetsProvider).del(first.id);
    ASSERT_TRUE(server.answerHeld(1, TestReply{.body = iconSetJson({}, {QStringLiteral("https://i.example/b.png")})}));

    // The answer is the set as passed in, with a.png and not the downloaded b.png.
    EXPECT_EQ(awaitTask(std::move(task)), first);
    EXPECT_TRUE(storedSets().isEmpty());
}

TEST_F(ResourceDownloadsTest, AScriptIsDownloadedIntoItsFileAndStoredWhileItsKeyIsMarked)
{
    bodies.insert(QStringLiteral("/s.js"), "const main = (config) => config;\n");
    const Script script = Script::create(QStringLiteral("s"), server.url(QStringLiteral("/s.js")));
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    // The script has not been put into the store. updateScript adds it once the download is done,
    // which is why exactly one script is expected at the end.
    auto task = scripts().updateScript(script);
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    // Can be seen only while the reply is held; once the task has finished the marker is gone.
    EXPECT_TRUE(updating(script.updatingKey()));
    ASSERT_TRUE(server.answerHeld(0, TestReply{.body = bodies.value(QStringLiteral("/s.js"))}));
    awaitTask(std::move(task));

    EXPECT_FALSE(updating(script.updatingKey()));
    EXPECT_EQ(awaitTask(ScriptExt::content(script)), QString::fromUtf8(bodies.value(QStringLiteral("/s.js"))));
    const QList<Script> stored = cells().notifier(scriptsProvider).value();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().url, script.url);
}

TEST_F(ResourceDownloadsTest, AScriptIsFetchedOverHttpOrHttpsOnly)
{
    const Script script = Script::create(QStringLiteral("s"), QStringLiteral("file:///etc/hostname"));
    EXPECT_TRUE(providertest::failureOf(scripts().updateScript(script)));
    // The key must not stay marked after a failure, or the script would go on looking as if it
    // were updating.
    EXPECT_FALSE(updating(script.updatingKey()));
    EXPECT_EQ(awaitTask(ScriptExt::content(script)), std::nullopt) << "nothing is written";
    EXPECT_TRUE(cells().notifier(scriptsProvider).value().isEmpty());
}

TEST_F(ResourceDownloadsTest, PuttingTheScriptTheCurrentProfileRunsAppliesItAgain)
{
    const Script script = Script::create(QStringLiteral("s"));
    const Profile profile = Profile::normal(QStringLiteral("p")).copyWith([&](Profile &p) {
        // Both fields tie the profile to the script: the extension type must be script and the id
        // must match. The profile is stored and made current before either put.
        p.extendType = ExtendType::script;
        p.scriptId = script.id;
    });
    cells().notifier(profilesProvider).put(profile);
    cells().notifier(currentProfileIdProvider).setValue(profile.id);

    scripts().putScript(Script::create(QStringLiteral("other")));
    // Also shows that storing the profile and making it current asked for no apply, so the single
    // entry below comes from putting the profile's own script. Its value false means that the
    // apply was not forced.
    EXPECT_TRUE(_setup->forces.isEmpty());
    scripts().putScript(script);
    EXPECT_EQ(_setup->forces, QList<bool>{false});
}

} // namespace scriptsiconsetsactiontest
