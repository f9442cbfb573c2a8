// The providers sheet against the stand-in core as a real child process
// behind the real controller and proxies action, with its downloads served
// by a local HTTP server on 127.0.0.1. Only the reading of the groups
// afterwards is counted instead of run.

#include "app/views/proxies/providers_view.h"

#include "app/core/core_handler_provider.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/proxies_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/runtime.h"
#include "app/editor/editor_page.h"
#include "app/views/shared/providers/edit_provider.h"
#include "app/views/shared/providers/provider_commands.h"
#include "app/views/shared/providers/provider_item.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/popups/popup_menu.h"
#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "tests/common/net/test_http_server.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/actions/action_core_support.h"
#include "tests/support/file_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"
#include "tests/views/proxies/provider_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace providerscoretest {

using actioncoretest::CoreUnderTest;

// No stored remote rule provider stands behind any file.
class NoStoredRuleSets final : public ClashProvidersAction
{
public:
    using ClashProvidersAction::ClashProvidersAction;

    // Finishes with an empty optional at once and leaves its argument unread, so in these tests no
    // file counts as a copy of a stored remote.
    QCoro::Task<std::optional<ClashProvider>> remoteProviderOf(ExternalProvider) override
    {
        co_return std::optional<ClashProvider>();
    }
};

// The real proxies action, the groups' reading counted.
class CountingProxiesAction final : public ProxiesAction
{
public:
    using ProxiesAction::ProxiesAction;

    // Does not call the base method, so no reading of the groups is started. The tests take the
    // count as the sign that a run of updates has come to its end.
    void updateGroupsDebounce() override { ++groupReads; }

    int groupReads = 0;
};

// Two entries, which is where "2 proxies" in the row of `web` comes from. The same bytes are
// compared with the editor's text and with the saved file, so those checks follow a change made
// here, but the count in the subtitle does not.
const QByteArray kWebProxies = "proxies:\n  - {name: w1, type: socks5, server: 127.0.0.1, port: 1}\n"
                               "  - {name: w2, type: socks5, server: 127.0.0.1, port: 2}\n";
const QByteArray kLocalProxies = "proxies:\n  - {name: l1, type: socks5, server: 127.0.0.1, port: 3}\n";
// Two lines, so the row of `ads` reads "2 rules".
const QByteArray kRules = "+.ads.test\ntracker.test\n";

