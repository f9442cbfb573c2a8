/*
 * Drives the resources page in a test scene whose list providers give fixed values and whose
 * actions record the keys they are asked to update, while geodata, rule and script files are
 * really written to disk. A test seeds lists and files, opens the scene, calls the view or answers
 * the dialog on top, settles so that pending work runs, and then reads rows, calls, notices or
 * stored settings. A row reads its file when the page opens and again when its update ends, so
 * files must be in place before that. The golden tests compare the page at two widths.
 */
#include "app/views/resources/resources_view.h"

#include "app/common/files/app_path.h"
#include "app/common/files/rule_provider_files.h"
#include "app/common/files/script_files.h"
#include "app/models/app_state.h"
#include "app/actions/geo_resource_action.h"
#include "app/actions/resources_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/clash_providers.h"
#include "app/providers/icon_sets.h"
#include "app/providers/runtime.h"
#include "app/providers/scripts.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/scaffold/scaffold.h"

#include "platform/ui/motion/motion.h"

#include "tests/support/await_task.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/page_scene.h"
#include "tests/widgets/dialogs/dialog_test_support.h"

#include <QCoroFuture>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QGuiApplication>
#include <QPromise>

#include <gtest/gtest.h>

namespace resourcesviewtest {

using namespace std::chrono_literals;
using dialogtest::press;
using A = ResourceItemAction;
using pagescenetest::PageScene;

// Fixed and years before the files that the tests write, so a script row that took its time from
// the file would be noticed.
const QDateTime kScriptTime = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);

// The three stored lists as given, each held until its promise (when one
// is given) is fulfilled.
template <class Base, class T>
class GivenList final : public Base
{
public:
    // A null `held` lets the build finish at once with `items`.
    GivenList(QList<T> items, std::shared_ptr<QPromise<QList<T>>> held)
        : _items(std::move(items))
        , _held(std::move(held))
    {
    }
    QCoro::Task<QList<T>> build(cells::Ref &) override
    {
        // When a promise is given, its result is the list and `_items` is not used. The coroutine
        // stays suspended until the test finishes the promise.
        if (_held)
            co_return co_await _held->future();
        // Through a const reference: co_return moves from a non-const lvalue.
        const QList<T> &items = _items;
        co_return items;
    }

private:
    QList<T> _items;
    // Shared with the test, which fulfils it after the page is open.
    std::shared_ptr<QPromise<QList<T>>> _held;
};

// The resource actions, recorded; Update all answers `failures`.
class RecordingResources final : public ResourcesAction
{
public:
    // Both lists belong to the caller and must outlive the action. They are read at call time, so
    // a test may change `failures` between two updates.
    RecordingResources(cells::ProviderContainer &container, QStringList &calls, QList<UpdatingMessage> &failures)
        : ResourcesAction(container)
        , _calls(calls)
        , _failures(failures)
    {
    }
    QCoro::Task<QList<UpdatingMessage>> updateAll() override
    {
        _calls.append(QStringLiteral("all"));
        // Through a const reference: co_return moves from a non-const lvalue.
        const QList<UpdatingMessage> &failures = _failures;
        co_return failures;
    }
    QCoro::Task<> updateRuleProvider(ClashProvider provider) override
    {
        // Records the key taken from the model, such as "rule_provider_6". It matches the key of
        // the row only if the page handed over the right model.
        _calls.append(provider.updatingKey());
        co_return;
    }
    QCoro::Task<> updateScript(Script script) override
    {
        _calls.append(script.updatingKey());
        co_return;
    }
    QCoro::Task<> updateIconSet(IconSet set) override
    {
        _calls.append(set.updatingKey());
        co_return;
    }

private:
    QStringList &_calls;
    QList<UpdatingMessage> &_failures;
};

