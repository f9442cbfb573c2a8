/*
 * Swaps a set of staged files into the data folder by renames, with a journal on disk and an id in
 * the database telling a later start whether the swap stands. The blocking helpers do the file
 * work, and the coroutines run them on a worker through `onWorker`. The order is `prepare`, `mark`
 * inside the transaction of the rows, then `finish`, or `rollBack` if that transaction did not
 * commit; `resume` reads the journal and picks one of the last two. The helpers tell how far each
 * entry got from which of its files exist, so they can be run again after stopping partway.
 */
#include "app/startup_data/backup/restore_switch.h"

#include "app/common/files/file_ops.h"
#include "app/common/settings/preferences.h"
#include "app/startup_data/backup/backup_entries.h"
#include "app/database/database.h"
#include "app/foundation/base/unique_id.h"
#include "app/foundation/text/common_print.h"
#include "app/models/config.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <exception>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace restore_switch_detail {

// The folder and the journal are found again by these names at the next start, so changing one
// would leave an interrupted restore unnoticed.
const QString kFolderName = QStringLiteral("restore-switch");
const QString kJournalName = QStringLiteral("restore-switch.json");
const QString kFilesName = QStringLiteral("files");
const QString kReplacedName = QStringLiteral("replaced");
// Joined unquoted into the SQL texts, so it has to stay a plain identifier; the ids are passed as
// bound values.
const QString kMarkTable = QStringLiteral("restore_switch");

void logWarning(const QString &what, const std::exception_ptr &error)
{
    commonPrint().log(what + QStringLiteral(": ") + compactError(error), LogLevel::warning);
}

