// The rule providers page over a real store, the stand-in core and a real
// HTTP server: the layout and its order, the rows' menus and taps, imports
// from URLs, a text the core refuses, the options dialog, delete with its
// question, and the rows' update times. The editor's leave question and
// name dialog are in resource_pages_test.cpp, with the other kinds'.

#include "tests/views/config/providers/rule_providers_test_support.h"

#include "app/common/system/picker.h"
#include "app/database/model_mapping.h"
#include "app/database/profiles_dao.h"
#include "app/database/proxy_groups_dao.h"
#include "app/models/profile.h"
#include "app/editor/editor_view.h"
#include "app/providers/profiles.h"
#include "app/views/config/providers/rule_provider_dialog.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/sort_handle.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/text/text.h"

#include "tests/widgets/lists/reorder_test_support.h"

#include <Qsci/qsciscintilla.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace ruleproviderstest;

namespace {

// Drives the rule providers page through its own calls (tap, menu, importFromUrl, remove) and then
// reads the result on two sides: what the list's content shows, and what the store and the files
// on disk hold. Records are put in with the fixture's helpers, and the server answers the
// downloads. Writes and the rows they bring arrive later than the call that starts them, so checks
// that depend on them poll with spinUntil, settling inside the loop where the page has to catch
// up. Answers for a question are queued before the call that asks it. An import or a sync is
// followed by endRuns where the test goes on using the page, because the busy flag outlasts the
// work.
QStringList menuLabels(const ResourceListRow &row)
{
    QStringList out;
    for (const ResourceMenuEntry &entry : row.menu)
        out.append(entry.label);
    return out;
}

} // namespace

TEST_F(RuleProvidersPageTest, SortToggleFromTwoRowsAndAMoveIsStoredAcrossARestart)
{
    // Mounted before anything is stored, so that the empty state can be read first and the sort
    // offer followed from no row to two.
    mount();
    EXPECT_TRUE(page->list()->content().rows.isEmpty());
    EXPECT_EQ(page->list()->emptyState()->content().title, QStringLiteral("No Rule providers yet"));
    EXPECT_EQ(page->list()->emptyState()->content().illustration, NullStatusIllustration::rules);
    EXPECT_FALSE(resourcelist::offersSort(page->list()->content()));

    const ClashProvider first = local(QStringLiteral("first"), kClassicalText);
    settle();
    // One settle does not promise that the row has arrived, but the expectation holds with none or
    // one: sorting is offered from two rows on.
    EXPECT_FALSE(resourcelist::offersSort(page->list()->content()));
    const ClashProvider second = local(QStringLiteral("second"), kClassicalText);
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return page->list()->content().rows.size() == 2;
    }));
    EXPECT_TRUE(resourcelist::offersSort(page->list()->content()));

    page->list()->scaffold()->toggleSorting();
    settle();
    ASSERT_NE(page->list()->rowItem(0), nullptr);
    EXPECT_TRUE(page->list()->rowItem(0)->isSorting()) << "handles in sort mode";

    // Dragged by its handle below the second row.
    auto *handle = testsupport::descendantOf<SortHandle>(page->list()->rowItem(0));
    ASSERT_NE(handle, nullptr);
    QWidget *window = &scene.window();
    // The drag goes in window coordinates, so the handle's centre is mapped to the window before
    // the press.
    reordertest::RoutedPointer pointer(window);
    const QPoint from = handle->mapTo(window, handle->rect().center());
    const int rowHeight = page->list()->list()->rowWidget(0)->height();
    pointer.press(from);
    // Ten moves, each 16 ms of the scene's clock after the last, cover one and a half rows. For a
    // row 60 high the offsets are 9, 18 and so on up to 90, the same point at which the pointer is
    // released. Multiplying before dividing keeps the last step equal to the release offset for
    // any height.
    for (int step = 1; step <= 10; ++step) {
        scene.clock().advance(std::chrono::milliseconds(16));
        pointer.move(from + QPoint(0, step * rowHeight * 3 / 20));
    }
    pointer.release(from + QPoint(0, rowHeight * 3 / 2));
    EXPECT_TRUE(spinUntil([&] {
        settle();
        return storedLabels() == QStringList{"second", "first"};
    }));
    // Asks the table through a DAO of its own, so the count does not rest on what the page holds:
    // the move must neither lose nor double a record.
    ASSERT_TRUE(spinUntil([&] {
        const ClashProvidersDao dao(db());
        const NonNullSelectable<ClashProvider> query = dao.query();
        const QList<ClashProvider> rows = awaitTask(query.get());
        return rows.size() == 2;
    }));

    // A new container reads the order back from the table.
    root.reset();
    // The scope refers to the navigator, which is a child of host, so it was reset first. Host is
    // then set to null because dropPage calls endRuns while host is set, and that would read the
    // page deleted here.
    delete host;
    host = nullptr;
    settle();
    // The widgets read this container, so it goes only after they are gone. The next one is built
    // with the core override again, since overrides belong to a container.
    dropCells();
    cells({coreHandlerProvider.overrideWithValue(
        &resourcestest::SharedCore::start(QStringLiteral("rule-providers-page")))});
    // Held to the end of the test, so that the provider has a listener while its first load is
    // awaited and the order is read.
    const cells::Subscription kept = cells().listen(clashProvidersProvider, [](const auto &) {});
    (void)awaitTask(cells().future(clashProvidersProvider));
    EXPECT_EQ(storedLabels(), (QStringList{"second", "first"}));
    (void)first;
    (void)second;
}