// Appends to the same list of calls as the other recorder, so the order across both actions is
// kept.
class RecordingGeo final : public GeoResourceAction
{
public:
    RecordingGeo(cells::ProviderContainer &container, QStringList &calls)
        : GeoResourceAction(container)
        , _calls(calls)
    {
    }
    QCoro::Task<> updateGeoResource(GeoResource resource, UpdateGeoResourceOptions) override
    {
        _calls.append(updatingKey(resource));
        // Thrown after the call is recorded and inside a coroutine, so the task carries the
        // exception to whoever awaits it.
        if (refuse)
            throw std::runtime_error("download refused");
        co_return;
    }
    // Set by a test once the action exists; it then holds for each later update.
    bool refuse = false;

private:
    QStringList &_calls;
};

QString home()
{
    return awaitTask(appPath().homeDirPath());
}

// Writes `bytes` bytes at `path`, folders made.
void writeFile(const QString &path, qint64 bytes)
{
    // The folders may not exist yet, and opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_TRUE leaves this helper only; the calling test goes on, already marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The content has no meaning: the rows show just size and time.
    file.write(QByteArray(bytes, 'x'));
}

// An aggregate, so a test names the lists it needs and the others stay empty. Designated
// initializers must follow the order of declaration here.
struct Lists
{
    QList<IconSet> iconSets;
    QList<ClashProvider> providers;
    QList<Script> scripts;
};

// Opens the page with the replaced providers and keeps what the recording actions saw. It also
// owns the files listed in `written`.
struct ResourcesScene : PageScene
{
    // Only the icon sets can be held back; the rule providers and scripts arrive without waiting
    // for a promise.
    explicit ResourcesScene(Lists lists, QSize size = {1000, 1100},
                            std::shared_ptr<QPromise<QList<IconSet>>> heldIconSets = nullptr)
        : PageScene(QStringLiteral("resources"), size, [](QWidget *parent) { return makeScreen<ResourcesView>(parent); },
                    overrides(std::move(lists), std::move(heldIconSets)))
    {
    }
    // The tests share one home directory, so a file left behind would show up in the geodata rows
    // of a later test.
    ~ResourcesScene()
    {
        for (const QString &path : written)
            QFile::remove(path);
    }

    QList<cells::Override> overrides(Lists lists, std::shared_ptr<QPromise<QList<IconSet>>> heldIconSets)
    {
        // The list lambdas capture their values by copy, so a provider that is built again starts
        // from the same lists.
        return {
            iconSetsProvider.overrideWith([lists, heldIconSets] {
                return std::make_shared<GivenList<IconSets, IconSet>>(lists.iconSets, heldIconSets);
            }),
            clashProvidersProvider.overrideWith([lists] {
                return std::make_shared<GivenList<ClashProviders, ClashProvider>>(lists.providers, nullptr);
            }),
            scriptsProvider.overrideWith(
                [lists] { return std::make_shared<GivenList<Scripts, Script>>(lists.scripts, nullptr); }),
            resourcesActionProvider.overrideWith([this](cells::Ref &ref) -> std::shared_ptr<ResourcesAction> {
                return std::make_shared<RecordingResources>(ref.container(), calls, failures);
            }),
            geoResourceActionProvider.overrideWith([this](cells::Ref &ref) -> std::shared_ptr<GeoResourceAction> {
                auto action = std::make_shared<RecordingGeo>(ref.container(), calls);
                // A plain pointer that owns nothing; the provider holds the action. It stays null
                // until the page first asks for the geodata action, so tests check it before use.
                geo = action.get();
                return action;
            }),
        };
    }

    [[nodiscard]] ResourcesView *view() const { return dynamic_cast<ResourcesView *>(page.data()); }
    // Null when the page has no row for `key`, which is how tests see that a resource is not
    // listed.
    [[nodiscard]] ResourceItem *item(const QString &key) const { return view()->item(key); }
    // Gives a copy of the settings as they are now; read it again after a change.
    [[nodiscard]] PatchClashConfig patch() { return container().read(patchClashConfigProvider); }

    void writeGeo(const QString &name, qint64 bytes)
    {
        const QString path = QDir(home()).filePath(name);
        // Noted before the write, so that even a half-written file is removed at the end.
        written.append(path);
        writeFile(path, bytes);
    }
    void writeProvider(const ClashProvider &provider, qint64 bytes)
    {
        const QString path = awaitTask(ClashProviderExt::path(provider));
        written.append(path);
        writeFile(path, bytes);
    }
    void writeScript(const Script &script, qint64 bytes)
    {
        const QString path = awaitTask(ScriptExt::path(script));
        written.append(path);
        writeFile(path, bytes);
    }

