// The scripts page over a real store and a real HTTP server: the empty
// state, the editor from the template with its name dialog, imports from files and URLs, the rows' menus during a download,
// a new URL, delete, the profile applied again after a save, and a failed
// write that keeps the editor.

#include "tests/views/config/scripts/scripts_test_support.h"

#include "app/common/system/picker.h"
#include "app/models/profile.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"

#include <Qsci/qsciscintilla.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace scriptsviewtest {

using namespace scriptstest;

namespace {

// Keeps the row's own order, so comparing the result checks the order of the entries as well as
// which ones are there. A row without a menu gives an empty list.
QStringList menuLabels(const ResourceListRow &row)
{
    QStringList out;
    for (const ResourceMenuEntry &entry : row.menu)
        out.append(entry.label);
    return out;
}

// Picks the file set here; none when nothing is set.
class PreparedPicker final : public FilePickerService
{
public:
    // Hands out a copy and leaves the member as it is, so the same file can be picked several
    // times in a row until the test sets another.
    QCoro::Task<std::optional<PickedFile>> pickFile() override { co_return file; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QByteArray, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::nullopt; }

    // Set from the test through the shared pointer it keeps after giving the service to the
    // picker, so one service can serve a whole table of cases.
    std::optional<PickedFile> file;
};

} // namespace

TEST_F(ScriptsPageTest, NoScriptsShowTheEmptyStateAndNoSortToggle)
{
    mount();
    EXPECT_TRUE(page->list()->content().rows.isEmpty());
    EXPECT_EQ(page->list()->emptyState()->content().title, QStringLiteral("No Script yet"));
    EXPECT_EQ(page->list()->emptyState()->content().illustration, NullStatusIllustration::scripts);
    EXPECT_FALSE(resourcelist::offersSort(page->list()->content()));
}

// One editor goes through the whole path: untouched it may close silently, changed it must ask for
// a name, and the save ends only when the dialog has accepted a free one.
TEST_F(ScriptsPageTest, AScriptFromScratchStartsFromTheTemplateAndAsksForAFreeName)
{
    const Script taken = local(QStringLiteral("taken"));
    mount();
    page->add(QStringLiteral("scratch"));
    EditorPage *editor = editorShown();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->view()->content(), QStringLiteral("const main = (config) => {\n  return config;\n}"));
    EXPECT_EQ(editor->title(), QString());
    // The answer says whether the editor may close; the editor itself stays in place, which is why
    // the test can go on typing into it below.
    EXPECT_TRUE(awaitTask(editor->handlePop())) << "unchanged: closes without a question";
    EXPECT_TRUE(questions.asked().isEmpty());

    editor->view()->editor()->setText(QString::fromUtf8(kScript));
    settle();
    editor->handleSave();
    settle();
    auto *name = top<InputDialog>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->title(), QStringLiteral("Save"));
    name->field()->setText(QStringLiteral("taken"));
    name->submit();
    settle();
    // The pointer is compared, not just the presence of a dialog: the lines below type into the
    // same object, so it has to be still open after the refusal.
    ASSERT_EQ(top<InputDialog>(), name) << "a taken name is refused in the dialog";
    EXPECT_EQ(name->field()->errorText(), QStringLiteral("Name already exists"));
    // The blanks are there on purpose: the label stored further down is "mine", so the name is
    // trimmed before it is kept.
    name->field()->setText(QStringLiteral("  mine "));
    name->submit();
    // One route left means that both the name dialog and the editor above the page are gone.
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return routeCount() == 1;
    })) << "closed once stored";
    EXPECT_EQ(storedLabels(), (QStringList{"taken", "mine"}));
    EXPECT_EQ(filetest::contentOf(path(stored().last())), kScript);
    EXPECT_FALSE(stored().last().url.has_value());
    (void)taken;
}