TEST_F(RuleProvidersPageTest, RowMenusAndTapsByKind)
{
    // One record of each kind the page treats differently: downloaded text, a compiled set and a
    // local text. Only the last may be edited.
    const ClashProvider yaml = remote(QStringLiteral("ads"), QStringLiteral("/ads.yaml"));
    const ClashProvider mrs = compiledRecord(QStringLiteral("compiled"), kClassicalText);
    const ClashProvider text = local(QStringLiteral("lan"), kClassicalText);
    mount();
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return page->list()->content().rows.size() == 3;
    }));
    // Each case gives the record, its menu in order, whether the editor opens read-only, and a
    // fragment its text must contain. For the local provider the fragment is the whole stored
    // text.
    const struct
    {
        ClashProvider provider;
        QStringList menu;
        bool readOnly;
        // A part of the text the tap opens.
        QString shows;
    } cases[] = {
        {yaml, {"Sync", "Options", "Delete"}, true, QStringLiteral("example.com")},
        {mrs, {"Preview", "Options", "Delete"}, true, QStringLiteral("example.org")},
        {text, {"Edit", "Options", "Delete"}, false, QString::fromUtf8(kClassicalText)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provider.label.toStdString());
        // Looked up by id, so the cases do not depend on the order in which the page lists the
        // rows. A missing row gives -1 and stops the test before the index is used.
        const int index = rowIndexOf(c.provider.id);
        ASSERT_GE(index, 0);
        EXPECT_EQ(menuLabels(page->list()->content().rows.at(index)), c.menu);
        page->tap(c.provider.id);
        EditorPage *editor = editorShown();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->isReadOnly(), c.readOnly);
        EXPECT_EQ(editor->title(), c.provider.label);
        EXPECT_TRUE(editor->view()->content().contains(c.shows)) << editor->view()->content().toStdString();
        navigator->pop();
        // Waits until only the page's own route is left. Otherwise editorShown in the next round
        // could find the editor of this one.
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return routeCount() == 1;
        }));
    }
}