    // Marks `key` as updating; gives the token that ends it.
    qint64 startUpdate(const QString &key)
    {
        // The token belongs to this start and has to be passed to stopUpdate() with the same key.
        const qint64 token = container().notifier(updatingKeysProvider).start(key);
        settle();
        return token;
    }
    void stopUpdate(const QString &key, qint64 token)
    {
        container().notifier(updatingKeysProvider).stop(key, token);
        settle();
    }

    // Types `text` into the dialog on top and presses Submit (or the first
    // button, Reset or Cancel); the dialog when it stays open.
    QPointer<InputDialog> answer(const std::optional<QString> &text, bool first = false)
    {
        // Lets a dialog that was just asked for come up before it is looked for.
        settle();
        QPointer<InputDialog> dialog = top<InputDialog>();
        // Null here means that no dialog was open, which a caller cannot tell from one that
        // closed. Tests for which this matters look for the dialog first.
        if (!dialog)
            return nullptr;
        // No value leaves the field as it is, while an empty QString clears it.
        if (text)
            dialog->field()->setText(*text);
        press(first ? dialog->firstButton() : dialog->submitButton());
        settle();
        // Safe for a dialog that is already deleted: the QPointer is then null, and null is what
        // comes back whichever branch is taken.
        return top<InputDialog>() == dialog.data() ? dialog : nullptr;
    }

    QStringList calls;
    // What the next Update all answers; assigning it is enough, since the action holds a
    // reference.
    QList<UpdatingMessage> failures;
    RecordingGeo *geo = nullptr;
    QStringList written;
};

IconSet iconSet(qint64 id, const QString &url, int icons = 3)
{
    IconSet set{.id = id, .name = QStringLiteral("icons %1").arg(id), .url = url, .lastUpdateTime = kScriptTime};
    for (int i = 0; i < icons; ++i)
        set.icons.append(IconSetIcon{.name = QString::number(i), .url = QStringLiteral("https://i/%1").arg(i)});
    return set;
}

ClashProvider provider(qint64 id, const QString &url)
{
    return ClashProvider{.id = id, .label = QStringLiteral("rules %1").arg(id), .url = url};
}

Script script(qint64 id, std::optional<QString> url)
{
    return Script{.id = id, .label = QStringLiteral("script %1").arg(id), .lastUpdateTime = kScriptTime, .url = url};
}