// Two scripts are saved through the editor and the forced setups are counted. Just one of them
// belongs to the current profile, so saving the other must leave the running setup alone.
TEST_F(ScriptsPageTest, SavingTheScriptOfTheCurrentProfileAppliesItAgain)
{
    const Script script = local(QStringLiteral("run"));
    const Script other = local(QStringLiteral("other"));
    const Profile profile = Profile::normal(QStringLiteral("p")).copyWith([&](Profile &p) {
        p.extendType = ExtendType::script;
        p.scriptId = script.id;
    });
    cells().notifier(profilesProvider).put(profile);
    cells().notifier(currentProfileIdProvider).setValue(profile.id);
    // Watched, as the running app's shell watches it.
    const cells::Subscription current = cells().listen(currentProfileProvider, [](const auto &) {});
    // The current profile has to be resolved before any save: without it there would be nothing to
    // match the saved script's id against.
    ASSERT_TRUE(spinUntil([&] { return cells().read(currentProfileProvider).has_value(); }));
    (void)cells().read(setupActionProvider);
    ASSERT_NE(setup, nullptr);
    // Drops the setups forced while the profile was being selected, so the counts in the loop
    // start from zero.
    setup->forces.clear();
    mount();
    // The order matters because the count adds up over the loop: the unrelated script comes first
    // and must leave it at 0, then the profile's script brings it to 1. The other way round, the
    // unrelated one would already find 1.
    for (const Script &s : {other, script}) {
        page->openEditor(s);
        EditorPage *editor = editorShown();
        ASSERT_NE(editor, nullptr);
        editor->view()->editor()->setText(QStringLiteral("const main = (config) => config;"));
        settle();
        editor->handleSave();
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return routeCount() == 1;
        }));
        EXPECT_EQ(setup->forces.size(), s.id == script.id ? 1 : 0) << s.label.toStdString();
    }
}

TEST_F(ScriptsPageTest, AFailedWriteIsToldWithTheLabelAndKeepsTheEditor)
{
    const Script script = aged(local(QStringLiteral("kept")));
    mount();
    // Opened while the scripts folder is still intact, so that it is the write that fails and not
    // the loading of the text.
    page->openEditor(script);
    EditorPage *editor = editorShown();
    ASSERT_NE(editor, nullptr);
    // A file where the scripts folder goes: no write into it can succeed,
    // whoever runs the test.
    QDir(home + QStringLiteral("/scripts")).removeRecursively();
    filetest::put(home + QStringLiteral("/scripts"), "not a folder");
    editor->view()->editor()->setText(QStringLiteral("const main = (c) => c;"));
    settle();
    editor->handleSave();
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return !dialogs->messages().isEmpty();
    }));
    EXPECT_EQ(dialogs->messages().first().title, QStringLiteral("kept"));
    EXPECT_FALSE(dialogs->messages().first().text.isEmpty());
    settle();
    // The same editor is still on top with the unsaved text in it, so the user can try again
    // without losing the change.
    EXPECT_EQ(top<EditorPage>(), editor);
    EXPECT_EQ(editor->view()->content(), QStringLiteral("const main = (c) => c;"));
    EXPECT_EQ(held(script.id), script) << "nothing stored";
}

