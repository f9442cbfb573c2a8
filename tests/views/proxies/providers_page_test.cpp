/*
 * Tests the providers sheet, its rows and the editor pages without a core: file probes, menu
 * commands and updates are answered by scripts, and the wall clock stands still so that texts and
 * pictures come out the same on each run. In SheetScene the list goes from the providers cell into
 * the page, each row made for it asks for a probe, and the answer decides the row's menu and
 * whether it takes a press. Probes answer only after a turn of the event loop, so a test has to
 * call drain() after a change and before it looks at a row. The screen tests compare renderings
 * with stored pictures, and EditorScene opens the editor pages over a navigator of its own.
 */
#include "app/views/proxies/providers_view.h"

#include "app/editor/editor_page.h"
#include "app/editor/editor_view.h"
#include "app/providers/app_state_cells.h"
#include "app/views/shared/providers/edit_provider.h"
#include "app/providers/runtime.h"
#include "app/views/shared/providers/provider_item.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/text/text.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/file_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_scene.h"
#include "tests/views/proxies/provider_test_support.h"

#include <QCoreApplication>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

namespace providerspagetest {

// 2026-03-01 12:00 UTC: relative times and expiry chips are measured from it.
constexpr qint64 kNowSeconds = 1772366400;

// Counts back from the fixed time, so ago(1800) reads "30 minutes ago" whenever the test runs.
QDateTime ago(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(kNowSeconds - seconds, Qt::UTC);
}

// The vehicle matters for the menu: a row with "HTTP" offers Sync by itself, one with "File" only
// when a stored remote stands behind it. The default therefore makes a downloaded provider.
ExternalProvider make(const QString &name, const QString &type, std::optional<QString> path, qint64 count,
                      QDateTime updateAt, std::optional<SubscriptionInfo> info = std::nullopt,
                      const QString &vehicle = QStringLiteral("HTTP"))
{
    ExternalProvider p;
    p.name = name;
    p.type = type;
    p.path = std::move(path);
    p.count = count;
    p.updateAt = std::move(updateAt);
    p.subscriptionInfo = std::move(info);
    p.vehicleType = vehicle;
    return p;
}

// 3 GiB up and 17 GiB down make 20 of 100 GiB used. The argument is in seconds from the fixed
// time: 30 * 86400 ends in a month, and a negative value such as -5 * 86400 has run out five days
// ago.
SubscriptionInfo subscription(qint64 expireFromNow)
{
    SubscriptionInfo info;
    // The LL suffix makes the whole product 64 bits wide. The 17 GiB below are 18253611008 bytes,
    // which a 32-bit int cannot hold.
    info.upload = 3LL * 1024 * 1024 * 1024;
    info.download = 17LL * 1024 * 1024 * 1024;
    info.total = 100LL * 1024 * 1024 * 1024;
    info.expire = kNowSeconds + expireFromNow;
    return info;
}

// Both sections: a subscription that runs for a month, an expired one that
// is updating, a file without path or time, two rule providers (one updating)
// and a provider of another type that is not listed.
QList<ExternalProvider> sheetProviders()
{
    // The list carries no updating state; a test turns that on with setUpdating(). Tests also rely
    // on the positions: entry 0 is Premium and entry 1 is Old plan. "Hidden" stands between the
    // proxies and the rules, so leaving it out is checked in the middle of the list.
    return {
        make(QStringLiteral("Premium"), QStringLiteral("Proxy"), QStringLiteral("proxies/premium.yaml"), 128, ago(1800),
             subscription(30 * 86400)),
        make(QStringLiteral("Old plan"), QStringLiteral("Proxy"), QStringLiteral("proxies/old.yaml"), 1, ago(3 * 86400),
             subscription(-5 * 86400)),
        make(QStringLiteral("Local"), QStringLiteral("Proxy"), std::nullopt, 0, QDateTime::fromSecsSinceEpoch(0),
             std::nullopt, QStringLiteral("File")),
        make(QStringLiteral("Hidden"), QStringLiteral("Inline"), std::nullopt, 4, ago(60)),
        make(QStringLiteral("ad-block"), QStringLiteral("Rule"), QStringLiteral("rules/ad.mrs"), 12300, ago(7200)),
        make(QStringLiteral("direct-list"), QStringLiteral("Rule"), QStringLiteral("rules/direct.yaml"), 1, ago(600)),
    };
}

// Probes answered from a table by name (binary for unknown names), after a
// turn of the event loop, counting the calls.
struct ProbeScript
{
    // Looked up when a probe answers and not when it is asked, so an entry changed while a probe
    // is in flight still decides that probe's answer.
    QHash<QString, ProviderProbe> results;
    QStringList calls;
};

// The scripted probes of every script not answered yet.
int probesInFlight = 0;

// Both parameters are taken by value, so they live in the coroutine while it waits. The share in
// the script keeps it alive even when the row that asked has been deleted in the meantime.
QCoro::Task<ProviderProbe> answerProbe(std::shared_ptr<ProbeScript> script, ExternalProvider provider)
{
    script->calls.append(provider.name);
    // Counted before the first suspension, so a probe is in flight from the moment it is asked.
    // The counter is global because some tests use a script of their own beside the sheet's, and
    // drain() has to wait for both.
    ++probesInFlight;
    QTimer timer;
    timer.setSingleShot(true);
    // A timeout of 0 fires on the next turn of the event loop. The row thus gets its answer later
    // and not inside its own call, as with a real file probe.
    timer.start(0);
    co_await timer;
    --probesInFlight;
    // The row that asked takes the answer before the event loop runs on.
    ProviderProbe probe = script->results.value(provider.name, ProviderProbe{ProviderFile::binary, false});
    co_return probe;
}

// What the rows asked for, by command and provider name.
struct CommandLog
{
    QStringList entries;
};

// The commands hold shares of the script and the log, so they stay valid when the caller's
// variables are gone, and the test reads the same log the rows write to.
ProviderItemCommands recordingCommands(std::shared_ptr<ProbeScript> script, std::shared_ptr<CommandLog> log)
{
    ProviderItemCommands commands;
    commands.preview = [log](QWidget *, const ExternalProvider &p, ProviderFile) {
        log->entries.append(QStringLiteral("preview ") + p.name);
    };
    commands.edit = [log](QWidget *, const ExternalProvider &p) { log->entries.append(QStringLiteral("edit ") + p.name); };
    commands.upload = [log](QWidget *, const ExternalProvider &p) {
        log->entries.append(QStringLiteral("upload ") + p.name);
    };
    commands.sync = [log](QWidget *, const ExternalProvider &p) { log->entries.append(QStringLiteral("sync ") + p.name); };
    commands.subscriptionInfo = [log](QWidget *, const ExternalProvider &p) {
        log->entries.append(QStringLiteral("subscription ") + p.name);
    };
    // Hands the script to a coroutine function as an argument. If this lambda were a coroutine
    // itself, its captures would end with the lambda and could be gone when the probe resumes.
    commands.probe = [script](QWidget *, ExternalProvider p) { return answerProbe(script, std::move(p)); };
    return commands;
}

// A missing menu and an empty one both give an empty list, so a test that must tell them apart
// checks has_value() on the items.
QStringList labelsOf(const std::optional<QList<CommonPopupMenuItem>> &items)
{
    QStringList labels;
    if (items)
        for (const CommonPopupMenuItem &item : *items)
            labels.append(item.label);
    return labels;
}

// The sheet as the first page of a navigator over the providers of the test,
// with scripted probes, recorded commands and a scripted proxies action.
struct SheetScene
{
    // The scene is built first with its overrides. The body then sets the language and the probe
    // answers before the page is made, since the rows take their texts and ask for their probes
    // when they are made. It ends with drain(), so a test starts with rows that have their
    // answers.
    explicit SheetScene(QList<ExternalProvider> providers = sheetProviders(), int width = 400,
                        colour::Brightness brightness = colour::Brightness::light)
        : scene(QStringLiteral("providers"),
                ScreenScene::Options{
                    .overrides = {providersProvider.overrideWithValue(std::move(providers)),
                                  proxiesActionProvider.overrideWith(
                                      [this](cells::Ref &ref) -> std::shared_ptr<ProxiesAction> {
                                          auto made = std::make_shared<providertest::ScriptedProxiesAction>(
                                              ref.container());
                                          // The container gets the shared pointer, and the scene
                                          // keeps a plain one to script answers and read the
                                          // records. The read further down in the constructor
                                          // makes sure it is set before a test uses it.
                                          action = made.get();
                                          return made;
                                      })},
                    .brightness = brightness})
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        // "Local" has no entry and so gets the binary answer, which fits a provider without a
        // path.
        script->results = {
            {QStringLiteral("Premium"), {ProviderFile::text, false}},
            {QStringLiteral("Old plan"), {ProviderFile::text, false}},
            {QStringLiteral("ad-block"), {ProviderFile::ruleSet, false}},
            {QStringLiteral("direct-list"), {ProviderFile::text, true}},
        };
        (void)scene.container().read(proxiesActionProvider);
        navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(width, 900));
        page = makeScreen<ProvidersView>(navigator, recordingCommands(script, log));
        navigator->add(std::make_unique<ui::PageRoute>(page));
        drain();
    }

    // Waits until no scripted probe or update is in flight, the scene
    // settled before each look so that the work it posts has started.
    void drain()
    {
        EXPECT_TRUE(spinUntil([&] {
            scene.settle();
            return probesInFlight == 0 && (!action || action->running == 0);
        })) << "a probe or an update is left running";
        // Settles once more, so that what the last answers changed in the rows is in place before
        // a test looks.
        scene.settle();
    }

    // start() returns a token that stop() needs again, so it is kept under the provider's name.
    // The key is "provider_" and the name; the row of "Premium" is switched by "provider_Premium".
    void setUpdating(const QString &name) { tokens[name] = updatingKeys().start(QStringLiteral("provider_") + name); }
    // Needs an earlier setUpdating() for the same name: without one, tokens[name] would insert and
    // pass 0.
    void stopUpdating(const QString &name) { updatingKeys().stop(QStringLiteral("provider_") + name, tokens[name]); }
    UpdatingKeys &updatingKeys() { return scene.container().notifier(updatingKeysProvider); }
    // A new list can make rows and start probes, so the call returns only after they have been
    // answered.
    void setProviders(QList<ExternalProvider> providers)
    {
        scene.container().notifier(providersProvider).setValue(std::move(providers));
        drain();
    }

    // Builds the picture's name from the case, the window's width and the brightness, for example
    // "sheet-400-dark".
    void expect(const QString &name)
    {
        scene.expectLooksLike(QStringLiteral("%1-%2-%3")
                                  .arg(name, QString::number(scene.window().width()),
                                       scene.look().isDark() ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    // Declared before the scene, so the fixed time holds before the first row is built and until
    // the last one is gone. The clock counts in milliseconds, hence the factor 1000.
    WallClockScope clock{[] { return kNowSeconds * 1000; }};
    std::shared_ptr<ProbeScript> script = std::make_shared<ProbeScript>();
    std::shared_ptr<CommandLog> log = std::make_shared<CommandLog>();
    // Declared before the scene on purpose: the override writes to it through `this`, and an
    // initialiser that ran after the scene's would reset a pointer already set.
    providertest::ScriptedProxiesAction *action = nullptr;
    QHash<QString, qint64> tokens;
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    ProvidersView *page = nullptr;
};

TEST(ProvidersSheet, ListsProxyThenRuleRowsInTheCellsOrderAndLeavesOutOtherTypes)
{
    SheetScene sheet;
    const ProvidersContent &content = sheet.page->content();
    ASSERT_EQ(content.sections.size(), 2);
    EXPECT_EQ(content.title, QStringLiteral("External resources"));
    QStringList names;
    for (const ProvidersSectionContent &section : content.sections)
        for (const ProviderRowContent &row : section.rows)
            names.append(section.title + QStringLiteral("/") + row.name);
    // Six providers are in the cell and five come out. Premium, Old plan and Local keep their
    // order, and the rules follow under their own section.
    EXPECT_EQ(names, (QStringList{"Proxies/Premium", "Proxies/Old plan", "Proxies/Local", "Rules/ad-block",
                                  "Rules/direct-list"}));
    EXPECT_EQ(sheet.page->sections().size(), 2);
    EXPECT_EQ(sheet.page->itemOf(QStringLiteral("Hidden")), nullptr);
    // Each shown row probed once.
    EXPECT_EQ(sheet.script->calls.size(), 5);
}

TEST(ProvidersSheet, KeepsItsRowsAndTheirProbesAcrossAChangeOfTheList)
{
    SheetScene sheet;
    ProviderItem *premium = sheet.page->itemOf(QStringLiteral("Premium"));
    ASSERT_NE(premium, nullptr);
    EXPECT_EQ(premium->probe().kind, ProviderFile::text);

    // A new count only: the same row, no new probe.
    QList<ExternalProvider> providers = sheetProviders();
    // sheetProviders() gives the same paths and times on each call, so the count is the only
    // difference and the row has no reason to probe.
    providers[0].count = 129;
    sheet.setProviders(providers);
    EXPECT_EQ(sheet.page->itemOf(QStringLiteral("Premium")), premium);
    EXPECT_EQ(premium->look()->content().subtitle, QStringLiteral("129 proxies"));
    EXPECT_EQ(sheet.script->calls.count(QStringLiteral("Premium")), 1);

    // A row gone and the rules section emptied: the sections are built anew
    // around the rows that stay.
    providers.removeAt(1);
    // With both rule providers gone, their section has no rows and is dropped, which leaves one
    // section below.
    providers.removeIf([](const ExternalProvider &p) { return p.type == QStringLiteral("Rule"); });
    sheet.setProviders(providers);
    EXPECT_EQ(sheet.page->itemOf(QStringLiteral("Premium")), premium);
    EXPECT_EQ(sheet.page->itemOf(QStringLiteral("Old plan")), nullptr);
    // Only the proxies section is left. The Premium row is still the same object, so it was moved
    // into the new section and not made again, and its probe count stays at 1.
    EXPECT_EQ(sheet.page->sections().size(), 1);
    EXPECT_EQ(sheet.script->calls.count(QStringLiteral("Premium")), 1);
}

TEST(ProvidersSheet, UpdateRunsEveryProviderOfTheCellAndCanBePressedAgain)
{
    SheetScene sheet;
    // The inserted text is the error the scripted update gives back. Providers without an entry
    // succeed, so each run has exactly one failure and reports it by name.
    sheet.action->answers.insert(QStringLiteral("ad-block"), QStringLiteral("bad gateway"));
    // Made before the updates start, so that no notice is missed.
    DialogsRecorder recorded;
    // The second press comes while the first run is still going. Both go through: six providers
    // twice make twelve starts, two group readings and two notices.
    sheet.page->updateAll();
    sheet.page->updateAll();
    // Each run ends by reading the groups.
    ASSERT_TRUE(spinUntil([&] { return sheet.action->groupReads == 2; }));
    sheet.drain();
    QStringList started = sheet.action->started;
    // The order of the starts is not part of the test, so they are sorted. Capitals sort before
    // small letters, which puts "Hidden" ahead of "ad-block" in the expected list.
    started.sort();
    EXPECT_EQ(started, (QStringList{"Hidden", "Hidden", "Local", "Local", "Old plan", "Old plan", "Premium", "Premium",
                                    "ad-block", "ad-block", "direct-list", "direct-list"}));
    EXPECT_EQ(sheet.action->groupReads, 2);
    ASSERT_EQ(recorded.notices().size(), 2);
    EXPECT_EQ(recorded.notices().at(0).text, QStringLiteral("ad-block: bad gateway"));
}

struct ProbeCase
{
    const char *name;
    // Entry 0 answers the first probe and entry i + 1 the one after key i. When the list is too
    // short, the last entry is used again.
    QList<ProviderProbe> answers;
    // The probe keys set one after another after the first probe.
    QList<ProviderProbeKey> keys;
    // `probes` counts the calls made and `stored` the answers kept. They part when an answer
    // equals what the row already holds.
    int probes;
    int stored;
    ProviderFile kind;
};

TEST(ProviderRow, ProbesWhenMadeAndWhenPathOrTimeChangesAndStoresOnlyWhatDiffers)
{
    const QDateTime t0 = ago(100);
    const QDateTime t1 = ago(50);
    // An example is the new path: the first answer, text, is stored (1 probe, 1 stored); b.mrs
    // then starts a second probe whose answer, a rule set, differs and is stored too (2 and 2).
    // With a new time and the same answer the row ends at 2 probes and 1 stored.
    const QList<ProbeCase> cases = {
        {"the first probe finds a text file", {{ProviderFile::text, false}}, {}, 1, 1, ProviderFile::text},
        {"a binary first probe changes nothing", {{ProviderFile::binary, false}}, {}, 1, 0, ProviderFile::binary},
        {"the same key again does not probe",
         {{ProviderFile::text, false}},
         {{QStringLiteral("a.yaml"), t0}},
         1,
         1,
         ProviderFile::text},
        {"a new update time probes; the same answer is not stored",
         {{ProviderFile::text, false}, {ProviderFile::text, false}},
         {{QStringLiteral("a.yaml"), t1}},
         2,
         1,
         ProviderFile::text},
        {"a new path probes and stores the new kind",
         {{ProviderFile::text, false}, {ProviderFile::ruleSet, false}},
         {{QStringLiteral("b.mrs"), t0}},
         2,
         2,
         ProviderFile::ruleSet},
        {"a remote found behind the file is stored",
         {{ProviderFile::text, false}, {ProviderFile::text, true}},
         {{QStringLiteral("a.yaml"), t1}},
         2,
         2,
         ProviderFile::text},
    };
    for (const ProbeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet starts with an empty list, so it has no rows of its own. It serves as the
        // parent of the one row under test and lends its drain().
        SheetScene sheet(QList<ExternalProvider>{});
        auto script = std::make_shared<ProbeScript>();
        auto log = std::make_shared<CommandLog>();
        const ExternalProvider base = make(QStringLiteral("a"), QStringLiteral("Proxy"), QStringLiteral("a.yaml"), 1, t0);
        script->results.insert(QStringLiteral("a"), c.answers.at(0));
        auto *item = new ProviderItem(base, providerRowContent(currentAppLocalizations(), base),
                                      recordingCommands(script, log), sheet.page);
        sheet.drain();
        for (int i = 0; i < c.keys.size(); ++i) {
            ExternalProvider next = base;
            next.path = c.keys.at(i).path;
            next.updateAt = c.keys.at(i).updateAt;
            // Set before setProvider(), so that the probe started by the new key finds its answer.
            script->results.insert(QStringLiteral("a"), c.answers.value(i + 1, c.answers.last()));
            // Passes a path and a time that may equal the old ones. The row compares them itself,
            // and the case with the same key expects no second call.
            item->setProvider(next, providerRowContent(currentAppLocalizations(), next));
            sheet.drain();
        }
        EXPECT_EQ(script->calls.size(), c.probes);
        EXPECT_EQ(item->storedProbes(), c.stored);
        EXPECT_EQ(item->probe().kind, c.kind);
        delete item;
    }
}

TEST(ProviderRow, OnlyTheLatestProbeOfARowStillThereIsStored)
{
    SheetScene sheet(QList<ExternalProvider>{});
    auto script = std::make_shared<ProbeScript>();
    auto log = std::make_shared<CommandLog>();
    ExternalProvider p = make(QStringLiteral("a"), QStringLiteral("Proxy"), QStringLiteral("a.yaml"), 1, ago(10));
    script->results.insert(QStringLiteral("a"), {ProviderFile::ruleSet, false});
    auto *item = new ProviderItem(p, providerRowContent(currentAppLocalizations(), p), recordingCommands(script, log),
                                  sheet.page);
    // A second probe starts before the first ends; its answer is the one kept.
    p.updateAt = ago(5);
    item->setProvider(p, providerRowContent(currentAppLocalizations(), p));
    script->results.insert(QStringLiteral("a"), {ProviderFile::text, false});
    sheet.drain();
    EXPECT_EQ(script->calls.size(), 2);
    EXPECT_EQ(item->probe().kind, ProviderFile::text);
    EXPECT_EQ(item->storedProbes(), 1);

    // A row taken away while its probe runs is left alone.
    p.updateAt = ago(1);
    item->setProvider(p, providerRowContent(currentAppLocalizations(), p));
    // Deleted with the third probe still unanswered, as its timer needs a turn of the event loop
    // and that comes only in the drain below. The probe then ends without a row to take the
    // answer, and nothing may touch the deleted one.
    delete item;
    sheet.drain();
    EXPECT_EQ(script->calls.size(), 3);
}

struct MenuCase
{
    const char *name;
    ProviderFile kind;
    bool remote;
    std::optional<QString> path;
    QString vehicle;
    bool subscribed;
    QStringList labels;
    // What a press on the row asks for; empty: nothing.
    QString press;
};

TEST(ProviderRow, OffersTheMenuOfItsFileKindAndPreviewsOnAPressUnlessBinary)
{
    // The labels follow from four things. Text gives Edit, a rule set gives Preview, a binary file
    // neither; Upload is in all the menus here; Sync needs a download or a stored remote;
    // Subscription info needs a subscription. The first case has text, HTTP and a subscription,
    // which makes four entries.
    const QList<MenuCase> cases = {
        {"a text file of a download", ProviderFile::text, false, QStringLiteral("a.yaml"), QStringLiteral("HTTP"), true,
         {"Edit", "Upload", "Sync", "Subscription info"}, "preview a"},
        {"a rule set of a local file", ProviderFile::ruleSet, false, QStringLiteral("a.mrs"), QStringLiteral("File"),
         false, {"Preview", "Upload"}, "preview a"},
        {"a local file behind a stored remote", ProviderFile::text, true, QStringLiteral("a.yaml"),
         QStringLiteral("File"), false, {"Edit", "Upload", "Sync"}, "preview a"},
        {"a binary file (or one outside the core's folder)", ProviderFile::binary, false, QStringLiteral("a.bin"),
         QStringLiteral("File"), false, {"Upload"}, ""},
        {"no path", ProviderFile::binary, false, std::nullopt, QStringLiteral("Inline"), false, {"Upload"}, ""},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.name);
        SheetScene sheet(QList<ExternalProvider>{});
        auto script = std::make_shared<ProbeScript>();
        auto log = std::make_shared<CommandLog>();
        ExternalProvider p = make(QStringLiteral("a"), QStringLiteral("Rule"), c.path, 3, ago(10),
                                  c.subscribed ? std::optional(subscription(86400)) : std::nullopt, c.vehicle);
        script->results.insert(QStringLiteral("a"), {c.kind, c.remote});
        auto *item = new ProviderItem(p, providerRowContent(currentAppLocalizations(), p),
                                      recordingCommands(script, log), sheet.page);
        sheet.drain();
        const std::optional<QList<CommonPopupMenuItem>> items = item->menuItems();
        EXPECT_EQ(labelsOf(items), c.labels);
        // Runs the entries in menu order, so the log must hold the commands in the order of the
        // labels: {"Preview", "Upload"} leads to "preview a", "upload a".
        for (const CommonPopupMenuItem &entry : items.value_or(QList<CommonPopupMenuItem>{}))
            entry.onPressed();
        QStringList expected;
        for (const QString &label : c.labels) {
            static const QHash<QString, QString> commandOf = {{"Edit", "edit"},
                                                              {"Preview", "preview"},
                                                              {"Upload", "upload"},
                                                              {"Sync", "sync"},
                                                              {"Subscription info", "subscription"}};
            expected.append(commandOf.value(label) + QStringLiteral(" a"));
        }
        EXPECT_EQ(log->entries, expected);
        // Emptied so that the press on the row is recorded alone.
        log->entries.clear();
        EXPECT_EQ(item->look()->isPressable(), !c.press.isEmpty());
        // A row that is not pressable is not clicked; for it the log must stay empty. A pressable
        // one asks for the preview, even when its menu offers Edit.
        if (item->look()->isPressable())
            item->look()->row()->card()->click();
        EXPECT_EQ(log->entries, c.press.isEmpty() ? QStringList{} : QStringList{c.press});
        delete item;
    }
}

TEST(ProviderRow, WhileUpdatingShowsItsSpinnerAndTakesNoPressAndHasNoMenu)
{
    SheetScene sheet;
    ProviderItem *premium = sheet.page->itemOf(QStringLiteral("Premium"));
    ProviderItem *old = sheet.page->itemOf(QStringLiteral("Old plan"));
    ASSERT_TRUE(premium && old);
    // Checked before the update starts, so that the missing menu further down can only come from
    // the updating state.
    ASSERT_TRUE(premium->menuItems().has_value());
    sheet.setUpdating(QStringLiteral("Premium"));
    sheet.drain();
    EXPECT_TRUE(premium->isUpdating());
    EXPECT_FALSE(premium->menuItems().has_value());
    EXPECT_FALSE(premium->look()->isPressable());
    EXPECT_NE(dynamic_cast<CommonCircleLoading *>(premium->look()->trailing()->child()), nullptr);
    EXPECT_EQ(premium->look()->trailing()->child()->size(), QSize(24, 24));
    // Without items there is nothing to open, so the menu region returns null instead of an empty
    // popup.
    EXPECT_EQ(premium->menuRegion()->openAtRow(), nullptr);
    // The other row goes on as it was.
    EXPECT_FALSE(old->isUpdating());
    EXPECT_NE(dynamic_cast<LastUpdateTimeText *>(old->look()->trailing()->child()), nullptr);

    // Ends the update with the token from setUpdating(). The row then gets its menu, its press and
    // its time back.
    sheet.stopUpdating(QStringLiteral("Premium"));
    sheet.drain();
    EXPECT_TRUE(premium->menuItems().has_value());
    EXPECT_TRUE(premium->look()->isPressable());
    // The row shows the time again in place of the spinner. Premium was updated at ago(1800), and
    // 1800 seconds before the fixed clock read "30 minutes ago".
    auto *time = dynamic_cast<LastUpdateTimeText *>(premium->look()->trailing()->child());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text(), QStringLiteral("30 minutes ago"));
}

