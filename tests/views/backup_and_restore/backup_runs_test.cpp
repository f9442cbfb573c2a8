// Backups from the page over a real database file in the test's home: to
// rclone on 127.0.0.1, to the test HTTP server that refuses the upload, and
// to the save dialog that the user cancels.

#include "app/views/backup_and_restore/backup_and_restore_view.h"

#include "app/common/files/app_path.h"
#include "app/common/settings/preferences.h"
#include "app/common/system/picker.h"
#include "app/database/model_mapping.h"
#include "app/foundation/text/message_lookup.h"
#include "app/models/profile.h"
#include "app/views/backup_and_restore/restore_options_dialog.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/startup_data/backup/backup_archive.h"
#include "app/l10n/l10n.h"
#include "app/models/migration_data.h"
#include "app/providers/settings_cells.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/common/net/dav_test_servers.h"
#include "tests/common/net/test_http_server.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/file_test_support.h"
#include "tests/support/screen_scene.h"

#include <QDir>
#include <QDirIterator>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace backuprunstest {

// The save dialog writes to `saveTo` (cancelled without one); the open
// dialog answers `pick` (cancelled without one).
class RecordingPicker final : public FilePickerService
{
public:
    // Counts the call before answering, so a test can tell a cancelled dialog from one that never
    // opened. The name handed back is fixed; only the path comes from `pick`.
    QCoro::Task<std::optional<PickedFile>> pickFile() override
    {
        ++picks;
        std::optional<PickedFile> picked;
        if (pick)
            picked = PickedFile{QStringLiteral("chosen.zip"), *pick};
        co_return picked;
    }
    // The archive arrives as bytes, and this fake does the writing itself, at `saveTo` and not
    // under the suggested name, which it ignores. Without `saveTo` nothing is written, and the
    // empty result is the answer of a cancelled dialog.
    QCoro::Task<std::optional<QString>> saveFile(QString, QByteArray bytes, QString) override
    {
        ++saves;
        std::optional<QString> saved;
        if (saveTo) {
            filetest::put(*saveTo, bytes);
            saved = *saveTo;
        }
        co_return saved;
    }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::optional<QString>(); }

    // Both paths start unset, so a test that sets neither runs the cancelled case.
    std::optional<QString> saveTo;
    std::optional<QString> pick;
    int saves = 0;
    int picks = 0;
};