TEST_F(ScriptsPageTest, FilesImportUnderFreeLabelsAndNonUtf8IsRefused)
{
    QTemporaryDir picked;
    ASSERT_TRUE(picked.isValid());
    const QString main = picked.filePath(QStringLiteral("main.js"));
    filetest::put(main, kScript);
    const QString latin1 = picked.filePath(QStringLiteral("latin1.js"));
    // Not valid UTF-8: the byte E9 opens a three-byte sequence, but a plain "t" follows the first
    // one and a quote the second.
    filetest::put(latin1, "const s = '\xE9t\xE9';\n");
    auto service = std::make_shared<PreparedPicker>();
    picker().setService(service);
    mount();

    // The cases build on one another. Both labels and notices are totals after the case, not what
    // it added: main.js gives "main", the same file again gives "main(1)", and the refused file
    // leaves the two labels and brings the notices to 1.
    const struct
    {
        QString path;
        QStringList labels;
        qsizetype notices;
    } cases[] = {
        {main, {"main"}, 0},
        {main, {"main", "main(1)"}, 0},
        {latin1, {"main", "main(1)"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.labels.join(u',').toStdString());
        service->file = PickedFile{.name = QFileInfo(c.path).fileName(), .path = c.path};
        awaitTask(page->importFromFile());
        // For the refused file this holds at once, since the list must stay as it was; the notice
        // count below is what shows that the import was really tried.
        EXPECT_TRUE(spinUntil([&] { return storedLabels() == c.labels; })) << storedLabels().join(u',').toStdString();
        EXPECT_EQ(dialogs->notices().size(), c.notices);
    }
    EXPECT_EQ(dialogs->notices().first().level, MessageLevel::error);
    EXPECT_EQ(dialogs->notices().first().text, QStringLiteral("The file is not UTF-8 text"));
    // The free label changes the name alone: both copies hold the picked text, and neither has a
    // URL to sync from.
    for (const Script &s : stored()) {
        EXPECT_FALSE(s.url.has_value());
        EXPECT_EQ(filetest::contentOf(path(s)), kScript);
    }
    // Takes the test's service out again, so that later picks do not go to it.
    picker().setService(nullptr);
}

// A trailing slash and the .js ending do not count for the name: "/lib/" gives "lib" and
// "/empty.js" gives "empty". A URL without a path falls back to "Script", and the second such
// import becomes "Script(1)".
TEST_F(ScriptsPageTest, UrlImportsAreNamedByTheirLastSegment)
{
    // A successful answer with no bytes is still a script, stored as an empty file; it must not be
    // taken for a failed download.
    bodies.insert(QStringLiteral("/empty.js"), QByteArray());
    mount();
    const struct
    {
        QString path;
        QString label;
        QByteArray text;
    } cases[] = {
        {QStringLiteral("/lib/"), QStringLiteral("lib"), kScript},
        {QString(), QStringLiteral("Script"), kScript},
        {QString(), QStringLiteral("Script(1)"), kScript},
        {QStringLiteral("/empty.js"), QStringLiteral("empty"), QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const QString url = server.url(c.path);
        // Queued before the import starts, because the import takes its URL from the question it
        // asks.
        questions.answers.append(url);
        awaitTask(page->importFromUrl());
        ASSERT_TRUE(spinUntil([&] { return storedLabels().contains(c.label); }))
            << storedLabels().join(u',').toStdString();
        const Script added = stored().last();
        EXPECT_EQ(added.url, url);
        EXPECT_EQ(filetest::contentOf(path(added)), c.text);
        endRuns();
    }
    ASSERT_EQ(questions.asked().size(), 4);
    EXPECT_EQ(questions.asked().first().title, QStringLiteral("Import from URL"));

    // A failed download adds nothing and is told under the dialog's title.
    questions.answers.append(server.url(QStringLiteral("/missing/x.js")));
    awaitTask(page->importFromUrl());
    ASSERT_TRUE(spinUntil([&] { return !dialogs->messages().isEmpty(); }));
    EXPECT_EQ(dialogs->messages().first().title, QStringLiteral("Import from URL"));
    EXPECT_EQ(stored().size(), 4);
}

TEST_F(ScriptsPageTest, DuringASyncTheRowShowsTheLoaderAndHasNoMenu)
{
    const Script lan = local(QStringLiteral("lan"));
    const Script held = remote(QStringLiteral("remote"), QStringLiteral("/held.js"));
    server.setHandler([](const ReceivedRequest &request) {
        // The reply is held back until the test sends it, so the state of the row during the
        // download can be looked at without racing the server.
        if (request.target == "/held.js")
            return TestReply{.hold = true};
        return TestReply{.body = kScript};
    });
    mount();
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return page->list()->content().rows.size() == 2;
    }));
    // A local script has no URL, so the entries for changing it and for syncing are missing.
    EXPECT_EQ(menuLabels(*rowOf(lan.id)), (QStringList{"Edit", "Delete"}));
    EXPECT_EQ(menuLabels(*rowOf(held.id)), (QStringList{"Edit", "URL", "Sync", "Delete"}));

    // The number of requests so far is also the index of the next one: with none received yet, the
    // sync's request is number 0. It is used below to answer exactly that request.
    const qsizetype before = server.requests().size();
    page->menu(held.id, QStringLiteral("sync"));
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return rowOf(held.id)->updating;
    }));
    EXPECT_TRUE(rowOf(held.id)->menu.isEmpty());
    EXPECT_FALSE(rowOf(lan.id)->updating);
    // The row can show the loader before the request has reached the server, and a request that
    // has not arrived cannot be answered.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() > before; }));
    ASSERT_TRUE(server.answerHeld(before, TestReply{.body = "const main = (c) => c;"}));
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return !rowOf(held.id)->updating;
    }));
    EXPECT_EQ(menuLabels(*rowOf(held.id)), (QStringList{"Edit", "URL", "Sync", "Delete"}));
    EXPECT_EQ(filetest::contentOf(path(held)), QByteArray("const main = (c) => c;"));
}