TEST_F(RuleProvidersPageTest, SingleUrlImportsTakeFreeLabels)
{
    mount();
    // The label is the last part of the path without its extension, so ads.yaml and ads.list
    // compete for the same name: the first gets ads, then come ads(1) and ads(2). A path without a
    // file name falls back to the page's title, which is numbered in the same way when it is
    // taken.
    const struct
    {
        const char *path;
        const char *label;
    } cases[] = {
        {"/lists/ads.yaml", "ads"},
        {"/other/ads.list", "ads(1)"},
        {"/third/ads.yaml", "ads(2)"},
        {"", "Rule providers"},
        {"/", "Rule providers(1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QString url = server.url(QString::fromLatin1(c.path));
        // Queued before the import starts, since the import asks for the URL and takes this entry
        // as the answer.
        questions.answers.append(QList<UrlEntry>{{.url = url}});
        awaitTask(page->importFromUrl());
        ASSERT_TRUE(spinUntil([&] { return storedLabels().contains(QString::fromLatin1(c.label)); }))
            << storedLabels().join(u',').toStdString();
        // Lets the busy flag run out before the next case starts its import.
        endRuns();
    }
    ASSERT_EQ(questions.asked().size(), 5);
    EXPECT_EQ(questions.asked().last().title, QStringLiteral("Import from URL"));

    // The dialog of the next import: a stored URL is skipped in batch mode,
    // a taken name and a URL that is not remote are refused; then it is
    // dismissed.
    importAnswering([&](NamedUrlDialog &dialog) {
        // This is the URL of the first case above, so the batch has one line, it is skipped, and
        // no entry is left to import.
        dialog.batchField()->setText(server.url(QStringLiteral("/lists/ads.yaml")));
        dialog.toggleBatch();
        ASSERT_TRUE(dialog.parsed().has_value());
        EXPECT_EQ(dialog.parsed()->skipped, 1) << "the stored URL";
        EXPECT_TRUE(dialog.parsed()->entries.isEmpty());
        dialog.toggleBatch();
        // The URL is a new one, so the taken name is the only reason for the refusal.
        dialog.nameField()->setText(QStringLiteral("ads"));
        dialog.urlField()->setText(server.url(QStringLiteral("/new/ads.yaml")));
        dialog.submit();
        ASSERT_EQ(top<NamedUrlDialog>(), &dialog) << "refused";
        EXPECT_EQ(dialog.nameField()->errorText(), QStringLiteral("Name already exists"));
        // The name is now acceptable and the URL is not. The name's error must also clear, which
        // shows that each submit judges both fields afresh.
        dialog.nameField()->setText(QString());
        dialog.urlField()->setText(QStringLiteral("ftp://host/a"));
        dialog.submit();
        ASSERT_EQ(top<NamedUrlDialog>(), &dialog) << "refused";
        EXPECT_EQ(dialog.nameField()->errorText(), QString()) << "an empty name is allowed";
        EXPECT_EQ(dialog.urlField()->errorText(), QStringLiteral("Only remote providers are supported"));
    });
    EXPECT_EQ(stored().size(), 5) << "the dismissed dialog adds nothing";
}

TEST_F(RuleProvidersPageTest, ABatchSkipsStoredUrlsAndNamesTheOneThatFailed)
{
    const ClashProvider kept = remote(QStringLiteral("ads"), QStringLiteral("/ads.yaml"));
    mount();
    const QString failing = server.url(QStringLiteral("/missing/cn.yaml"));
    importAnswering([&](NamedUrlDialog &dialog) {
        // One line for each outcome: a stored URL that is skipped, a new one whose name ads is
        // taken and becomes ads(1), and one whose import fails.
        const QStringList urls{kept.url, server.url(QStringLiteral("/second/ads.yaml")), failing};
        dialog.batchField()->setText(urls.join(u'\n'));
        dialog.toggleBatch();
        ASSERT_TRUE(dialog.canSubmit());
        dialog.submit();
    });
    // The notice is the signal that the batch is over. The labels are read right after it without
    // polling, so the good URL has to be stored before the failure is reported.
    ASSERT_TRUE(spinUntil([&] { return !dialogs->notices().isEmpty(); }));
    EXPECT_EQ(storedLabels(), (QStringList{"ads", "ads(1)"}));
    // A single notice: the skipped URL is passed over silently, and only the failed one is named,
    // with its URL in front of the reason.
    ASSERT_EQ(dialogs->notices().size(), 1);
    EXPECT_TRUE(dialogs->notices().first().text.startsWith(failing + QStringLiteral(": ")))
        << dialogs->notices().first().text.toStdString();
}

TEST_F(RuleProvidersPageTest, ARefusedTextKeepsTheEditorAndStoresNothing)
{
    const ClashProvider lan = local(QStringLiteral("lan"), kClassicalText);
    mount();
    page->openEditor(lan);
    EditorPage *editor = editorShown();
    ASSERT_NE(editor, nullptr);
    // Set straight in the text widget, then settled, so that the editor has taken in the change
    // before the save reads it.
    editor->view()->editor()->setText(QStringLiteral("not a rule at all\n"));
    settle();
    editor->handleSave();
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return !dialogs->messages().isEmpty();
    }));
    const MessageDialog shown = dialogs->messages().first();
    EXPECT_EQ(shown.title, QStringLiteral("lan"));
    EXPECT_EQ(shown.text, currentAppLocalizations().ruleSetInvalidTip());
    // Gives a wrongly started close or write the time to show before the checks that the editor,
    // its text, the file and the record are as they were.
    settle();
    EXPECT_EQ(top<EditorPage>(), editor);
    EXPECT_EQ(editor->view()->content(), QStringLiteral("not a rule at all\n"));
    EXPECT_EQ(filetest::contentOf(path(lan)), kClassicalText);
    EXPECT_EQ(held(lan.id), lan);
}