TEST(ResourcesView, TheFirstLoadShowsTheGeodataFilesInOrderWithTheirSizes)
{
    // Icon set 1 and rule provider 3 have no address and so must get no row; icon set 2 is the
    // only one of the lists that does.
    Lists lists{.iconSets = {iconSet(1, QString()), iconSet(2, QStringLiteral("https://example.com/icons.json"))},
                .providers = {provider(3, QString())}};
    // The files are there before the page opens.
    QStringList written;
    // 3 << 20 is 3 * 1024 * 1024 bytes, shown as "3MB". GEOIP.dat is left out on purpose for the
    // row without a file.
    const std::pair<const char *, qint64> files[] = {{"GEOIP.metadb", 1536}, {"ASN.mmdb", 10}, {"GEOSITE.dat", 3 << 20}};
    for (const auto &[name, bytes] : files) {
        written.append(QDir(home()).filePath(QLatin1String(name)));
        writeFile(written.last(), bytes);
    }
    // An earlier run may have left this file, which would give the row a size and a time.
    QFile::remove(QDir(home()).filePath(QStringLiteral("GEOIP.dat")));
    ResourcesScene scene(lists);
    // Hands the paths to the scene, whose destructor deletes the files.
    scene.written = written;
    ResourcesView *view = scene.view();
    ASSERT_TRUE(view->isLoaded());
    EXPECT_EQ(view->switcher()->slot(), NullStatusSwitcher::Slot::content);

    QStringList titles;
    QStringList sizes;
    for (const GeoResource resource : resources::geoResources()) {
        const ResourceItemContent &row = scene.item(updatingKey(resource))->content();
        titles.append(row.title);
        // A dash stands for a row without a size text, so that the list keeps one entry per row.
        sizes.append(row.sizeText.value_or(QStringLiteral("-")));
    }
    EXPECT_EQ(titles, (QStringList{"MMDB", "ASN", "GEOIP", "GEOSITE"}));
    EXPECT_EQ(sizes, (QStringList{"1.5KB", "10B", "-", "3MB"}));
    ResourceItem *geoip = scene.item(QStringLiteral("geo_resource_GEOIP"));
    EXPECT_EQ(geoip->subtitleText(), QStringLiteral("Unknown"));
    // Neither chip nor loader: the read is over and found no file.
    EXPECT_EQ(geoip->trailing(), ResourceItem::Trailing::nothing);
    EXPECT_EQ(scene.item(QStringLiteral("geo_resource_MMDB"))->trailing(), ResourceItem::Trailing::chip);

    // Local resources are not listed, and sections without rows have no title.
    EXPECT_EQ(view->sectionTitles(), (QStringList{"Geo", "Icon sets"}));
    EXPECT_EQ(scene.item(QStringLiteral("icon_set_1")), nullptr);
    EXPECT_NE(scene.item(QStringLiteral("icon_set_2")), nullptr);
    EXPECT_EQ(scene.item(QStringLiteral("rule_provider_3")), nullptr);
}