// A provider whose download failed was never loaded: its row says its
// time is unknown rather than showing nothing.
TEST(ProviderRow, ShowsUnknownForAnUpdateAtOrBeforeTheEpoch)
{
    SheetScene sheet;
    auto *time = dynamic_cast<LastUpdateTimeText *>(
        sheet.page->itemOf(QStringLiteral("Local"))->look()->trailing()->child());
    ASSERT_NE(time, nullptr);
    // "Local" carries second 0 of the epoch as its time, a valid date that still counts as no
    // update at all.
    EXPECT_EQ(time->text(), QStringLiteral("Unknown"));
}

// Both sections with rows updating (one per section), a running and an
// expired subscription, rows with and without counts and times.
TEST(ProvidersScreens, TheSheetLightAndDarkNarrowAndWide)
{
    // Two widths and two brightnesses give four pictures, from sheet-400-light to sheet-1000-dark.
    // Each has a scene of its own, so no state carries over.
    for (const int width : {400, 1000}) {
        for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            SheetScene sheet(sheetProviders(), width, brightness);
            sheet.setUpdating(QStringLiteral("Old plan"));
            sheet.setUpdating(QStringLiteral("direct-list"));
            sheet.expect(QStringLiteral("sheet"));
        }
    }
}

TEST(ProvidersScreens, TheRowMenuOfEachFileKind)
{
    // One row for each file kind: Premium is scripted as text, ad-block as a rule set, and Local
    // falls back to binary. The second name goes into the picture's name.
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("Premium"), QStringLiteral("menu-text")},
        {QStringLiteral("ad-block"), QStringLiteral("menu-rule-set")},
        {QStringLiteral("Local"), QStringLiteral("menu-binary")},
    };
    for (const int width : {400, 1000}) {
        for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            for (const auto &[name, golden] : rows) {
                SCOPED_TRACE(golden.toStdString());
                // A new scene for each menu, so an open popup cannot show up in the next picture.
                SheetScene sheet(sheetProviders(), width, brightness);
                ASSERT_NE(sheet.page->itemOf(name)->menuRegion()->openAtRow(), nullptr);
                sheet.expect(golden);
            }
        }
    }
}