TEST_F(RuleProvidersPageTest, OptionsRenameAndANewUrlDownloadsAgain)
{
    const ClashProvider ads = remote(QStringLiteral("ads"), QStringLiteral("/ads.yaml"));
    const ClashProvider lan = local(QStringLiteral("lan"), kClassicalText);
    mount();
    // Taken before the edit, because the record's new URL leads to another file and this one is
    // expected to disappear.
    const QString oldFile = path(ads);
    ASSERT_TRUE(QFileInfo::exists(oldFile));

    // Spawned, not awaited: the call stays open as long as its dialog does, and the test has to
    // act on the dialog meanwhile.
    cells::spawn(RuleProviderKind::editOptions(*page, lan), QStringLiteral("options"));
    settle();
    auto *dialog = top<ruleproviders::RuleProviderDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->urlField(), nullptr) << "a local provider has no URL";
    popDialog(dialog);
    settle();

    cells::spawn(RuleProviderKind::editOptions(*page, ads), QStringLiteral("options"));
    settle();
    dialog = top<ruleproviders::RuleProviderDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->urlField(), nullptr);
    // The name of the other provider, so the confirm is refused and the dialog stays on top.
    dialog->nameField()->setText(QStringLiteral("lan"));
    dialog->confirm();
    settle();
    ASSERT_EQ(top<ruleproviders::RuleProviderDialog>(), dialog);
    EXPECT_EQ(dialog->nameField()->errorText(), QStringLiteral("Name already exists"));

    // The provider's own present name is no clash, so the dialog accepts it and only the URL
    // changes.
    dialog->nameField()->setText(QStringLiteral("ads"));
    const QString moved = server.url(QStringLiteral("/moved.yaml"));
    // The leading spaces must be trimmed: the wait below compares the stored URL with the one that
    // has none.
    dialog->urlField()->setText(QStringLiteral("  ") + moved);
    dialog->confirm();
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return held(ads.id) && held(ads.id)->url == moved;
    }));
    EXPECT_TRUE(std::any_of(server.requests().cbegin(), server.requests().cend(),
                            [](const ReceivedRequest &r) { return r.target == "/moved.yaml"; }));
    // Polled on its own, because the file may go later than the record changes.
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(oldFile); })) << "the old URL's file goes";
    EXPECT_EQ(held(ads.id)->label, QStringLiteral("ads"));
}

TEST_F(RuleProvidersPageTest, DeleteNamesTheProfilesUsingItAndLeavesThem)
{
    const ClashProvider ads = local(QStringLiteral("ads"), kClassicalText);
    const ClashProvider lan = local(QStringLiteral("lan"), kClassicalText);
    profileUsing(QStringLiteral("A"), ads);
    profileUsing(QStringLiteral("B"), ads);
    // Counted before the deletions, to compare with the count after them. A deleted provider must
    // not take its profiles along.
    const qint64 users = cells().read(profilesProvider).size();
    mount();
    const QString file = path(ads);

    // One answer for each of the two removals below, used in that order.
    questions.answers = {true, true};
    awaitTask(page->remove(lan));
    ASSERT_EQ(questions.asked().size(), 1);
    EXPECT_EQ(questions.asked().at(0).text, QStringLiteral("Are you sure you want to delete this lan?"));
    EXPECT_EQ(questions.asked().at(0).title, QStringLiteral("Tip"));

    // Profiles A and B use this one, so the question lists them by name, where the unused provider
    // above got the plain question.
    awaitTask(page->remove(ads));
    ASSERT_EQ(questions.asked().size(), 2);
    EXPECT_EQ(questions.asked().at(1).text,
              QStringLiteral("ads is still used by A, B, which will not work properly once it is deleted. Are you "
                             "sure you want to delete it?"));
    ASSERT_TRUE(spinUntil([&] { return stored().isEmpty(); }));
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(file); }));
    EXPECT_EQ(cells().read(profilesProvider).size(), users) << "the profiles stay";
}