TEST(ResourcesView, UntilTheListsArriveThePageShowsItsEmptyState)
{
    auto held = std::make_shared<QPromise<QList<IconSet>>>();
    // Marks the future as started; the build that awaits it goes on only after finish().
    held->start();
    ResourcesScene scene({}, {1000, 900}, held);
    // The other two lists are not held, so the icon sets alone keep the page from counting as
    // loaded.
    EXPECT_FALSE(scene.view()->isLoaded());
    EXPECT_EQ(scene.view()->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    held->addResult(QList<IconSet>{iconSet(4, QStringLiteral("https://example.com/4.json"))});
    held->finish();
    // The waiting build resumes through the event loop, and the page follows after that, so the
    // test settles again and again until the page is loaded.
    ASSERT_TRUE(spinUntil([&] {
        scene.settle();
        return scene.view()->isLoaded();
    }));
    EXPECT_EQ(scene.view()->switcher()->slot(), NullStatusSwitcher::Slot::content);
    EXPECT_NE(scene.item(QStringLiteral("icon_set_4")), nullptr);
}

// While an update runs its row shows the loader and offers no Sync, and
// the Update action is busy; when it ends the row reads its file again, so
// a file that the update brought shows without reopening the page.
TEST(ResourcesView, AnUpdateBusiesTheRowAndItsEndReadsTheFileAgain)
{
    QFile::remove(QDir(home()).filePath(QStringLiteral("GEOIP.dat")));
    ResourcesScene scene({.scripts = {script(5, QStringLiteral("https://example.com/s.js"))}});
    const QString key = QStringLiteral("geo_resource_GEOIP");
    // The same pointer is used before, during and after the update, so the row has to be changed
    // in place and not replaced.
    ResourceItem *row = scene.item(key);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(scene.view()->isUpdatingAny());
    EXPECT_EQ(row->content().menu, (QList<A>{A::sync, A::edit, A::copyLink}));

    const qint64 token = scene.startUpdate(key);
    EXPECT_TRUE(scene.view()->isUpdatingAny());
    EXPECT_EQ(row->trailing(), ResourceItem::Trailing::loader);
    EXPECT_EQ(row->content().menu, (QList<A>{A::edit, A::copyLink}));
    // Another page's key is none of this page's.
    const qint64 other = scene.startUpdate(QStringLiteral("profile_9"));
    // Written before the update is stopped, because the stop is what makes the row read its file.
    // 2048 bytes then show as "2KB".
    scene.writeGeo(QStringLiteral("GEOIP.dat"), 2048);
    scene.stopUpdate(key, token);
    EXPECT_FALSE(scene.view()->isUpdatingAny());
    EXPECT_EQ(row->content().sizeText, QStringLiteral("2KB"));
    EXPECT_EQ(row->trailing(), ResourceItem::Trailing::chip);
    EXPECT_NE(row->subtitleText(), QStringLiteral("Unknown"));
    scene.stopUpdate(QStringLiteral("profile_9"), other);

    // A script row keeps the script's own time whatever its file says.
    EXPECT_EQ(scene.item(QStringLiteral("script_5"))->content().time, kScriptTime);
}

TEST(ResourcesView, SyncRunsTheRowsUpdateAndAFailureShowsUnderItsTitle)
{
    // Declared before the scene, so it is in place when the page opens and goes away after it.
    DialogsRecorder dialogs;
    const ClashProvider rules = provider(6, QStringLiteral("https://example.com/rules.yaml"));
    ResourcesScene scene({.iconSets = {iconSet(7, QStringLiteral("https://example.com/i.json"))},
                          .providers = {rules},
                          .scripts = {script(8, QStringLiteral("https://example.com/s.js"))}});
    // One key of each kind, so that each of the four update methods is reached through the same
    // entry point.
    for (const char *key : {"geo_resource_ASN", "icon_set_7", "rule_provider_6", "script_8"})
        scene.view()->runItem(QLatin1String(key), A::sync);
    scene.settle();
    EXPECT_EQ(scene.calls, (QStringList{"geo_resource_ASN", "icon_set_7", "rule_provider_6", "script_8"}));
    EXPECT_TRUE(dialogs.recorded().messages().isEmpty());

    ASSERT_NE(scene.geo, nullptr);
    // Set only now, since the ASN update above has to succeed. That update is also what created
    // the action.
    scene.geo->refuse = true;
    scene.view()->runItem(QStringLiteral("geo_resource_GEOSITE"), A::sync);
    scene.settle();
    // The exception of the update ends up as exactly one message, titled like the row and not by
    // its key.
    ASSERT_EQ(dialogs.recorded().messages().size(), 1);
    EXPECT_EQ(dialogs.recorded().messages().first().title, QStringLiteral("GEOSITE"));
}

TEST(ResourcesView, CopyLinkPutsTheAddressOnTheClipboard)
{
    DialogsRecorder dialogs;
    ResourcesScene scene({.providers = {provider(6, QStringLiteral("https://example.com/rules.yaml"))}});
    scene.view()->runItem(QStringLiteral("rule_provider_6"), A::copyLink);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/rules.yaml"));
    scene.view()->runItem(QStringLiteral("geo_resource_GEOIP"), A::copyLink);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), defaultGeoXUrl().value(GeoResource::GEOIP));
    // The parentheses matter: they pick the constructor that takes a count and a value, giving two
    // equal notices, one for each copy.
    EXPECT_EQ(dialogs.notices(), (QList<RecordingDialogs::Notice>(2, {"Copied successfully", MessageLevel::success})));
}

TEST(ResourcesView, UpdateAllReportsItsFailures)
{
    DialogsRecorder dialogs;
    ResourcesScene scene({});
    struct Case
    {
        QList<UpdatingMessage> failures;
        QList<RecordingDialogs::Notice> notices;
    };
    // No failure gives no notice, a single one is spelled out as label and message, and several
    // are summed up in a count with a View button.
    const Case cases[] = {
        {{}, {}},
        {{{.label = "GEOIP", .message = "404 Not Found"}}, {{"GEOIP: 404 Not Found", MessageLevel::error}}},
        {{{.label = "GEOIP", .message = "404"}, {.label = "rules", .message = "timeout"}},
         {{"2 items failed", MessageLevel::error, QStringLiteral("View")}}},
    };
    for (const Case &c : cases) {
        scene.failures = c.failures;
        // Notices pile up over the cases, so only those after this position belong to the current
        // one.
        const qsizetype before = dialogs.notices().size();
        scene.view()->updateAll();
        scene.settle();
        EXPECT_EQ(dialogs.notices().mid(before), c.notices);
    }
    // One call for each case, with or without failures.
    EXPECT_EQ(scene.calls, (QStringList{"all", "all", "all"}));
}