TEST(ProvidersScreens, TheSubscriptionDialog)
{
    for (const int width : {400, 1000}) {
        for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            SheetScene sheet(sheetProviders(), width, brightness);
            // Spawned and not awaited, because the picture is taken while the dialog is open.
            cells::spawn(showCommonDialog<bool>(makeSubscriptionInfoDialog(subscription(30 * 86400)), sheet.page),
                         QStringLiteral("subscription dialog"));
            sheet.expect(QStringLiteral("subscription"));
        }
    }
}

} // namespace providerspagetest

namespace providerspagetest {

// Gives a fixed text in place of the core's dump and notes the path it was asked for. The preview
// test looks for both: this text in the editor and one request for its file.
QCoro::Task<QString> recordDump(std::shared_ptr<QStringList> asked, QString path)
{
    asked->append(path);
    co_return QStringLiteral("payload:\n  - +.ads.test\n");
}

// The editor pages over a first page of a navigator.
struct EditorScene
{
    EditorScene()
        : scene(QStringLiteral("providers"), {.overrides = {isMobileViewProvider.overrideWithValue(false)}})
    {
        tenlowtest::ensureInitialised();
        navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(1000, 640));
        // An empty page at the bottom, so that the editor is pushed over something it could be
        // popped back to.
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        // Needs the navigator, so it is made in the body and not as a plain member. As a later
        // member than the scene it is destroyed first, while the navigator is still there.
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        answers.attach(navigator);
    }

