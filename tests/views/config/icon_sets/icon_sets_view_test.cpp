// The icon sets page over a real store and a real HTTP server: the empty
// state, imports from a URL (a stored URL downloads again) and from a file
// (malformed UTF-8 read with replacement characters), a refused text, the
// options of remote and local sets, and delete with its question.

#include "tests/views/config/icon_sets/icon_sets_test_support.h"

#include "app/common/system/picker.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"

#include "tests/support/file_test_support.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace iconsetsviewtest {

using namespace iconsetstest;

namespace {

// Picks the file set here; none when nothing is set.
class PreparedPicker final : public FilePickerService
{
public:
    // Completes without suspending and hands over whatever the test has put in file. The other two
    // calls answer nullopt, as if the user had picked nothing.
    QCoro::Task<std::optional<PickedFile>> pickFile() override { co_return file; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QByteArray, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::nullopt; }

    std::optional<PickedFile> file;
};

} // namespace

TEST_F(IconSetsPageTest, NoSetsShowTheEmptyStateAndNoSortToggle)
{
    // Nothing is stored before the page is mounted, so the first thing it shows is the empty
    // state.
    mount();
    EXPECT_TRUE(page->list()->content().rows.isEmpty());
    EXPECT_EQ(page->list()->emptyState()->content().title, QStringLiteral("No Icon sets yet"));
    EXPECT_EQ(page->list()->emptyState()->content().illustration, NullStatusIllustration::icons);
    EXPECT_FALSE(resourcelist::offersSort(page->list()->content()));
}