// Mounts the real page in a scene over the base class's database and answers its dialogs. A run
// can end in two places: its failure is recorded in `notices`, its success in `answers`. Tests
// therefore check both, one for the expected message and the other for silence.
class BackupRuns : public providertest::CellsOverDatabaseTest
{
protected:
    void SetUp() override
    {
        // The tests compare whole English sentences, so the language is fixed before the page is
        // built.
        AppLocalizations::load(Locale(QStringLiteral("en")));
        temp = awaitTask(appPath().tempPath());
        home = awaitTask(appPath().homeDirPath());
        awaitTask(preferences().setVersion());
        picker().setService(pickerService);
        // The scene's cells store into the same database that the tests seed and query; without
        // this override the page and the assertions would look at different data.
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("backup_and_restore"),
            ScreenScene::Options{.overrides = {optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys})}});
        // The order matters: the navigator is the page's parent, the route needs the page, and the
        // root scope and the dialog answers need the navigator.
        navigator = scene->mount(new ui::Navigator(&scene->window()), QSize(1000, 800));
        page = makeScreen<BackupAndRestore>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        answers.attach(navigator);
        scene->settle();
    }

    // Takes things down in the reverse order: the root scope goes before the navigator it refers
    // to, and work queued by the deletion runs while the scene still exists. The picker is reset
    // last, so this fixture's service is not kept for the next test.
    void TearDown() override
    {
        root.reset();
        delete navigator.data();
        scene->settle();
        runPosted();
        scene.reset();
        picker().setService(nullptr);
    }

    // Stores an account for the test servers and waits until the page's connection has a value.
    // False ends the wait just as true does, so a test that needs a reachable server checks the
    // value itself. It returns void because the ASSERT macros require that.
    void bind(const QString &uri)
    {
        scene->container().notifier(davSettingProvider).setValue(
            DAVProps{.uri = uri, .user = QString::fromUtf8(davtest::kDavUser),
                     .password = QString::fromUtf8(davtest::kDavPassword)});
        ASSERT_TRUE(spinUntil([this] { return page->connection().value().has_value(); }));
    }

    // Runs a local restore, answering the options dialog with `option` and
    // confirming the message the page may show at its end.
    void restoreLocally(RestoreOption option)
    {
        // A QCoro task starts at once and runs to its first suspension, so the restore is already
        // under way here. It is kept in a variable because the options dialog must be answered
        // before the task can be awaited.
        QCoro::Task<> running = page->restoreOnLocal();
        scene->settle();
        ui::Route *route = navigator->currentRoute();
        // A missing route gives a null dialog, so the assertion below reports it and the null
        // route is not dereferenced.
        auto *dialog = route ? testsupport::descendantOf<RestoreOptionsDialog>(route->page()) : nullptr;
        ASSERT_NE(dialog, nullptr);
        dialog->row(option)->tap();
        // Set only after the option is chosen, so the answer is meant for the closing message. A
        // cancelled or failed run shows no such message and leaves the answer unused; clearing the
        // list afterwards keeps it from confirming a dialog of a later run.
        answers.answers = {true};
        awaitTask(std::move(running));
        answers.answers.clear();
    }
    // Runs a backup, confirming the message the page may show at its end.
    void backUp(QCoro::Task<> running)
    {
        // The task passed in has already started, but the answer is in place before the wait that
        // lets the run reach its end.
        answers.answers = {true};
        awaitTask(std::move(running));
        answers.answers.clear();
    }

    // Gives each profile both of its halves: a database row and a YAML file named after its id.
    // The ids are fixed because tests later delete and look for 102 by number.
    void seedTwoProfiles()
    {
        for (const qint64 id : {qint64(101), qint64(102)}) {
            Profile profile = Profile::normal(QStringLiteral("P%1").arg(id), QStringLiteral("https://sub.example/%1").arg(id));
            profile.id = id;
            // Turns the ids into positions: 101 becomes 0 and 102 becomes 1.
            profile.order = int(id - 101);
            awaitTask(db().profiles.put(toCompanion(profile)));
            filetest::put(home + QStringLiteral("/profiles/%1.yaml").arg(id), "mixed-port: 7890\n");
        }
    }

    // Reads through a second, read-only connection to the database file, so it sees what was
    // committed and not what the app's own objects hold in memory. Sorting by id makes the list
    // comparable with a literal.
    [[nodiscard]] QList<qint64> profileIds()
    {
        QList<qint64> ids;
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement rows(raw, "SELECT id FROM profiles ORDER BY id");
        while (rows.executeStep())
            ids.append(rows.getColumn(0).getInt64());
        return ids;
    }

    // The messages of failed runs, which the runs' actions show.
    [[nodiscard]] const QList<MessageDialog> &failures() const { return notices.recorded().messages(); }
    // The messages of the page itself: a run's success.
    [[nodiscard]] const QList<testsupport::DialogAnswers::Asked> &shown() const { return answers.asked(); }

    // Lists what runs have left in the temp folder under names starting with "backup", files as
    // well as folders. An empty list after a run means that it removed its working data, whether
    // it succeeded, failed or was cancelled.
    [[nodiscard]] QStringList workFolders() const
    {
        return QDir(temp).entryList({QStringLiteral("backup*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString temp;
    QString home;
    // Keeps the archives in a folder of their own, so that deleting or restoring the app's files
    // does not touch them. It is removed with the fixture.
    QTemporaryDir outside;
    std::shared_ptr<RecordingPicker> pickerService = std::make_shared<RecordingPicker>();
    std::unique_ptr<ScreenScene> scene;
    // The widget tree owns the navigator and the page. These pointers only watch them and turn
    // null when they are deleted.
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    testsupport::DialogAnswers answers;
    QPointer<BackupAndRestore> page;
};

TEST_F(BackupRuns, AWebDavBackupLandsOnTheServerAndSaysSo)
{
    using Start = QString (*)(davtest::ServerProcess &, const QString &, QString &, QString &);
    const struct
    {
        const char *name;
        Start start;
        // Where the server keeps what it is sent, below its root.
        const char *served;
    } servers[] = {
        {"rclone, Basic", &davtest::startRclone, "/served"},
        {"lighttpd, Digest", &davtest::startLighttpd, "/www/remote/dav"},
    };
    // The list of shown messages grows across both rounds, so each round expects exactly one more
    // than before: 1 after the first server, 2 after the second.
    qsizetype count = 0;
    for (const auto &server : servers) {
        SCOPED_TRACE(server.name);
        QTemporaryDir served;
        // Declared after the folder, so it is destroyed before the folder it serves from is
        // removed.
        davtest::ServerProcess process;
        QString skip;
        QString failure;
        const QString root = served.filePath(QStringLiteral("dav"));
        const QString base = server.start(process, root, skip, failure);
        // A skip returns from the whole test, not just from this round.
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        bind(base);
        // `bind` also accepts a failed check, so success is asserted here before the upload is
        // tried.
        ASSERT_EQ(page->connection().value(), std::optional<bool>(true));

        backUp(page->backupOnWebDAV());

        EXPECT_TRUE(failures().isEmpty());
        ASSERT_EQ(shown().size(), count + 1);
        EXPECT_EQ(shown().last().text, QStringLiteral("Backup successful"));
        EXPECT_EQ(shown().last().title, QStringLiteral("Backup"));
        count = shown().size();
        // For rclone this gives <temporary folder>/dav/served/Larkmoor/backup.zip. The file is
        // looked up on disk, independently of what the client reports.
        const QString archive = root + QLatin1String(server.served) + QStringLiteral("/Larkmoor/backup.zip");
        ASSERT_TRUE(QFile::exists(archive)) << archive.toStdString();
        QTemporaryDir staging;
        // The file's existence alone would not show that it arrived whole, so it is unpacked again
        // with the app's own reader.
        EXPECT_NO_THROW(static_cast<void>(awaitTask(readBackupArchive(archive, staging.path()))));
        EXPECT_EQ(workFolders(), QStringList{});
    }
}

TEST_F(BackupRuns, ARefusedUploadShowsTheServersAnswerAndNoSuccess)
{
    // Only PUT is refused. The connection check and the creation of the folder succeed, so the
    // failure shown can come only from the upload itself.
    TestHttpServer server([](const ReceivedRequest &request) {
        if (request.method == "MKCOL")
            return TestReply{.status = 201};
        if (request.method == "PUT")
            return TestReply{.status = 507};
        return TestReply{.status = 200};
    });
    ASSERT_TRUE(server.start());
    bind(server.url(QStringLiteral("/")));

    backUp(page->backupOnWebDAV());

    ASSERT_EQ(failures().size(), 1);
    // The failure's user text, as every run shows a failed request.
    EXPECT_EQ(failures().first().text, QStringLiteral("The server ran into a problem (HTTP 507). Try again later"));
    EXPECT_EQ(failures().first().title, std::optional<QString>(QStringLiteral("Backup")));
    EXPECT_TRUE(shown().isEmpty()) << "no success";
    EXPECT_EQ(workFolders(), QStringList{});
}

TEST_F(BackupRuns, CancellingTheSaveDialogShowsNothingAndLeavesNoArchive)
{
    backUp(page->backupOnLocal());

    // The dialog was reached, and it takes the finished bytes, so the archive had been built by
    // then. That is what makes the empty work folder below worth checking.
    EXPECT_EQ(pickerService->saves, 1);
    EXPECT_TRUE(failures().isEmpty());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(workFolders(), QStringList{});
}

TEST_F(BackupRuns, ALocalRestoreBringsADeletedProfileBackWithItsFile)
{
    seedTwoProfiles();
    const QString password = QStringLiteral("kept-secret-7");
    // Set directly and not through `bind`, since no server is needed here: the account only has to
    // be among the stored settings when the backup is made.
    scene->container().notifier(davSettingProvider).setValue(
        DAVProps{.uri = QStringLiteral("http://127.0.0.1:9/"), .user = QStringLiteral("u"), .password = password});
    const QString archive = outside.filePath(QStringLiteral("kept.zip"));
    pickerService->saveTo = archive;
    backUp(page->backupOnLocal());
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_TRUE(failures().isEmpty());
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().last().text, QStringLiteral("Backup successful"));
    {
        // The archive holds no password in the clear.
        QTemporaryDir staging;
        static_cast<void>(awaitTask(readBackupArchive(archive, staging.path())));
        QDirIterator files(staging.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            EXPECT_FALSE(filetest::contentOf(file).contains(password.toUtf8())) << file.toStdString();
        }
    }

    // Removes the row and the file, so the restore has to bring back each of them.
    execute(QStringLiteral("DELETE FROM profiles WHERE id = 102"));
    QFile::remove(home + QStringLiteral("/profiles/102.yaml"));
    const QString testUrl = QStringLiteral("https://probe.example/after");
    // Changed after the backup, this setting tells the two options apart: restoring only profiles
    // must leave it alone, while restoring everything must overwrite it.
    scene->container().notifier(appSettingProvider).update([&](AppSettingProps p) {
        p.testUrl = testUrl;
        return p;
    });

    pickerService->pick = archive;
    restoreLocally(RestoreOption::onlyProfiles);
    EXPECT_TRUE(failures().isEmpty());
    // One message from the backup and one from the restore.
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown().last().text, QStringLiteral("Restore successful"));
    EXPECT_EQ(shown().last().title, QStringLiteral("Restore"));
    EXPECT_EQ(profileIds(), (QList<qint64>{101, 102}));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/profiles/102.yaml")));
    // Only the profiles came back: the settings stay as they are.
    EXPECT_EQ(scene->container().read(appSettingProvider).testUrl, testUrl);

    restoreLocally(RestoreOption::all);
    EXPECT_NE(scene->container().read(appSettingProvider).testUrl, testUrl);
    // All data came back, and the stored WebDAV password with it.
    const std::optional<DAVProps> dav = scene->container().read(davSettingProvider);
    ASSERT_TRUE(dav.has_value());
    // The archive does not hold this text readably, yet after a full restore the setting must
    // still yield the password as it was entered.
    EXPECT_EQ(dav->password, password);
    EXPECT_EQ(workFolders(), QStringList{});
}

TEST_F(BackupRuns, AnUnusableFileSaysWhyAndChangesNothing)
{
    installMessageLookup([](const QString &key, const QVariantList &args) {
        if (key == u"invalidBackupFile")
            return QStringLiteral("Invalid backup file");
        if (key == u"backupFromNewerVersion")
            return QStringLiteral("This backup comes from a newer version of the app. Update the app before restoring it");
        // Keys other than the two above keep their usual unresolved form, so a wrong key shows up
        // as a wrong text.
        return unresolvedMessage(key, args);
    });
    seedTwoProfiles();
    const QString testUrl = QStringLiteral("https://probe.example/now");
    scene->container().notifier(appSettingProvider).update([&](AppSettingProps p) {
        p.testUrl = testUrl;
        return p;
    });
    const QString notABackup = outside.filePath(QStringLiteral("notes.zip"));
    filetest::put(notABackup, "just some text");
    // A whole archive whose settings document is of a later data version.
    const QString newer = outside.filePath(QStringLiteral("newer.zip"));
    const QString snapshot = outside.filePath(QStringLiteral("snapshot.sqlite"));
    filetest::put(snapshot, "");
    // The empty snapshot and the empty profile list are enough, because this case turns on the
    // version in the settings document.
    writeBackupArchiveNow(newer, JsonMap(Json{{"version", 2}, {"appSetting", Json::object()}}), snapshot, {}, home);
    const struct
    {
        const char *name;
        QString file;
        QString text;
    } cases[] = {
        {"no backup at all", notABackup, QStringLiteral("Invalid backup file")},
        {"a backup of a newer version", newer,
         QStringLiteral("This backup comes from a newer version of the app. Update the app before restoring it")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Failures add up over the cases, so each case is measured against the count before it: 0
        // to 1, then 1 to 2.
        const qsizetype count = failures().size();
        pickerService->pick = c.file;
        // Asks for everything, so that unchanged profiles and an unchanged setting both mean
        // something.
        restoreLocally(RestoreOption::all);
        ASSERT_EQ(failures().size(), count + 1);
        EXPECT_EQ(failures().last().text, c.text);
        EXPECT_EQ(failures().last().title, std::optional<QString>(QStringLiteral("Restore")));
        EXPECT_TRUE(shown().isEmpty()) << "no success";
        EXPECT_EQ(profileIds(), (QList<qint64>{101, 102}));
        EXPECT_EQ(scene->container().read(appSettingProvider).testUrl, testUrl);
        EXPECT_EQ(workFolders(), QStringList{});
    }
    // Takes the two texts out again, so they do not carry over to later tests.
    installMessageLookup({});
}

TEST_F(BackupRuns, CancellingTheFilePickerRestoresNothing)
{
    seedTwoProfiles();
    // The helper asserts that the options dialog appeared, so the page must ask for the option
    // even though no file is chosen afterwards.
    restoreLocally(RestoreOption::all);
    EXPECT_EQ(pickerService->picks, 1);
    EXPECT_TRUE(failures().isEmpty());
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(profileIds(), (QList<qint64>{101, 102}));
}

} // namespace backuprunstest