    // Pushes the editor and waits until it shows its text.
    void push(EditorPage *editor)
    {
        // Kept before the route takes the page over. The pointer turns null when the page is
        // deleted, so the wait below ends instead of reading a page that is gone, and the tests
        // then stop at their check of `page`.
        page = editor;
        navigator->pushRoute(std::make_unique<ui::PageRoute>(editor));
        EXPECT_TRUE(spinUntil([&] {
            scene.settle();
            return !page || (page->view() && page->view()->hasEditor() && !page->view()->isLoading());
        }));
    }

    // Declared first and so destroyed last: the files and the action stay until the scene with its
    // editor pages is gone.
    providertest::Fixture files;
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    std::unique_ptr<ui::RootNavigatorScope> root;
    // Answers the editor's questions, which open over the navigator.
    testsupport::DialogAnswers answers;
    QPointer<EditorPage> page;
};

TEST(ProviderEditorPages, ThePreviewOfARuleSetIsTheCoresDumpReadOnlyUnderTheName)
{
    EditorScene editor;
    const QString path = editor.files.home + QStringLiteral("/rules/ads.mrs");
    filetest::put(path, QByteArray::fromHex("28b52ffd0000"));
    auto asked = std::make_shared<QStringList>();
    // The test keeps its share in `asked`, so it can read the list after the page has called the
    // dump.
    RuleSetDump dump = [asked](QString p) { return recordDump(asked, std::move(p)); };
    editor.push(makeProviderPreviewPage(&editor.scene.window(), editor.files.home, make(QStringLiteral("ads"), QStringLiteral("Rule"), path, 1, ago(1)),
                                        ProviderFile::ruleSet, dump));
    ASSERT_TRUE(editor.page);
    EXPECT_TRUE(editor.page->isReadOnly());
    EXPECT_EQ(editor.page->title(), QStringLiteral("ads"));
    // One request with the provider's own path. The text on the page is the dump and not the bytes
    // of the file.
    EXPECT_EQ(*asked, QStringList{path});
    EXPECT_EQ(editor.page->content(), QStringLiteral("payload:\n  - +.ads.test\n"));
}