TEST_F(IconSetsPageTest, UrlImportsReuseAStoredUrlAndMayShareNames)
{
    // Both sets call themselves "Flags" and both paths end in flags.json, so only the full URL
    // tells them apart.
    serve(QStringLiteral("/flags.json"), setJson(QStringLiteral("Flags"), {"a.png", "b.png"}, kIconPaths));
    serve(QStringLiteral("/other/flags.json"), setJson(QStringLiteral("Flags"), {"c.png"}, kIconPaths));
    mount();
    const QString url = icons.url(QStringLiteral("/flags.json"));
    // The store carries over from case to case, and names lists it after each one. The first URL
    // adds "Flags"; the same URL with a label renames that set to "Given"; the other URL adds a
    // second "Flags"; and its label then makes both "Given", so four imports leave two sets.
    const struct
    {
        UrlEntry entry;
        QStringList names;
    } cases[] = {
        {{.url = url}, {"Flags"}},
        {{.label = QStringLiteral("Given"), .url = url}, {"Given"}},
        {{.url = icons.url(QStringLiteral("/other/flags.json"))}, {"Given", "Flags"}},
        {{.label = QStringLiteral("Given"), .url = icons.url(QStringLiteral("/other/flags.json"))}, {"Given", "Given"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names.join(u',').toStdString());
        // The answer must be queued before the import starts, because the import asks its question
        // straight away.
        questions.answers.append(QList<UrlEntry>{c.entry});
        awaitTask(page->importFromUrl());
        // The import may still be running when importFromUrl returns, so the result is polled.
        // EXPECT lets the later cases run after a failure, with the names found in the message.
        EXPECT_TRUE(spinUntil([&] { return storedNames() == c.names; })) << storedNames().join(u',').toStdString();
        endRuns();
    }
    ASSERT_EQ(questions.asked().size(), 4);
    EXPECT_EQ(questions.asked().first().title, QStringLiteral("Import from URL"));
    EXPECT_EQ(questions.asked().first().fields, (QStringList{QString(), QString()})) << "name and URL start empty";
    EXPECT_EQ(stored().first().url, url);
    // The later imports from the other URL brought one icon, and the first set still has its own
    // two.
    EXPECT_EQ(stored().first().icons.size(), 2);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(IconSetsPageTest, TextThatIsNoIconSetIsToldUnderTipAndStoresNothing)
{
    // This is well-formed JSON without the name and icons of a set, so it is refused for its
    // content and not for its syntax.
    serve(QStringLiteral("/plain.json"), "{\"hello\": 1}");
    mount();
    questions.answers.append(QList<UrlEntry>{{.url = icons.url(QStringLiteral("/plain.json"))}});
    awaitTask(page->importFromUrl());
    // The message marks the end of the attempt. Checking the store before it would prove nothing,
    // as the download might still be under way.
    ASSERT_TRUE(spinUntil([&] { return !dialogs->messages().isEmpty(); }));
    EXPECT_EQ(dialogs->messages().first().title, QStringLiteral("Tip"));
    EXPECT_EQ(dialogs->messages().first().text, QStringLiteral("Not a valid icon set"));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(IconSetsPageTest, AFileIsReadWithReplacementCharactersNotRefused)
{
    // The directory and its file are deleted when this object goes out of scope, so it has to
    // outlive the import.
    QTemporaryDir picked;
    ASSERT_TRUE(picked.isValid());
    // The JSON is written as UTF-8, in which the accented letter takes the two bytes C3 A9.
    // Cutting them down to the single byte E9 leaves a sequence that no UTF-8 reader can decode.
    QByteArray json = setJson(QStringLiteral("Caf\xE9"), {"x.png"}, kIconPaths);
    // A Latin-1 byte in the name: not UTF-8.
    json.replace("Caf\xC3\xA9", "Caf\xE9");
    const QString file = picked.filePath(QStringLiteral("latin.json"));
    filetest::put(file, json);
    auto service = std::make_shared<PreparedPicker>();
    service->file = PickedFile{.name = QStringLiteral("latin.json"), .path = file};
    // The picker is shared beyond this test, so the service is taken out again at the end.
    picker().setService(service);
    mount();
    awaitTask(page->importFromFile());
    ASSERT_TRUE(spinUntil([&] { return stored().size() == 1; }));
    // The stray byte becomes one U+FFFD, and the rest of the name and the JSON around it are read
    // as usual.
    EXPECT_EQ(stored().first().name, QStringLiteral("Caf\uFFFD"));
    EXPECT_FALSE(stored().first().isRemote());
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->notices().isEmpty());
    picker().setService(nullptr);
}

TEST_F(IconSetsPageTest, RemoteOptionsRenameAtOnceAndKeepBothWhenANewUrlFails)
{
    const IconSet set = remote(QStringLiteral("/flags.json"), QStringLiteral("Flags"), {"a.png"});
    mount();
    // Taken after the first import, so that its download is not counted against the rename below.
    const int before = icons.requestsOf(QStringLiteral("/flags.json"));

    // The URL is the one already stored, which makes this a rename alone.
    questions.answers.append(QList<UrlEntry>{{.label = QStringLiteral("Renamed"), .url = set.url}});
    awaitTask(IconSetKind::editOptions(*page, set));
    ASSERT_EQ(questions.asked().size(), 1);
    EXPECT_EQ(questions.asked().last().title, QStringLiteral("Options"));
    EXPECT_EQ(questions.asked().last().fields, (QStringList{"Flags", set.url})) << "the name and URL it has";
    ASSERT_TRUE(spinUntil([&] { return held(set.id)->name == QStringLiteral("Renamed"); }));
    EXPECT_EQ(icons.requestsOf(QStringLiteral("/flags.json")), before) << "no download";

    // The options are opened with the set as it is now, because set still has the old name.
    const IconSet renamed = *held(set.id);
    // Nothing is served at this path, so the download fails after both a new name and a new URL
    // were entered.
    questions.answers.append(
        QList<UrlEntry>{{.label = QStringLiteral("Moved"), .url = icons.url(QStringLiteral("/gone.json"))}});
    awaitTask(IconSetKind::editOptions(*page, renamed));
    ASSERT_TRUE(spinUntil([&] { return !dialogs->messages().isEmpty(); }));
    EXPECT_EQ(dialogs->messages().first().title, QStringLiteral("Moved"));
    // The new name is not kept on its own: name and URL are stored only when the download
    // succeeds. The message is still titled with the name that was entered.
    EXPECT_EQ(held(set.id)->name, QStringLiteral("Renamed"));
    EXPECT_EQ(held(set.id)->url, set.url);
    endRuns();

    // The file names its set "Inside", but the name typed in the dialog wins.
    serve(QStringLiteral("/moved.json"), setJson(QStringLiteral("Inside"), {"a.png", "b.png"}, kIconPaths));
    questions.answers.append(
        QList<UrlEntry>{{.label = QStringLiteral("Moved"), .url = icons.url(QStringLiteral("/moved.json"))}});
    // renamed is still up to date, since the failed attempt changed nothing.
    awaitTask(IconSetKind::editOptions(*page, renamed));
    ASSERT_TRUE(spinUntil([&] { return held(set.id)->url == icons.url(QStringLiteral("/moved.json")); }));
    EXPECT_EQ(held(set.id)->name, QStringLiteral("Moved"));
    EXPECT_EQ(held(set.id)->icons.size(), 2);
}

TEST_F(IconSetsPageTest, LocalOptionsRefuseABlankNameAndStoreItTrimmed)
{
    const IconSet set = local(QStringLiteral("Mine"), {"a.png"});
    mount();
    // Awaiting the task here would never return, as it ends only when the dialog is answered
    // further down.
    cells::spawn(IconSetKind::editOptions(*page, set), QStringLiteral("options"));
    settle();
    auto *dialog = top<InputDialog>();
    ASSERT_NE(dialog, nullptr) << "a local set's options ask for its name alone, with no URL dialog";
    EXPECT_EQ(dialog->title(), QStringLiteral("Options"));
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("Mine"));
    dialog->field()->setText(QStringLiteral("   "));
    dialog->submit();
    settle();
    // The same dialog must still be on top: a blank name neither closes it nor opens another, so
    // the user can correct the text in place.
    ASSERT_EQ(top<InputDialog>(), dialog) << "refused";
    EXPECT_EQ(dialog->field()->errorText(), QStringLiteral("Name cannot be empty"));
    dialog->field()->setText(QStringLiteral("  Ours "));
    dialog->submit();
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return held(set.id)->name == QStringLiteral("Ours");
    }));
    // One route is left, so the accepted name has closed the dialog.
    EXPECT_EQ(routeCount(), 1);
}