// A file that cannot be opened gives the same empty array as an empty file. A test that needs the
// file to be absent therefore asks QFile::exists() itself.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The members are destroyed in the reverse of their order below: the scene with its page goes
// before the core whose controller it was given, and the server goes before the set its handler
// reads. Keep that order when adding a member.
class ProvidersCoreTest : public ::testing::Test
{
protected:
    // The steps build on each other: the server must listen before the config can hold its
    // addresses, the core must have its folder before the local file is put there, and the
    // providers must be in the cell before the page is built from them. An ASSERT that fails here
    // ends SetUp(), and the test body does not run.
    void SetUp() override
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        // Looks at `failing` on each request, so a test can make a path fail or work again later
        // without a new handler. The check comes first, so a failing path gets 404 even when it
        // has a body below.
        server.setHandler([this](const ReceivedRequest &request) {
            const QString path = QString::fromUtf8(request.target);
            if (failing.contains(path))
                return TestReply{.status = 404, .body = "not here"};
            if (path == u"/web")
                return TestReply{.body = kWebProxies};
            if (path == u"/ads")
                return TestReply{.body = kRules};
            return TestReply{.status = 404};
        });
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(core.startAndInit());
        // Has to be there before the config is applied, which names it as local/proxies.yaml.
        filetest::put(QDir(core.home).filePath(QStringLiteral("local/proxies.yaml")), kLocalProxies);
        // Five providers: `web` and `ads` are downloaded from the test server, `local` is a file,
        // `pinned` and `spare` are written into the config itself. Tests rely on these numbers:
        // five updates in a full run, four rows on the sheet.
        const QString config = QStringLiteral(R"(proxy-providers:
  web: {type: http, url: '%1', path: ./providers/web.yaml, interval: 0}
  local: {type: file, path: local/proxies.yaml}
  pinned: {type: inline, payload: [{name: p1, type: socks5, server: 127.0.0.1, port: 4}]}
  spare: {type: inline, payload: [{name: s1, type: socks5, server: 127.0.0.1, port: 7}]}
rule-providers:
  ads: {type: http, url: '%2', path: ./providers/ads.txt, behavior: domain, format: text}
proxy-groups:
  - {name: Pool, type: select, use: [web, local, pinned, spare]}
rules:
  - RULE-SET,ads,REJECT
  - MATCH,Pool
)")
                                   .arg(server.url(QStringLiteral("/web")), server.url(QStringLiteral("/ads")));
        ASSERT_EQ(core.configure(config.toUtf8()), QString());
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("providers"),
            ScreenScene::Options{
                .overrides = {coreHandlerProvider.overrideWithValue(core.controller.get()),
                              clashProvidersActionProvider.overrideWith(
                                  [](cells::Ref &ref) -> std::shared_ptr<ClashProvidersAction> {
                                      return std::make_shared<NoStoredRuleSets>(ref.container());
                                  }),
                              proxiesActionProvider.overrideWith(
                                  [this](cells::Ref &ref) -> std::shared_ptr<ProxiesAction> {
                                      // The shared pointer goes to the container; the fixture
                                      // keeps a plain pointer to read the counter. It is set when
                                      // the provider is first read, which SetUp() does right after
                                      // the scene is made, so test bodies find it set.
                                      auto made = std::make_shared<CountingProxiesAction>(ref.container());
                                      action = made.get();
                                      return made;
                                  })}});
        (void)scene->container().read(proxiesActionProvider);
        scene->container().notifier(coreStatusProvider).setValue(CoreStatus::connected);
        ASSERT_TRUE(loadProviders());
        navigator = scene->mount(new ui::Navigator(&scene->window()), QSize(400, 700));
        page = makeScreen<ProvidersView>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        ASSERT_TRUE(spinUntil([this] { return probed(); }));
    }

    // The core's list once both downloads have arrived. The stand-in core
    // reports only the types "Proxy" and "Rule", so the cell's copy of one
    // provider carries a third, which the sheet leaves out.
    bool loadProviders()
    {
        // Asks the core for the whole list again on each round until no provider has a count of 0.
        // A download that has not arrived has nothing to count, so that round is given up and the
        // cell is left untouched.
        return spinUntil([this] {
            QList<ExternalProvider> list = awaitTask(core.controller->getExternalProviders());
            for (ExternalProvider &p : list) {
                if (p.count == 0)
                    return false;
                // Changes only the copy that goes into the cell. The core still knows `spare`
                // under its own type, so a full update reaches it although the sheet has no row
                // for it.
                if (p.name == u"spare")
                    p.type = QStringLiteral("Compatible");
            }
            scene->container().notifier(providersProvider).setValue(list);
            return true;
        });
    }

    // Every row has finished its first probe.
    bool probed()
    {
        scene->settle();
        // The names that have a row. `spare` must stay out: itemOf() gives null for it, and the
        // wait would never succeed.
        for (const QString name : {"web", "local", "pinned", "ads"}) {
            ProviderItem *item = page->itemOf(name);
            if (!item || item->storedProbes() + (item->probe().kind == ProviderFile::binary ? 1 : 0) == 0)
                return false;
        }
        return true;
    }

    // Returns a copy, so a test can keep the state from before an action and compare it with the
    // row afterwards, as the upload test does with updateAt. An unknown name gives a default
    // provider and no failure.
    [[nodiscard]] ExternalProvider providerOf(const QString &name)
    {
        for (const ExternalProvider &p : scene->container().read(providersProvider))
            if (p.name == name)
                return p;
        return {};
    }
    // The editor page of the current route (which frames it), or null.
    [[nodiscard]] EditorPage *shownEditor() const
    {
        QWidget *page = navigator->currentRoute() ? navigator->currentRoute()->page() : nullptr;
        if (!page)
            return nullptr;
        if (auto *editor = dynamic_cast<EditorPage *>(page))
            return editor;
        // findChildren() returns descendants and not the page itself, which is why the page was
        // tried above. The first editor found is taken.
        for (QWidget *child : page->findChildren<QWidget *>())
            if (auto *editor = dynamic_cast<EditorPage *>(child))
                return editor;
        return nullptr;
    }
    [[nodiscard]] std::shared_ptr<ProxiesAction> proxies() { return scene->container().read(proxiesActionProvider); }
    // Counts from the start of the fixture, unless the relay's record is cleared, so a test with
    // several uploads compares with the running total.
    [[nodiscard]] qsizetype sideLoads() const { return core.relay->calls(QStringLiteral("sideLoadExternalProvider")).size(); }

    // Uploads `bytes` as the picked file into the provider.
    void upload(const ExternalProvider &provider, const QByteArray &bytes)
    {
        // Plays the user's choice: the service holds one path, and the picker hands it on. The
        // picked file lies in `base`, outside the core's folder, and each upload overwrites it.
        // The command is awaited to its end, so notices, calls and files can be checked right
        // after.
        auto service = std::make_shared<providertest::OnePickService>();
        service->path = base.filePath(QStringLiteral("picked.yaml"));
        filetest::put(*service->path, bytes);
        Picker picker;
        picker.setService(service);
        awaitTask(uploadProviderFile(proxies(), picker, core.home, provider));
    }

    // Request paths with their leading slash, as the handler compares them with the target of the
    // request.
    QSet<QString> failing;
    TestHttpServer server;
    CoreUnderTest core{QStringLiteral("pvs")};
    DialogsRecorder dialogs;
    QTemporaryDir base;
    std::unique_ptr<ScreenScene> scene;
    // This pointer and the two after it own nothing. What they point at belongs to the scene and
    // must not be used once that is gone.
    CountingProxiesAction *action = nullptr;
    ui::Navigator *navigator = nullptr;
    ProvidersView *page = nullptr;
};