TEST_F(RuleProvidersPageTest, TheUpdateTimeFollowsASync)
{
    const ClashProvider ads = remote(QStringLiteral("ads"), QStringLiteral("/ads.yaml"));
    const QString file = path(ads);
    // An old time, so that the sync's new one shows as a change.
    QFile handle(file);
    // QFile sets a file time only on an open file. ReadWrite leaves the content as it is, while
    // WriteOnly alone would truncate it.
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    handle.close();
    mount();
    // The time is optional and may come later than the row itself, so both are waited for before
    // it is dereferenced.
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return page->list()->content().rows.size() == 1 && page->list()->content().rows.at(0).lastUpdate;
    }));
    const QDateTime before = *page->list()->content().rows.at(0).lastUpdate;
    EXPECT_LT(before, QDateTime::currentDateTime().addDays(-2));

    bodies.insert(QStringLiteral("/ads.yaml"), "payload:\n  - example.net\n");
    // The menu is driven by the entry's key, not by its label, which is "Sync".
    page->menu(ads.id, QStringLiteral("sync"));
    endRuns();
    ASSERT_TRUE(spinUntil([&] {
        settle();
        // The file was dated three days back, so a sync now lands about three days after it. A
        // margin of one day tells that apart from any rounding of file times.
        const std::optional<QDateTime> now = page->list()->content().rows.at(0).lastUpdate;
        return now && *now > before.addDays(1);
    }));
}

namespace {

// Picks the file set here; none when nothing is set.
class PreparedPicker final : public FilePickerService
{
public:
    QCoro::Task<std::optional<PickedFile>> pickFile() override { co_return file; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QByteArray, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::nullopt; }

    // Read anew at each pickFile and not cleared by it, so the same file can be picked repeatedly
    // and a test changes it between two imports.
    std::optional<PickedFile> file;
};

} // namespace

TEST_F(RuleProvidersPageTest, AFileBecomesALocalProviderNamedByItsStem)
{
    QTemporaryDir picked;
    ASSERT_TRUE(picked.isValid());
    const QString cidrs = picked.filePath(QStringLiteral("My rules.list"));
    filetest::put(cidrs, "10.0.0.0/8\n192.168.0.0/16\n");
    const QString broken = picked.filePath(QStringLiteral("broken.yaml"));
    filetest::put(broken, "payload: [\n");
    // The test keeps its own pointer to the service, so that it can change the picked file while
    // the picker uses the same object.
    auto service = std::make_shared<PreparedPicker>();
    picker().setService(service);
    mount();

    // Each case gives the labels stored after its import. The same file twice gives "My rules" and
    // then "My rules(1)"; the broken one adds nothing.
    const struct
    {
        QString path;
        QStringList labels;
    } cases[] = {
        {cidrs, {"My rules"}},
        {cidrs, {"My rules", "My rules(1)"}},
        {broken, {"My rules", "My rules(1)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.labels.join(u',').toStdString());
        service->file = PickedFile{.name = QFileInfo(c.path).fileName(), .path = c.path};
        awaitTask(page->importFromFile());
        // For the broken file this is already true before the import, so the refusal itself is
        // shown by the single message checked after the loop.
        EXPECT_TRUE(spinUntil([&] { return storedLabels() == c.labels; })) << storedLabels().join(u',').toStdString();
        endRuns();
    }
    EXPECT_EQ(stored().first().behavior, RuleProviderBehavior::ipcidr) << "the core tells the behaviour";
    EXPECT_FALSE(stored().first().isRemote());
    ASSERT_EQ(dialogs->messages().size(), 1) << "the refused file is reported";
    EXPECT_EQ(dialogs->messages().first().title, QStringLiteral("broken"));
    // Takes the prepared service out again, so that it does not answer picks made after this test.
    picker().setService(nullptr);
}