TEST(ResourcesView, AGeodataRowEditsItsAddressOnlyWhileOneIsSet)
{
    DialogsRecorder dialogs;
    ResourcesScene scene({});
    const QString key = QStringLiteral("geo_resource_GEOIP");
    const QString current = defaultGeoXUrl().value(GeoResource::GEOIP);

    struct Case
    {
        const char *name;
        std::optional<QString> typed;
        bool reset;
        // What the dialog shows while it stays open; none: it closed.
        std::optional<QString> error;
        // The address in the settings after the case, whether the dialog closed or not.
        QString stored;
    };
    // The cases share one scene and their order counts: the ftp address stored by the fourth is
    // what the reset in the fifth has to undo. Without it the reset would have nothing to change.
    const Case cases[] = {
        {"the current address stores nothing", current, false, std::nullopt, current},
        {"a text that is no URL is refused", QStringLiteral("host/x"), false, QStringLiteral("must be a URL"), current},
        {"an empty text is refused", QString(), false, QStringLiteral("cannot be empty"), current},
        {"an ftp address is taken", QStringLiteral("ftp://host/x"), false, std::nullopt, QStringLiteral("ftp://host/x")},
        {"reset returns the default", std::nullopt, true, std::nullopt, current},
    };
    for (const Case &c : cases) {
        scene.view()->runItem(key, A::edit);
        scene.settle();
        InputDialog *dialog = scene.top<InputDialog>();
        // answer() also gives null when nothing was open, so without this check a dialog that
        // never came up would pass as closed.
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dialog->title(), QStringLiteral("GEOIP.dat"));
        const QPointer<InputDialog> open = scene.answer(c.typed, c.reset);
        if (c.error) {
            ASSERT_TRUE(open) << c.name;
            EXPECT_EQ(open->field()->errorText(), *c.error) << c.name;
            // A refused text leaves the dialog open; the first button closes it, so that the next
            // case starts with a new one.
            scene.answer(std::nullopt, true);
        } else {
            EXPECT_FALSE(open) << c.name;
        }
        // Checked after the close too, so a refused text must not have been stored by either step.
        EXPECT_EQ(scene.patch().geoXUrl.value(GeoResource::GEOIP), c.stored) << c.name;
    }
    EXPECT_EQ(scene.top<CommonDialog>(), nullptr) << "no address was refused";

    // Without an address the row has no Edit and its tap does nothing.
    scene.container().notifier(patchClashConfigProvider).update([](const PatchClashConfig &patch) {
        // Takes the entry out of the map instead of setting an empty address, on a copy that then
        // becomes the new setting.
        return patch.copyWith([](PatchClashConfig &p) { p.geoXUrl.remove(GeoResource::GEOIP); });
    });
    scene.settle();
    EXPECT_EQ(scene.item(key)->content().menu, (QList<A>{A::sync}));
    // Runs Edit directly although the menu no longer offers it: the page itself has to ignore it.
    scene.view()->runItem(key, A::edit);
    scene.settle();
    EXPECT_EQ(scene.top<InputDialog>(), nullptr);
}