TEST_F(ProvidersCoreTest, ListsTheCoresProvidersInTwoSectionsInTheirOrder)
{
    // Each row is flattened to "section/name subtitle", so one comparison covers the grouping, the
    // order and the counts, with "1 proxy" against "2 proxies" for the singular.
    QStringList rows;
    for (const ProvidersSectionContent &section : page->content().sections)
        for (const ProviderRowContent &row : section.rows)
            rows.append(section.title + QStringLiteral("/") + row.name + QStringLiteral(" ") + row.subtitle);
    EXPECT_EQ(rows, (QStringList{"Proxies/web 2 proxies", "Proxies/local 1 proxy", "Proxies/pinned 1 proxy",
                                 "Rules/ads 2 rules"}));
    EXPECT_EQ(page->itemOf(QStringLiteral("spare")), nullptr);
    // A downloaded text file offers Edit; the inline provider has no file.
    EXPECT_EQ(page->itemOf(QStringLiteral("web"))->probe().kind, ProviderFile::text);
    EXPECT_EQ(page->itemOf(QStringLiteral("pinned"))->probe().kind, ProviderFile::binary);
}

TEST_F(ProvidersCoreTest, APressOnATextRowOpensItsPreviewAndTheMenuItsEditor)
{
    tenlowtest::ensureInitialised();
    page->itemOf(QStringLiteral("web"))->look()->row()->card()->click();
    // The editor may be found before its text is there, so the wait ends only when the content
    // matches as well.
    ASSERT_TRUE(spinUntil([&] {
        scene->settle();
        auto *shown = shownEditor();
        return shown && shown->content() == QString::fromUtf8(kWebProxies);
    }));
    auto *preview = shownEditor();
    EXPECT_TRUE(preview->isReadOnly());
    EXPECT_EQ(preview->title(), QStringLiteral("web"));
    // The preview has to go first, because shownEditor() looks at the current route. The wait
    // further down also asks for a writable editor, so the read-only preview cannot satisfy it.
    navigator->pop();
    scene->settle();

    const std::optional<QList<CommonPopupMenuItem>> items = page->itemOf(QStringLiteral("web"))->menuItems();
    ASSERT_TRUE(items && !items->isEmpty());
    ASSERT_EQ(items->first().label, QStringLiteral("Edit"));
    items->first().onPressed();
    ASSERT_TRUE(spinUntil([&] {
        scene->settle();
        auto *shown = shownEditor();
        return shown && !shown->isReadOnly() && shown->content() == QString::fromUtf8(kWebProxies);
    }));
}