TEST(ProviderEditorPages, LeavingTheEditorAsksOnlyAfterAChangeUnderTheProvidersName)
{
    EditorScene editor;
    const QString path = editor.files.home + QStringLiteral("/proxies/p.yaml");
    filetest::put(path, "proxies: []\n");
    const ExternalProvider p = make(QStringLiteral("p"), QStringLiteral("Proxy"), path, 0, ago(1));
    editor.push(makeProviderEditorPage(&editor.scene.window(), editor.files.action, editor.files.home, p));
    ASSERT_TRUE(editor.page);
    EXPECT_FALSE(editor.page->isReadOnly());
    EXPECT_EQ(editor.page->content(), QStringLiteral("proxies: []\n"));
    // Nothing has been changed, so the page agrees to close at once, and the two checks after it
    // make sure that no question was asked.
    EXPECT_TRUE(awaitTask(editor.page->handlePop()));
    EXPECT_FALSE(editor.answers.open());
    EXPECT_TRUE(editor.answers.asked().isEmpty());

    // Typed straight into the inner editor, past the page, which has to notice the change by
    // itself and turn dirty.
    editor.page->view()->editor()->setText(QStringLiteral("proxies: [a]\n"));
    editor.scene.settle();
    ASSERT_TRUE(editor.page->isDirty());
    // Dismissed: the page stays.
    editor.answers.answers = {std::any()};
    EXPECT_FALSE(awaitTask(editor.page->handlePop()));
    ASSERT_EQ(editor.answers.asked().size(), 1);
    EXPECT_EQ(editor.answers.asked().at(0).text, QStringLiteral("Save the changes?"));
    EXPECT_EQ(editor.answers.asked().at(0).title, QStringLiteral("p"));
    // A dismissed question neither closes the page nor saves: nothing was sent to the core.
    EXPECT_TRUE(editor.files.action->sideLoads.isEmpty());
}

} // namespace providerspagetest