TEST(ResourcesView, TheIntervalDialogStoresOnlyWholeHoursThatFit)
{
    ResourcesScene scene({});
    // Reads the setting anew at each call, so it is not a value kept from before the dialog.
    const auto interval = [&] { return scene.patch().geoUpdateInterval; };
    struct Case
    {
        const char *typed;
        std::optional<QString> error;
        qint64 stored;
    };
    // 24 is the value the scene starts with, and a refused text must leave it there. The accepted
    // 48 comes last because it changes what later cases would find.
    const Case cases[] = {
        {"", QStringLiteral("Auto-update interval cannot be empty"), 24},
        {"abc", QStringLiteral("Auto-update interval must be a number"), 24},
        {"0", QStringLiteral("The auto-update interval must be greater than 0"), 24},
        {"-3", QStringLiteral("The auto-update interval must be greater than 0"), 24},
        {"2147483648", QStringLiteral("Auto-update interval must be a number"), 24},
        {"48", std::nullopt, 48},
    };
    for (const Case &c : cases) {
        scene.view()->editInterval();
        const QPointer<InputDialog> open = scene.answer(QString::fromLatin1(c.typed));
        if (c.error) {
            ASSERT_TRUE(open) << c.typed;
            EXPECT_EQ(open->field()->errorText(), *c.error) << c.typed;
            scene.answer(std::nullopt, true);
        } else {
            EXPECT_FALSE(open) << c.typed;
        }
        EXPECT_EQ(interval(), c.stored) << c.typed;
    }
    // Cancel stores nothing, even over a valid text.
    scene.view()->editInterval();
    // The dialog has to be up before its field is reached, as this step does not go through
    // answer() first.
    scene.settle();
    scene.top<InputDialog>()->field()->setText(QStringLiteral("12"));
    // With no text given, answer() leaves the typed 12 in the field and presses only the first
    // button; the 48 of the last case must remain.
    scene.answer(std::nullopt, true);
    EXPECT_EQ(interval(), 48);
}

TEST(ResourcesView, TheAutoUpdateEntriesStoreAndTickTheChoice)
{
    ResourcesScene scene({});
    // True comes first, so that false has to undo a stored true and cannot pass merely because
    // nothing was stored.
    for (const bool on : {true, false}) {
        scene.view()->setAutoUpdate(on);
        scene.settle();
        EXPECT_EQ(scene.patch().geoAutoUpdate, on);
    }
}

// A change of the lists while the page's route moves waits for it to stop;
// only the latest one lands, once.
TEST(ResourcesView, AListChangeWhileTheRouteMovesLandsOnceWhenItSettles)
{
    ResourcesScene scene({.providers = {provider(1, QStringLiteral("https://example.com/1.yaml"))}});
    ASSERT_TRUE(scene.view()->isLoaded());
    ui::MotionScope motion(false);
    // A route above the page comes in; settling would run it to its end,
    // so only the clock moves while it runs.
    scene.navigator->pushRoute(std::make_unique<TestRoute>(new QWidget, 2000ms));
    // 100 of the route's 2000 ms have passed, so it is still moving while the lists change below.
    scene.scene.clock().advance(100ms);
    runPosted();
    auto &providers = scene.container().notifier(clashProvidersProvider);
    // The first of two changes. Provider 2 is in this one alone, so its row would give away that
    // an outdated list had landed.
    providers.setValue({provider(1, QStringLiteral("https://example.com/1.yaml")),
                        provider(2, QStringLiteral("https://example.com/2.yaml"))});
    runPosted();
    providers.setValue({provider(3, QStringLiteral("https://example.com/3.yaml"))});
    runPosted();
    EXPECT_NE(scene.item(QStringLiteral("rule_provider_1")), nullptr) << "held while the route moves";
    EXPECT_EQ(scene.item(QStringLiteral("rule_provider_3")), nullptr);

    // Together with the first 100 ms this goes past the 2000 ms of the route, which lets the held
    // change through.
    scene.scene.clock().advance(2000ms);
    scene.settle();
    EXPECT_EQ(scene.item(QStringLiteral("rule_provider_1")), nullptr);
    EXPECT_EQ(scene.item(QStringLiteral("rule_provider_2")), nullptr);
    EXPECT_NE(scene.item(QStringLiteral("rule_provider_3")), nullptr);
}


// The files of the golden scenes, dated two days back so that the time
// texts read alike on any day.
void writeDated(const QString &path, qint64 bytes)
{
    // The file is written and closed first, because writing would set a new modification time over
    // the one given below.
    writeFile(path, bytes);
    QFile file(path);
    // setFileTime() needs an open file, and ReadWrite without Truncate keeps the bytes just
    // written.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
}