TEST_F(ProvidersCoreTest, TheProxiesPagesEntryOpensTheSheetOverIt)
{
    // Spawned and not awaited, since the test has to look at the sheet while it is open.
    cells::spawn(showProvidersSheet(page), QStringLiteral("providers sheet"));
    ProvidersView *sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        scene->settle();
        // The window now holds two such pages, the one from SetUp() and the sheet's, so `page` is
        // skipped. Waiting for the row of `ads`, the last one shown, makes sure the rows exist
        // before the contents are compared.
        for (QWidget *child : scene->window().findChildren<QWidget *>())
            if (auto *view = dynamic_cast<ProvidersView *>(child); view && view != page)
                sheet = view;
        return sheet && sheet->itemOf(QStringLiteral("ads"));
    }));
    EXPECT_EQ(sheet->content(), page->content());
}

TEST_F(ProvidersCoreTest, UpdateUpdatesEveryProviderEachRowSpinningWhileItsOwnRuns)
{
    // The download of the rules is held: its row spins while the others are
    // done.
    server.setHandler([](const ReceivedRequest &request) {
        if (request.target == "/ads")
            return TestReply{.hold = true};
        return TestReply{.body = kWebProxies};
    });
    // Marks how many requests came before this run. SetUp() already had /ads fetched, and that
    // request must not be taken for the held one.
    const qsizetype heldBefore = server.requests().size();
    // Drops the calls recorded so far, so that the five counted below belong to this run: web,
    // local, pinned, spare and ads.
    core.relay->sent.clear();
    page->updateAll();
    ASSERT_TRUE(spinUntil([&] {
        scene->settle();
        // The unlisted provider is updated too.
        return core.relay->calls(QStringLiteral("updateExternalProvider")).size() == 5
               && page->itemOf(QStringLiteral("ads"))->isUpdating()
               && !page->itemOf(QStringLiteral("web"))->isUpdating();
    }));
    bool spareUpdated = false;
    for (const actioncoretest::SentCall &call : core.relay->calls(QStringLiteral("updateExternalProvider")))
        spareUpdated = spareUpdated || call.arguments.contains(u"spare");
    EXPECT_TRUE(spareUpdated);
    EXPECT_NE(dynamic_cast<CommonCircleLoading *>(page->itemOf(QStringLiteral("ads"))->look()->trailing()->child()),
              nullptr);
    EXPECT_EQ(dynamic_cast<CommonCircleLoading *>(page->itemOf(QStringLiteral("local"))->look()->trailing()->child()),
              nullptr);
    // answerHeld() takes the position in the server's list of requests, so the search goes by
    // index, from the mark on.
    qsizetype held = -1;
    for (qsizetype i = heldBefore; i < server.requests().size(); ++i)
        if (server.requests().at(i).target == "/ads")
            held = i;
    ASSERT_GE(held, 0);
    ASSERT_TRUE(server.answerHeld(held, TestReply{.body = kRules}));
    // The run reads the groups once all its updates are through, so this wait also covers the one
    // that was held.
    ASSERT_TRUE(spinUntil([&] { return action->groupReads == 1; }));
    EXPECT_TRUE(dialogs.notices().isEmpty());
    // The row shows its flag from the next frame on.
    scene->settle();
    EXPECT_FALSE(page->itemOf(QStringLiteral("ads"))->isUpdating());
}