// Hands an exception back as a value, so that it crosses the thread boundary with its own type and
// `onWorker` can raise it again unchanged.
std::exception_ptr runCatching(const std::function<void()> &work)
{
    try {
        work();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// Blocking file work on a worker; its failure is raised on the event loop.
QCoro::Task<> onWorker(std::function<void()> work)
{
    const std::exception_ptr failure = co_await QtConcurrent::run(&runCatching, std::move(work));
    if (failure)
        std::rethrow_exception(failure);
}

// A rename is durable only once its folder is flushed.
void syncDir(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncDirs(const QSet<QString> &dirs)
{
    for (const QString &dir : dirs)
        syncDir(dir);
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The folders between `home` and `target` that do not exist yet, relative
// to `home`, deepest first.
QStringList missingFolders(const QString &home, const QString &target)
{
    QStringList out;
    const QString root = QDir::cleanPath(home);
    const QDir base(root);
    for (QString dir = parentOf(target); dir.startsWith(root + u'/') && !QFileInfo::exists(dir); dir = parentOf(dir))
        out.append(base.relativeFilePath(dir));
    return out;
}

// The three places of one entry's file, whose presence shows the progress of the switch. For an
// entry that existed, live and staged mean it has not begun, staged and replaced mean the old file
// is aside, live and replaced mean the new one is in.
struct Paths
{
    QString live;
    QString staged;
    QString replaced;
};

// With home "/d" and entry "scripts/7.js": "/d/scripts/7.js",
// "/d/restore-switch/files/scripts/7.js" and "/d/restore-switch/replaced/scripts/7.js". All three
// are below the home folder, which lets a rename move a file between them.
Paths pathsOf(const QString &home, const QString &entry)
{
    const QString folder = RestoreSwitch::folderOf(home);
    return {BackupEntries::resolve(home, entry), BackupEntries::resolve(folder + u'/' + kFilesName, entry),
            BackupEntries::resolve(folder + u'/' + kReplacedName, entry)};
}

Json journalJson(const RestoreSwitch &plan)
{
    Json entries = Json::array();
    for (const RestoreSwitch::Entry &entry : plan.entries) {
        Json dirs = Json::array();
        for (const QString &dir : entry.createdDirs)
            dirs.push_back(dir.toStdString());
        entries.push_back({{"entry", entry.entry.toStdString()}, {"existed", entry.existed}, {"createdDirs", dirs}});
    }
    // The settings are stored as one string that holds JSON text, or as null when none are to be
    // written; `planOf` reads anything but a string as none. The keys here and there have to
    // match.
    return {{"id", plan.id.toStdString()},
            {"entries", entries},
            {"settings", plan.settings ? Json(plan.settings->toStdString()) : Json()}};
}

// The journal's plan; raises on a journal that is not one. Entries that
// would leave the data folder are refused with it.
RestoreSwitch planOf(const QByteArray &text)
{
    const Json json = Json::parse(text.toStdString());
    RestoreSwitch plan;
    plan.id = QString::fromStdString(json.at("id").get<std::string>());
    for (const Json &item : json.at("entries")) {
        RestoreSwitch::Entry entry;
        entry.entry = QString::fromStdString(item.at("entry").get<std::string>());
        entry.existed = item.at("existed").get<bool>();
        for (const Json &dir : item.at("createdDirs"))
            entry.createdDirs.append(QString::fromStdString(dir.get<std::string>()));
        // The created folders are checked like the entry itself, because a roll-back removes
        // folders by these names. The path is cleaned first: "a/../../b" becomes "../b" and is
        // refused, while "a/../b" becomes "b" and passes.
        QStringList paths = entry.createdDirs;
        paths.append(entry.entry);
        for (const QString &path : paths) {
            if (path.isEmpty() || QDir::isAbsolutePath(path) || QDir::cleanPath(path).startsWith(QLatin1String("..")))
                throw std::runtime_error("The restore journal names a path outside the data folder");
        }
        plan.entries.append(entry);
    }
    const Json &settings = json.at("settings");
    if (settings.is_string())
        plan.settings = QString::fromStdString(settings.get<std::string>());
    return plan;
}

void removeJournalAndFolderNow(const QString &home)
{
    // The journal goes first and its removal is flushed before the folder is touched. In the other
    // order a kill in between would leave a journal whose old files are already deleted; this way
    // only a folder without a journal can remain, which `resume` clears.
    QFile::remove(RestoreSwitch::journalOf(home));
    syncDir(home);
    QDir(RestoreSwitch::folderOf(home)).removeRecursively();
}

// Moves each old file back over the new one (or removes a new file where
// none was), whichever step of the switch a kill or a failure stopped at;
// then the folders the switch made, when empty.
void rollBackNow(const QString &home, const RestoreSwitch &plan)
{
    QSet<QString> touched;
    for (auto it = plan.entries.crbegin(); it != plan.entries.crend(); ++it) {
        const Paths paths = pathsOf(home, it->entry);
        // An old file set aside goes back whether or not the new one had arrived, as the rename
        // replaces what is there. With nothing set aside, an entry that existed still has its old
        // file in place and is left alone.
        if (QFileInfo::exists(paths.replaced)) {
            fileops::renameFunction()(paths.replaced, paths.live);
            touched.insert(parentOf(paths.live));
        } else if (!it->existed && !QFileInfo::exists(paths.staged) && QFileInfo::exists(paths.live)) {
            if (!QFile::remove(paths.live))
                throw FileSystemException(QStringLiteral("Cannot delete"), paths.live, EIO);
            touched.insert(parentOf(paths.live));
        }
        // `rmdir` removes only empty folders, and its result is ignored on purpose of this loop.
        // If "scripts" was made for both 1.js and 2.js, the first attempt fails while the other
        // file is there and the second succeeds.
        for (const QString &dir : it->createdDirs)
            QDir(home).rmdir(dir);
    }
    // The moves are flushed before the journal goes; otherwise a power loss could keep the removal
    // of the journal and lose the moves.
    syncDirs(touched);
    removeJournalAndFolderNow(home);
}

// The new files in place: those still staged are moved in. Only after the
// commit, where none is left unless a start repeats it.
void switchInNow(const QString &home, const RestoreSwitch &plan)
{
    QSet<QString> touched;
    for (const RestoreSwitch::Entry &entry : plan.entries) {
        const Paths paths = pathsOf(home, entry.entry);
        // No staged file means this entry was moved in already, which makes a repeated run skip
        // it. The same holds for an entry listed twice.
        if (!QFileInfo::exists(paths.staged))
            continue;
        // A file already set aside is the old one and must not be overwritten, since a roll-back
        // depends on it. After a stop between the two renames the live file is missing, so this
        // step is passed over and only the move in is left.
        if (entry.existed && QFileInfo::exists(paths.live) && !QFileInfo::exists(paths.replaced)) {
            fileops::makeOwnerOnlyDirs(parentOf(paths.replaced));
            fileops::renameFunction()(paths.live, paths.replaced);
            touched.insert(parentOf(paths.replaced));
        }
        fileops::makeOwnerOnlyDirs(parentOf(paths.live));
        fileops::renameFunction()(paths.staged, paths.live);
        touched.insert(parentOf(paths.live));
        // A rename changes the folder it takes from as well as the one it puts into, so both are
        // flushed.
        touched.insert(parentOf(paths.staged));
    }
    syncDirs(touched);
}

void prepareNow(const QString &home, const QString &stagingPath, const QStringList &entries, RestoreSwitch &plan)
{
    // A journal `resume` could not settle is never written over: it is the
    // only way back to one side of that restore.
    if (QFileInfo::exists(RestoreSwitch::journalOf(home)))
        throw std::runtime_error("An earlier restore is not settled yet; restart the application and try again");
    const QString folder = RestoreSwitch::folderOf(home);
    // Leftovers have to go before staging: an old file under "replaced" would be taken for this
    // restore's and moved over the live one by a roll-back. The check above ensures that no
    // journal still needs them.
    QDir(folder).removeRecursively();
    for (const QString &entry : entries) {
        const QString staged = BackupEntries::resolve(stagingPath, entry);
        // An entry without a staged file stays out of the plan, so its live file is neither
        // replaced nor removed.
        if (!QFileInfo(staged).isFile())
            continue;
        const Paths paths = pathsOf(home, entry);
        fileops::copyFileAtomicallyNow(staged, paths.staged);
        // Recorded for each entry before the first live file moves, because afterwards the disk no
        // longer tells which files and folders were there before.
        plan.entries.append({entry, QFileInfo::exists(paths.live), missingFolders(home, paths.live)});
    }
    // Only a journal on disk lets a start after a kill find the old files.
    fileops::writeFileAtomicallyNow(RestoreSwitch::journalOf(home),
                                    QByteArray::fromStdString(journalJson(plan).dump()));
    try {
        switchInNow(home, plan);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            rollBackNow(home, plan);
        } catch (...) {
            // The caller gets the error that stopped the switch, not this one. The journal is
            // removed last in a roll-back, so after a failed move it is still there for `resume`
            // to try again.
            logWarning(QStringLiteral("Cannot put back the files of a failed restore"), std::current_exception());
        }
        std::rethrow_exception(failure);
    }
}

// Whether the rows' transaction of the restore `id` committed; raises when
// the database cannot be asked.
QCoro::Task<bool> committed(const Database &db, QString id)
{
    // The table is missing until a first restore and after a finished one. Reading it directly
    // would raise then, and `resume` would take that for a database that cannot be asked instead
    // of a plain no.
    const Query<SqlRow> table = db.customSelect(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {SqlValue(kMarkTable)}, {});
    const QList<SqlRow> tables = co_await table.get();
    if (tables.isEmpty())
        co_return false;
    const Query<SqlRow> marks = db.customSelect(
        QStringLiteral("SELECT id FROM ") + kMarkTable + QStringLiteral(" WHERE id = ?"), {SqlValue(id)}, {});
    const QList<SqlRow> found = co_await marks.get();
    co_return !found.isEmpty();
}

} // namespace restore_switch_detail

using namespace restore_switch_detail;

QString RestoreSwitch::folderOf(const QString &home)
{
    return home + u'/' + kFolderName;
}

QString RestoreSwitch::journalOf(const QString &home)
{
    return home + u'/' + kJournalName;
}

QCoro::Task<RestoreSwitch> RestoreSwitch::prepare(QString home, QString stagingPath, QStringList entries,
                                                  std::optional<QString> settings)
{
    // Shared with the worker, which fills in the entries; the function object holds copies of its
    // captures, so a plan captured by value would come back without them.
    auto plan = std::make_shared<RestoreSwitch>();
    plan->id = uniqueId();
    plan->settings = std::move(settings);
    const std::function<void()> work = [home, stagingPath, entries, plan] {
        prepareNow(home, stagingPath, entries, *plan);
    };
    co_await onWorker(work);
    co_return *plan;
}

// All three statements have to run in the transaction that writes the rows, so that the id is
// committed with them or not at all. Clearing first leaves just the newest id in the table.
QCoro::Task<> RestoreSwitch::mark(const SqlExecutor &tx, QString id)
{
    QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kMarkTable + QStringLiteral(" (id TEXT NOT NULL)");
    (void)co_await tx.customStatement(std::move(create));
    QString clear = QStringLiteral("DELETE FROM ") + kMarkTable;
    (void)co_await tx.customStatement(std::move(clear));
    QString insert = QStringLiteral("INSERT INTO ") + kMarkTable + QStringLiteral(" (id) VALUES (?)");
    const QList<SqlValue> args{SqlValue(id)};
    (void)co_await tx.customStatement(std::move(insert), args);
}

QCoro::Task<> RestoreSwitch::rollBack(QString home, RestoreSwitch plan)
{
    const std::function<void()> work = [home, plan] { rollBackNow(home, plan); };
    co_await onWorker(work);
}

// `db` is used again after the worker is done, so it has to outlive the task.
QCoro::Task<> RestoreSwitch::finish(QString home, RestoreSwitch plan, const Database &db)
{
    const std::function<void()> work = [home, plan] {
        // Anything still staged is moved in before the folder is deleted with it. If this raises,
        // journal and mark both remain and the next start completes the restore.
        switchInNow(home, plan);
        removeJournalAndFolderNow(home);
    };
    co_await onWorker(work);
    // Only once the journal is gone: without the mark, a start would take
    // the files back. A mark left by a kill here is cleared by the next
    // restore.
    std::exception_ptr failure;
    try {
        QString drop = QStringLiteral("DROP TABLE IF EXISTS ") + kMarkTable;
        (void)co_await db.customStatement(std::move(drop));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logWarning(QStringLiteral("Cannot remove the mark of a finished restore"), failure);
}

QCoro::Task<> RestoreSwitch::resume(QString home, const Database &db, Preferences &preferences)
{
    const QString journal = journalOf(home);
    if (!QFileInfo::exists(journal)) {
        // Files staged before the journal was written: nothing was switched.
        if (QFileInfo::exists(folderOf(home))) {
            const std::function<void()> work = [home] { QDir(folderOf(home)).removeRecursively(); };
            co_await onWorker(work);
        }
        co_return;
    }

    std::optional<RestoreSwitch> plan;
    std::exception_ptr failure;
    try {
        auto text = std::make_shared<QByteArray>();
        const std::function<void()> work = [journal, text] { *text = fileops::readFileNow(journal); };
        co_await onWorker(work);
        plan = planOf(*text);
    } catch (...) {
        // `co_await` cannot be used inside a handler, so the exception is carried out and dealt
        // with below.
        failure = std::current_exception();
    }
    if (failure) {
        // Written by one rename, so never half: a journal of another shape
        // is not ours to follow.
        logWarning(QStringLiteral("The restore journal cannot be read; it is removed"), failure);
        const std::function<void()> work = [home] { removeJournalAndFolderNow(home); };
        co_await onWorker(work);
        co_return;
    }

    bool done = false;
    try {
        done = co_await committed(db, plan->id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logWarning(QStringLiteral("An interrupted restore is left for the next start"), failure);
        // Without an answer neither direction can be chosen. The files stay as they are, and
        // `prepare` refuses another restore while the journal exists.
        co_return;
    }
    if (!done) {
        commonPrint().log(QStringLiteral("An interrupted restore is rolled back"));
        co_await rollBack(home, *plan);
        co_return;
    }
    commonPrint().log(QStringLiteral("An interrupted restore is completed"));
    if (plan->settings) {
        const Json json = Json::parse(plan->settings->toStdString(), nullptr, false);
        bool saved = false;
        if (json.is_object()) {
            const Config settings = Config::fromJson(json);
            saved = co_await preferences.saveConfigDocument(settings);
        }
        // Returning before `finish` keeps the journal, which holds the settings, and the mark,
        // which says to complete rather than roll back.
        if (!saved) {
            commonPrint().log(QStringLiteral("The restored settings are not saved yet; the restore is completed at the "
                                             "next start"),
                              LogLevel::warning);
            co_return;
        }
    }
    co_await finish(home, *plan, db);
}
