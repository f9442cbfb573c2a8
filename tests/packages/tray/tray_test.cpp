/*
 * Checks the tray from its menu encoding up to its talk with the host. TrayCodec turns a TraySpec
 * into a numbered menu, a table of entries and a signature; Tray sends it through a FakeHost,
 * which records calls and plays back prepared answers, errors or delays. Selections travel the
 * other way, from the host by id to the callback and the published events. Most cases turn on
 * state kept between calls: what is shown now, the waiting title and the queue of operations.
 */
#include "packages/tray/tray.h"

#include "packages/channel/method_channel.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_host.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// toMap yields an empty map for an argument of another type, so a wrongly shaped call shows up as
// missing keys in the checks that follow.
QVariantMap argumentMap(const FakeHost::Call &call)
{
    return call.argument.toMap();
}

// Assets on disk: "icons/tray.png" at scales 1.0 and 2.0 only.
class TrayTest : public ::testing::Test
{
protected:
    QTemporaryDir assetsDir;
    // Declared before the tray, which is built on host.app(); members are destroyed in reverse
    // order, so the host outlives the tray.
    FakeHost host{"tray"};
    std::unique_ptr<Tray> tray;
    QList<TrayEvent> published;

    void SetUp() override
    {
        ASSERT_TRUE(assetsDir.isValid());
        write("icons/tray.png", "one");
        write("icons/2.0x/tray.png", "two");
        tray = std::make_unique<Tray>(host.app(), std::make_shared<FolderTrayAssets>(assetsDir.path()), "larkmoor");
        // The sender doubles as the context object, so the connection goes away together with the
        // tray's events.
        QObject::connect(&tray->events(), &TrayEvents::published, &tray->events(),
                         [this](const TrayEvent &event) { published.append(event); });
        // Without a true answer the tray would not count as shown, and the tests that build on a
        // shown tray would start from the wrong state.
        host.answers["show"] = true;
    }