TEST_F(ProvidersCoreTest, FailedDownloadsAreReportedOneByNameOrAsACountWithView)
{
    struct Case
    {
        const char *what;
        QSet<QString> failing;
        QString notice;
        std::optional<QString> action;
    };
    // One failure gives its name and a reason, of which only the start "web: " is compared; two
    // give a count and an action to view them; none gives no notice. The last case also shows that
    // a path works again once it has left `failing`.
    const QList<Case> cases = {
        {"one 404", {QStringLiteral("/web")}, QStringLiteral("web: "), std::nullopt},
        {"two 404", {QStringLiteral("/web"), QStringLiteral("/ads")}, QStringLiteral("2 items failed"),
         QStringLiteral("View")},
        {"none", {}, QString(), std::nullopt},
    };
    int reads = 0;
    // The cases share one page, so the counters carry over. `reads` goes up by one for each run,
    // failed downloads included, and tells when the run at hand has ended.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        failing = c.failing;
        // Notices pile up over the cases; mid(before) keeps those of this run.
        const qsizetype before = dialogs.notices().size();
        page->updateAll();
        ASSERT_TRUE(spinUntil([&] { return action->groupReads == reads + 1; }));
        ++reads;
        const QList<RecordingDialogs::Notice> notices = dialogs.notices().mid(before);
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(notices.isEmpty());
            continue;
        }
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.at(0).text.startsWith(c.notice)) << notices.at(0).text.toStdString();
        EXPECT_EQ(notices.at(0).actionText, c.action);
    }

    // With no provider at all nothing is reported and the groups are read.
    scene->container().notifier(providersProvider).setValue({});
    const qsizetype before = dialogs.notices().size();
    page->updateAll();
    ASSERT_TRUE(spinUntil([&] { return action->groupReads == reads + 1; }));
    EXPECT_EQ(dialogs.notices().size(), before);
}

TEST_F(ProvidersCoreTest, SyncOfAFailingProviderShowsTheTipDialog)
{
    // Set only now, because SetUp() needed /web to load the provider. The sync then meets the 404
    // and reports it in a dialog, where a full update uses a notice.
    failing = {QStringLiteral("/web")};
    awaitTask(syncProvider(proxies(), providerOf(QStringLiteral("web"))));
    ASSERT_EQ(dialogs.recorded().messages().size(), 1);
    EXPECT_EQ(dialogs.recorded().messages().at(0).title.value_or(QString()), QStringLiteral("Tip"));
    EXPECT_FALSE(dialogs.recorded().messages().at(0).text.isEmpty());
    EXPECT_EQ(action->groupReads, 1);
}

TEST_F(ProvidersCoreTest, UploadSendsOnlyTextTheCoreAcceptsAndTheRowProbesAgain)
{
    const ExternalProvider local = providerOf(QStringLiteral("local"));
    const QString path = local.path.value_or(QString());
    ASSERT_EQ(readFile(path), kLocalProxies);

    // Not UTF-8: nothing reaches the core or the disk.
    upload(local, QByteArray("proxies:\n  - {name: \xC0\xAF, type: socks5}\n"));
    ASSERT_FALSE(dialogs.notices().isEmpty());
    EXPECT_EQ(dialogs.notices().last().text, QStringLiteral("This external resource is not a text file"));
    // Turned down before the core is called, so the total stays at 0. The next two uploads do
    // reach the core and bring it to 1 and 2.
    EXPECT_EQ(sideLoads(), 0);
    EXPECT_EQ(readFile(path), kLocalProxies);

    // Refused by the core: the file stays as it was, byte for byte.
    upload(local, "nothing usable");
    EXPECT_EQ(sideLoads(), 1);
    EXPECT_EQ(readFile(path), kLocalProxies);

    // Accepted: written unchanged, and the row probes again with the new
    // update time the action read back.
    ProviderItem *row = page->itemOf(QStringLiteral("local"));
    // Started probes are counted, not stored ones: the new file is text like the old one, and an
    // answer equal to the last is not stored.
    const int probesBefore = row->startedProbes();
    // One line ends in CRLF and the others in LF, so equal bytes on the disk show that no line
    // ending was converted on the way.
    const QByteArray accepted = "proxies:\n  - {name: n1, type: socks5, server: 127.0.0.1, port: 5}\r\n"
                                "  - {name: n2, type: socks5, server: 127.0.0.1, port: 6}\n";
    upload(local, accepted);
    EXPECT_EQ(sideLoads(), 2);
    EXPECT_EQ(readFile(path), accepted);
    ASSERT_TRUE(spinUntil([&] { return row->startedProbes() > probesBefore; }));
    EXPECT_NE(row->provider().updateAt, local.updateAt);
    EXPECT_EQ(row->provider().count, 2);
    // The lower bound is one reading for each of the three uploads, the two refused ones included.
    EXPECT_GE(action->groupReads, 3);
}