namespace providerspagetest {

// The row's end cross-fades from the time to the spinner in 300 ms: the
// start, the middle and the end.
TEST(ProvidersScreens, TheRowsEndCrossFadesToTheSpinner)
{
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        WallClockScope clock([] { return kNowSeconds * 1000; });
        ScreenScene scene(QStringLiteral("providers"), {.brightness = brightness});
        AppLocalizations::load(Locale(QStringLiteral("en")));
        auto *row = scene.mount(new ProviderRow(&scene.window()), QSize(400, 64));
        const ExternalProvider p = make(QStringLiteral("Premium"), QStringLiteral("Proxy"), QStringLiteral("a.yaml"), 128,
                                        ago(1800), subscription(30 * 86400));
        // The first content is set without the updating flag and settled, so the fade starts from
        // a row at rest that shows its time.
        row->setContent(providerRowContent(currentAppLocalizations(), p), false);
        scene.settle();
        const QString dark = brightness == colour::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        ui::MotionScope motion(false);
        // The same content again with only the updating flag turned on, so the end of the row is
        // the one thing that changes.
        row->setContent(providerRowContent(currentAppLocalizations(), p), true);
        EXPECT_TRUE(row->trailing()->isSwitching());
        // Grabbed as they stand: a settled render would run the fade to its end.
        for (const int at : {0, 150}) {
            // The first picture, row-fade-0, is taken with no time passed. The second moves the
            // clock on by 150 ms, half of the fade.
            if (at > 0)
                scene.clock().advance(std::chrono::milliseconds(150));
            scene.clock().pumpFrame();
            // Delivers the events the frame has posted without running the event loop, so the
            // picture is up to date and the fade stays where it is.
            QCoreApplication::sendPostedEvents();
            QImage frame = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // Makes one image pixel count as one unit, so the comparison does not depend on the
            // scale of the screen.
            frame.setDevicePixelRatio(1);
            const GoldenCheck check =
                checkGolden(frame, scene.filesOf(QStringLiteral("row-fade-%1-%2").arg(at).arg(dark)));
            EXPECT_TRUE(check.passed) << check.message.toStdString();
        }
        // 150 + 200 = 350 ms, past the 300 ms of the fade, so after one more frame the switch must
        // be over and the spinner alone is left.
        scene.clock().advance(std::chrono::milliseconds(200));
        scene.clock().pumpFrame();
        EXPECT_FALSE(row->trailing()->isSwitching());
        EXPECT_NE(dynamic_cast<CommonCircleLoading *>(row->trailing()->child()), nullptr);
    }
}

} // namespace providerspagetest