    // Opening a QFile does not create missing folders, so the parent path is made first.
    void write(const QString &path, const QByteArray &bytes)
    {
        QDir(assetsDir.path()).mkpath(QFileInfo(path).path());
        QFile file(assetsDir.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Calls with the same label and check mark give equal content, whatever the callback. The ids
    // come out as 1024 for the action, 1025 for the checkbox and 1026 for the separator.
    static TraySpec content(QString label = "Start", bool checked = false, std::function<void()> onTap = {})
    {
        return TraySpec{TrayIcon{"icons/tray.png", true, 18},
                        "Larkmoor",
                        {TrayMenuAction{label, std::nullopt, true, std::move(onTap)},
                         TrayMenuCheckbox{"System proxy", checked, std::nullopt, true, {}},
                         TrayMenuSeparator{}}};
    }

    // Plays the host's side of a click and waits for the reply, so the effects can be checked
    // right after it returns.
    void select(qint64 id) { awaitTask(host.host().invokeMethod("onMenuItemSelected", QVariantMap{{"id", id}})); }
};

// Numbering starts at 1024 and a submenu takes its id before its children: Open 1024, Mode 1025,
// Rule 1026, Global 1027. The empty detail of Global is left out of the encoding just like an
// absent one, while "now" is kept.
TEST(TrayCodecTest, IdsFollowTheDepthFirstWalk)
{
    const TraySpec content{TrayIcon{"tray.png"},
                        "tip",
                        {TrayMenuAction{"Open"},
                         TrayMenuSubmenu{"Mode", {TrayMenuCheckbox{"Rule", true, "now"}, TrayMenuAction{"Global", ""}}}}};
    const EncodedTray encoded = TrayCodec::encode(content);
    const QVariantList expected{
        QVariantMap{{"id", 1024}, {"type", "action"}, {"label", "Open"}, {"enabled", true}},
        QVariantMap{{"id", 1025},
                    {"type", "submenu"},
                    {"label", "Mode"},
                    {"enabled", true},
                    {"items",
                     QVariantList{QVariantMap{{"id", 1026},
                                              {"type", "checkbox"},
                                              {"label", "Rule"},
                                              {"detail", "now"},
                                              {"enabled", true},
                                              {"checked", true}},
                                  QVariantMap{{"id", 1027}, {"type", "action"}, {"label", "Global"}, {"enabled", true}}}}}};
    EXPECT_EQ(encoded.menu, expected);
    EXPECT_EQ(encoded.entries.keys().size(), 4);
    for (const qint64 id : {1024, 1025, 1026, 1027})
        EXPECT_TRUE(encoded.entries.contains(id)) << id;
    // Encoding the same content twice must give the same signature, or an unchanged tray would
    // look changed. The prefix below also fixes the order of the keys.
    EXPECT_EQ(TrayCodec::encode(content).signature, encoded.signature);
    EXPECT_TRUE(encoded.signature.startsWith(
        R"({"icon":{"asset":"tray.png","isTemplate":false,"size":18,"position":"leading"},"toolTip":"tip","menu":[{"id":1024,)"))
        << encoded.signature.toStdString();
}

// Scale 1.0 is the plain file; other scales add a folder such as "2.0x" directly before the file
// name. A leading "./" does not survive in the variant path.
TEST(TrayCodecTest, AssetVariantsSitInAScaleFolderBesideTheFile)
{
    struct Case
    {
        QString path;
        double scale;
        QString variant;
    };
    const QList<Case> cases{
        {"icons/tray.png", 1.0, "icons/tray.png"},
        {"icons/tray.png", 2.0, "icons/2.0x/tray.png"},
        {"tray.png", 3.0, "3.0x/tray.png"},
        {"./tray.png", 4.0, "4.0x/tray.png"},
        {"a/b/tray.png", 3.0, "a/b/3.0x/tray.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trayAssetVariant(c.path, c.scale), c.variant) << c.path.toStdString() << " " << c.scale;
}

TEST_F(TrayTest, ShowSendsTheIconRepresentationsThatExistAndTheMenu)
{
    awaitTask(tray->show(content()));
    ASSERT_EQ(host.methods(), QStringList{"show"});
    const QVariantMap shown = argumentMap(host.calls[0]);
    EXPECT_EQ(shown["id"], QVariant("larkmoor"));
    EXPECT_EQ(shown["toolTip"], QVariant("Larkmoor"));
    EXPECT_EQ(shown["title"], QVariant(""));
    EXPECT_EQ(shown["menu"].toList().size(), 3);
    const QVariantMap icon = shown["icon"].toMap();
    EXPECT_EQ(icon["isTemplate"], QVariant(true));
    EXPECT_EQ(icon["size"], QVariant(18));
    EXPECT_EQ(icon["position"], QVariant("leading"));
    // The bytes travel as base64: "one" is b25l and "two" is dHdv. Only the two scales written in
    // SetUp appear; a scale without a file is left out and is no error.
    EXPECT_EQ(icon["reps"], QVariant(QVariantList{QVariantMap{{"scale", 1.0}, {"bytes", "b25l"}},
                                                  QVariantMap{{"scale", 2.0}, {"bytes", "dHdv"}}}));
    EXPECT_TRUE(tray->isShown());
}

// Three equal specs cause one send. The new label, the check mark and the added detail then cause
// one each, which makes the four shows at the end.
TEST_F(TrayTest, OnlyAChangeOfWhatIsShownSendsAgain)
{
    int taps = 0;
    awaitTask(tray->show(content()));
    awaitTask(tray->show(content()));
    // Only the callback differs here. It is not part of what is compared, so nothing is sent, yet
    // the tray must take the new callback over.
    awaitTask(tray->show(content("Start", false, [&] { ++taps; })));
    EXPECT_EQ(host.methods(), QStringList{"show"});
    // The callback of the latest equal TraySpec is the one that runs.
    select(1024);
    EXPECT_EQ(taps, 1);

    awaitTask(tray->show(content("Stop")));
    awaitTask(tray->show(content("Stop", true)));
    TraySpec detailed = content("Stop", true);
    std::get<TrayMenuAction>(detailed.menu[0].entry).detail = "since 10:00";
    awaitTask(tray->show(detailed));
    EXPECT_EQ(host.methods(), QStringList({"show", "show", "show", "show"}));
}

// A refused show must not be remembered as shown; otherwise the second, equal spec would be
// skipped and the icon would never appear.
TEST_F(TrayTest, AShowThatTheHostRefusesIsSentAgain)
{
    host.answers["show"] = false;
    awaitTask(tray->show(content()));
    EXPECT_FALSE(tray->isShown());
    host.answers["show"] = true;
    awaitTask(tray->show(content()));
    EXPECT_EQ(host.methods(), QStringList({"show", "show"}));
    EXPECT_TRUE(tray->isShown());
}

TEST_F(TrayTest, ABurstOfTitlesSendsTheLastOnly)
{
    // Holding the answer keeps the show in flight, so both titles have to wait behind it and can
    // be merged.
    host.held.insert("show");
    auto showing = tray->show(content());
    auto first = tray->setTitle("a");
    auto second = tray->setTitle("b");
    // The release has to come after the call has reached the host, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return !host.calls.isEmpty(); }));
    host.release("show", true);
    awaitTask(std::move(showing));
    awaitTask(std::move(first));
    // The overtaken title "a" still has to complete: its task is awaited too, although it never
    // reaches the host.
    awaitTask(std::move(second));
    EXPECT_EQ(host.methods(), QStringList({"show", "setTitle"}));
    EXPECT_EQ(host.calls[1].argument, QVariant(QVariantMap{{"title", "b"}}));

    // Calls made in one go coalesce on an idle queue as well.
    auto third = tray->setTitle("c");
    auto fourth = tray->setTitle("d");
    awaitTask(std::move(third));
    awaitTask(std::move(fourth));
    // Two in all: "b" from the first burst and "d" from this one.
    EXPECT_EQ(host.callsOf("setTitle").size(), 2);
    EXPECT_EQ(host.calls.last().argument, QVariant(QVariantMap{{"title", "d"}}));
}

TEST_F(TrayTest, WhileHiddenNothingIsSentAndTheTitleWaitsForTheNextShow)
{
    awaitTask(tray->setTitle("up 1 MB/s"));
    awaitTask(tray->openMenu());
    awaitTask(tray->hide());
    EXPECT_TRUE(host.calls.isEmpty());

    // Set anew after the hide, so the title expected in the show comes from this call, whatever
    // became of the earlier one.
    awaitTask(tray->setTitle("up 1 MB/s"));
    awaitTask(tray->show(content()));
    ASSERT_EQ(host.methods(), QStringList{"show"});
    EXPECT_EQ(argumentMap(host.calls[0])["title"], QVariant("up 1 MB/s"));

    awaitTask(tray->openMenu());
    awaitTask(tray->hide());
    EXPECT_EQ(host.methods(), QStringList({"show", "openMenu", "hide"}));
    // Hiding forgot what was shown: the same TraySpec is sent again.
    awaitTask(tray->show(content()));
    EXPECT_EQ(host.callsOf("show").size(), 2);
    // Hiding drops the title as well, so the next show starts with an empty one.
    EXPECT_EQ(argumentMap(host.calls.last())["title"], QVariant(""));
}

// The error reaches the caller who awaited the failing show, and the next operation still runs.
// The failed spec is not taken as shown, so showing equal content again succeeds.
TEST_F(TrayTest, AFailedOperationFailsAloneAndTheQueueGoesOn)
{
    host.errors.emplace_back("show", ChannelError("boom", "host failed"));
    EXPECT_THROW(awaitTask(tray->show(content())), ChannelError);
    host.errors.clear();
    awaitTask(tray->show(content()));
    EXPECT_TRUE(tray->isShown());
}

// An asset that exists but cannot be read fails that show only.
class UnreadableTrayAssets : public TrayAssets
{
public:
    // Just the 2.0 variant throws and other scales load, so one bad representation is enough to
    // fail the whole show.
    [[nodiscard]] std::optional<QByteArray> load(const QString &path) const override
    {
        if (path.contains("2.0x"))
            throw std::runtime_error("cannot read the asset");
        return QByteArray("one");
    }
};

TEST(TrayAssetFailureTest, AnUnreadableAssetFailsThatShowAndSendsNothing)
{
    FakeHost host("tray");
    host.answers["show"] = true;
    auto assets = std::make_shared<UnreadableTrayAssets>();
    Tray tray(host.app(), assets, "larkmoor");
    EXPECT_THROW(awaitTask(tray.show(TraySpec{TrayIcon{"tray.png"}, "tip", {}})), std::runtime_error);
    EXPECT_TRUE(host.calls.isEmpty());
    // Awaiting a later operation proves that the failed one did not leave the queue stuck.
    awaitTask(tray.setTitle("next"));
    EXPECT_FALSE(tray.isShown());
}

// The ids here are 1024 Start, 1025 System proxy, 1026 the separator, 1027 the submenu and 1028
// Inner.
TEST_F(TrayTest, MenuSelectionsRunTheCallbackThenPublish)
{
    int taps = 0;
    TraySpec withSubmenu = content("Start", false, [&] { ++taps; });
    withSubmenu.menu.push_back(TrayMenuSubmenu{"More", {TrayMenuAction{"Inner"}}});
    awaitTask(tray->show(withSubmenu));

    select(1024);
    EXPECT_EQ(taps, 1);
    ASSERT_EQ(published.size(), 1);
    EXPECT_TRUE(std::holds_alternative<TrayMenuItemSelected>(published[0]));

    select(1025); // checkbox without a callback
    EXPECT_EQ(published.size(), 2);
    // An id has to be an integer inside a map: the text "1024", the double 1024.0 and a bare 1024
    // are ignored although they name a real item. Ignored selections answer null and raise no
    // error.
    for (const QVariant &ignored : {QVariant(QVariantMap{{"id", 1026}}), QVariant(QVariantMap{{"id", 1027}}),
                                    QVariant(QVariantMap{{"id", 9999}}), QVariant(QVariantMap{{"id", "1024"}}),
                                    QVariant(QVariantMap{{"id", 1024.0}}), QVariant(1024), QVariant()})
        EXPECT_EQ(awaitTask(host.host().invokeMethod("onMenuItemSelected", ignored)), QVariant());
    EXPECT_EQ(published.size(), 2); // separator, submenu, unknown and malformed ids
    EXPECT_EQ(taps, 1);

    // These two publish one event each, which takes the count from 2 to 4; the unknown method
    // after them adds none.
    awaitTask(host.host().invokeMethod("onMenuRequested"));
    awaitTask(host.host().invokeMethod("onIconActivated"));
    EXPECT_EQ(awaitTask(host.host().invokeMethod("onSomethingElse")), QVariant());
    ASSERT_EQ(published.size(), 4);
    EXPECT_TRUE(std::holds_alternative<TrayMenuRequested>(published[2]));
    EXPECT_TRUE(std::holds_alternative<TrayIconActivated>(published[3]));

    awaitTask(tray->hide());
    // A click can still arrive after the tray was hidden; its id no longer leads to an entry, so
    // the old callback stays silent.
    select(1024);
    EXPECT_EQ(taps, 1);
}

} // namespace