// The page for the golden tests: it writes the files, opens the scene on them and then marks the
// rule provider as updating. This order gives rows with a size, one without a file and one with a
// running update.
struct GoldenResources
{
    explicit GoldenResources(int width)
    {
        // Counted from now like the file dates, because the rows show how long ago something was
        // updated.
        const QDateTime twoDays = QDateTime::currentDateTime().addDays(-2);
        IconSet icons = iconSet(2, QStringLiteral("https://example.com/icons.json"), 1200);
        icons.lastUpdateTime = twoDays;
        Script s = script(4, QStringLiteral("https://example.com/override.js"));
        s.label = QStringLiteral("Override script");
        s.lastUpdateTime = twoDays;
        ClashProvider rules = provider(3, QStringLiteral("https://example.com/reject.yaml"));
        rules.label = QStringLiteral("Reject list");
        icons.name = QStringLiteral("Flags");
        // Sizes in whole megabytes: 8 << 20 is 8 * 1024 * 1024 bytes.
        const std::pair<const char *, qint64> files[] = {{"GEOIP.metadb", 8 << 20}, {"ASN.mmdb", 5 << 20},
                                                        {"GEOSITE.dat", 3 << 20}};
        for (const auto &[name, bytes] : files) {
            written.append(QDir(home()).filePath(QLatin1String(name)));
            writeDated(written.last(), bytes);
        }
        // Gives the page its row with an unknown time.
        QFile::remove(QDir(home()).filePath(QStringLiteral("GEOIP.dat")));
        // The rule file and the script file lie where their models say, so the paths depend on the
        // ids set above.
        written.append(awaitTask(ClashProviderExt::path(rules)));
        writeDated(written.last(), 1536);
        written.append(awaitTask(ScriptExt::path(s)));
        writeDated(written.last(), 700);
        scene = std::make_unique<ResourcesScene>(Lists{.iconSets = {icons}, .providers = {rules}, .scripts = {s}},
                                                 QSize(width, 1000));
        // From here on the scene deletes the files, so this struct needs no cleanup of its own for
        // them.
        scene->written = written;
        token = scene->startUpdate(rules.updatingKey());
    }
    // Runs before the members are destroyed, so the scene is still there to end the update. The
    // key must match the id 3 of the rule provider.
    ~GoldenResources() { scene->stopUpdate(QStringLiteral("rule_provider_3"), token); }

    QStringList written;
    std::unique_ptr<ResourcesScene> scene;
    qint64 token = 0;
};

TEST(ResourcesGolden, TheFourSectionsWithAnUpdatingAndAnUnknownRow)
{
    for (const int width : {400, 1000}) {
        GoldenResources g(width);
        g.scene->expectBoth(QStringLiteral("page-%1").arg(width));
    }
}

TEST(ResourcesGolden, TheRowMenu)
{
    for (const int width : {400, 1000}) {
        GoldenResources g(width);
        ResourceItem *row = g.scene->item(QStringLiteral("geo_resource_ASN"));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->menuRegion()->openAtRow(), nullptr);
        // Lets the menu finish opening, so that the picture does not catch it halfway.
        g.scene->settle();
        g.scene->expectBoth(QStringLiteral("row-menu-%1").arg(width));
    }
}

TEST(ResourcesGolden, TheIntervalDialogWithAnError)
{
    for (const int width : {400, 1000}) {
        GoldenResources g(width);
        g.scene->view()->editInterval();
        // Zero is refused, so the dialog stays open with its error text and answer() returns it;
        // null would mean that it had closed.
        ASSERT_TRUE(g.scene->answer(QStringLiteral("0")));
        g.scene->expectBoth(QStringLiteral("interval-error-%1").arg(width));
    }
}

TEST(ResourcesGolden, TheEmptyStateBeforeTheFirstLoad)
{
    for (const int width : {400, 1000}) {
        auto held = std::make_shared<QPromise<QList<IconSet>>>();
        held->start();
        ResourcesScene scene({}, {width, 1000}, held);
        scene.expectBoth(QStringLiteral("empty-%1").arg(width));
        // The picture is already taken. Finishing the promise gives the waiting build a result,
        // whereas a QPromise destroyed unfinished cancels its future.
        held->addResult(QList<IconSet>{});
        held->finish();
    }
}

} // namespace resourcesviewtest