TEST_F(ScriptsPageTest, ANewUrlIsStoredOnlyWhenItsDownloadSucceeds)
{
    const Script script = aged(remote(QStringLiteral("r"), QStringLiteral("/r.js")));
    mount();
    const qsizetype before = server.requests().size();

    // The same text, also with blanks around it: nothing happens.
    questions.answers = {*script.url, QStringLiteral("  ") + *script.url + QStringLiteral(" ")};
    // Both answers equal the current URL once trimmed, so neither call may start a download; the
    // unchanged request count below proves it.
    awaitTask(ScriptKind::editUrl(*page, script));
    awaitTask(ScriptKind::editUrl(*page, script));
    ASSERT_EQ(questions.asked().size(), 2);
    EXPECT_EQ(questions.asked().first().title, QStringLiteral("URL"));
    EXPECT_EQ(questions.asked().first().fields, QStringList{*script.url}) << "the URL it has";
    EXPECT_EQ(server.requests().size(), before);

    // A URL that answers 404 keeps URL, text and time; an error notice.
    questions.answers.append(server.url(QStringLiteral("/missing/r.js")));
    awaitTask(ScriptKind::editUrl(*page, script));
    ASSERT_EQ(dialogs->notices().size(), 1);
    EXPECT_EQ(dialogs->notices().first().level, MessageLevel::error);
    // The whole record is compared, so any field touched by the failed attempt would show.
    EXPECT_EQ(held(script.id), script);
    EXPECT_EQ(filetest::contentOf(path(script)), kScript);

    // One that answers: stored with its text.
    const QString moved = server.url(QStringLiteral("/moved.js"));
    bodies.insert(QStringLiteral("/moved.js"), "const main = (c) => c;");
    questions.answers.append(moved);
    awaitTask(ScriptKind::editUrl(*page, script));
    ASSERT_TRUE(spinUntil([&] { return held(script.id)->url == moved; }));
    // The path comes from the record as it was before the change: the new text replaces the old in
    // the same file, whatever the URL.
    EXPECT_EQ(filetest::contentOf(path(script)), QByteArray("const main = (c) => c;"));
}

TEST_F(ScriptsPageTest, DeleteAsksByTheKindAndRemovesTheFile)
{
    const Script script = local(QStringLiteral("my label"));
    const Script kept = local(QStringLiteral("kept"));
    mount();
    // Taken while the script is still stored, to look for the file after the record is gone.
    const QString file = path(script);
    ASSERT_TRUE(QFileInfo::exists(file));

    // Used up in order: the first removal is declined, the second confirmed.
    questions.answers = {false, true};
    awaitTask(page->remove(script));
    EXPECT_EQ(stored().size(), 2) << "Cancel deletes nothing";
    awaitTask(page->remove(script));
    ASSERT_EQ(questions.asked().size(), 2);
    // The question names the kind, "Script", and not the label "my label".
    EXPECT_EQ(questions.asked().at(1).text, QStringLiteral("Are you sure you want to delete this Script?"));
    EXPECT_EQ(questions.asked().at(1).title, QStringLiteral("Tip"));
    ASSERT_TRUE(spinUntil([&] { return storedLabels() == QStringList{"kept"}; }));
    // Waited for separately from the record, as the file need not be gone at the moment the list
    // changes.
    EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(file); }));
    EXPECT_TRUE(QFileInfo::exists(path(kept)));
}

} // namespace scriptsviewtest