TEST_F(ProvidersCoreTest, AProviderWithoutPathOrOutsideTheCoresFolderLoadsNothing)
{
    // Inline: Upload is offered, the pick loads nothing.
    EXPECT_EQ(page->itemOf(QStringLiteral("pinned"))->menuItems()->size(), 1);
    upload(providerOf(QStringLiteral("pinned")), kLocalProxies);
    EXPECT_EQ(sideLoads(), 0);

    // A path outside the core's folder: probed binary (no Edit, no Preview,
    // no press) and an upload to it refused before the core is asked.
    const QString outside = base.filePath(QStringLiteral("outside.yaml"));
    // Holds the same valid text as the file in the core's folder, so only its place can be the
    // reason for the binary probe.
    filetest::put(outside, kLocalProxies);
    ExternalProvider moved = providerOf(QStringLiteral("local"));
    moved.path = outside;
    QList<ExternalProvider> list = scene->container().read(providersProvider);
    for (ExternalProvider &p : list)
        if (p.name == moved.name)
            p = moved;
    // The row learns of the new path through the cell, and a changed path makes it probe again.
    scene->container().notifier(providersProvider).setValue(list);
    ProviderItem *row = page->itemOf(QStringLiteral("local"));
    ASSERT_TRUE(spinUntil([&] {
        return row->probe().kind == ProviderFile::binary;
    }));
    const std::optional<QList<CommonPopupMenuItem>> items = row->menuItems();
    ASSERT_TRUE(items.has_value());
    QStringList labels;
    for (const CommonPopupMenuItem &item : *items)
        labels.append(item.label);
    EXPECT_EQ(labels, (QStringList{"Upload"}));
    EXPECT_FALSE(row->look()->isPressable());
    const qsizetype notices = dialogs.notices().size();
    upload(moved, "proxies: []\n");
    EXPECT_EQ(dialogs.notices().size(), notices + 1);
    EXPECT_EQ(sideLoads(), 0);
    EXPECT_EQ(readFile(outside), kLocalProxies);
}

TEST_F(ProvidersCoreTest, EditingAFileThatIsNotThereYetStartsEmptyAndTheSaveCreatesIt)
{
    const ExternalProvider web = providerOf(QStringLiteral("web"));
    const QString path = web.path.value_or(QString());
    // Fails when there is no file, so it also shows that the download from SetUp() was written to
    // this path.
    ASSERT_TRUE(QFile::remove(path));
    int closes = 0;
    // The callback counts how often the session asks for its editor to be closed: not for a
    // refused save, once for an accepted one.
    auto session = std::make_shared<ProviderEditSession>(proxies(), core.home, web, [&closes] { ++closes; });
    // The expected value is an optional that holds an empty text, not an empty optional: a missing
    // file is a fresh start and no failure to load.
    EXPECT_EQ(awaitTask(session->load()), std::optional<QString>(QString()));
    // Refused: the editor stays and nothing is written.
    EXPECT_FALSE(awaitTask(session->save(QStringLiteral("nothing usable"))));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(dialogs.recorded().messages().size(), 1);
    EXPECT_TRUE(awaitTask(session->save(QString::fromUtf8(kWebProxies))));
    EXPECT_EQ(readFile(path), kWebProxies);
    EXPECT_EQ(closes, 1);
}

} // namespace providerscoretest