TEST_F(IconSetsPageTest, DeleteAsksByNameAndSyncDownloadsAgain)
{
    const IconSet kept = remote(QStringLiteral("/flags.json"), QStringLiteral("Flags"), {"a.png"});
    const IconSet gone = local(QStringLiteral("Mine"), {"a.png"});
    mount();
    // The answers are used in order: the first remove is cancelled and the second confirmed.
    questions.answers = {false, true};
    awaitTask(page->remove(gone));
    EXPECT_EQ(stored().size(), 2) << "Cancel deletes nothing";
    awaitTask(page->remove(gone));
    // Index 1 is the question of the second attempt, since the cancelled one was recorded too.
    EXPECT_EQ(questions.asked().at(1).text, QStringLiteral("Are you sure you want to delete this Mine?"));
    EXPECT_EQ(questions.asked().at(1).title, QStringLiteral("Tip"));
    ASSERT_TRUE(spinUntil([&] { return storedNames() == QStringList{"Flags"}; }));

    // Replaces what the server has at the stored URL, so a new download can be told from the old
    // one: three icons in place of one.
    serve(QStringLiteral("/flags.json"), setJson(QStringLiteral("Flags"), {"a.png", "b.png", "c.png"}, kIconPaths));
    page->menu(kept.id, QStringLiteral("sync"));
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return held(kept.id)->icons.size() == 3;
    }));
    // The row must follow the store, not just the set in it, so its chip goes from 1 to 3 as well.
    EXPECT_EQ(rowOf(kept.id)->chip, QStringLiteral("3"));
}

} // namespace iconsetsviewtest
