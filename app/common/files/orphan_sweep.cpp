/*
 * Compares the entry names in four folders with sets of live ids and names, and returns the paths
 * of old enough entries that match none. One collector handles each folder; its caller supplies
 * the test for a live stem and says whether folders count as well as files. The age limit is
 * worked out once from the start time, so the same one holds for all four. A missing folder or an
 * entry that vanishes is passed over, but another listing error ends the sweep with no partial
 * list.
 */
#include "app/common/files/orphan_sweep.h"

#include "app/common/files/app_path.h"
#include "app/common/tasks/background_tasks.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/text/text_helpers.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orphan_sweep_detail {

// File times come from a coarse clock, and some file systems keep whole
// seconds only: a file written just after the start can carry a time a
// little before it.
constexpr qint64 clockSlackMs = 2000;

enum class Kinds { filesOnly, filesAndFolders };

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

// The entry names of `dir` without "." and ".."; nothing when it is missing.
std::optional<QList<QByteArray>> entryNames(const QString &dir)
{
    std::unique_ptr<DIR, DirCloser> handle(::opendir(QFile::encodeName(dir).constData()));
    if (!handle) {
        if (errno == ENOENT)
            return std::nullopt;
        throw FileSystemException(QStringLiteral("Cannot list"), dir, errno);
    }
    QList<QByteArray> names;
    for (;;) {
        // readdir gives null both at the end and on failure, and errno alone tells them apart.
        // Clearing it before each call keeps an older value from passing for a failure after the
        // loop.
        errno = 0;
        const dirent *entry = ::readdir(handle.get());
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    if (errno != 0)
        throw FileSystemException(QStringLiteral("Cannot list"), dir, errno);
    std::sort(names.begin(), names.end());
    return names;
}

// A stem that does not parse is never live: "12" is looked up as 12, while "12a" fails and makes
// its entry an orphan.
bool parsesToIdIn(const QString &stem, const QSet<qint64> &ids)
{
    bool ok = false;
    const qint64 id = stem.toLongLong(&ok);
    return ok && ids.contains(id);
}

void collectOrphans(const QString &dir, Kinds kinds, const std::function<bool(const QString &stem)> &isLive,
                    qint64 youngFromMs, QList<QString> &orphans)
{
    const auto names = entryNames(dir);
    if (!names)
        return;
    const QByteArray dirBytes = QFile::encodeName(dir);
    for (const QByteArray &rawName : *names) {
        // The raw bytes go to lstat, because decoding and encoding again could change a name that
        // is not valid in the local encoding.
        const QByteArray fullBytes = dirBytes + '/' + rawName;
        struct stat info;
        if (::lstat(fullBytes.constData(), &info) != 0) {
            if (errno == ENOENT)
                continue; // gone since it was listed
            throw FileSystemException(QStringLiteral("Cannot examine"), QFile::decodeName(fullBytes), errno);
        }
        const bool isFile = S_ISREG(info.st_mode);
        const bool isFolder = S_ISDIR(info.st_mode);
        // lstat describes a link itself, so a link is neither kind here and is passed over, as are
        // sockets and devices.
        if (!isFile && !(isFolder && kinds == Kinds::filesAndFolders))
            continue;
        const QString name = QFile::decodeName(rawName);
        if (name.endsWith(QLatin1String(".tmp")))
            continue;
        // With a start at 10000 ms the limit is 8000: an entry changed at 8000 is passed over, one
        // changed at 7999 goes on to the test.
        const qint64 modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
        if (modifiedMs >= youngFromMs)
            continue;
        if (!isLive(StringExtension::fileStem(name)))
            orphans.append(QFile::decodeName(fullBytes));
    }
}

} // namespace orphan_sweep_detail

QList<QString> shakeOrphanFiles(const OrphanSweepDirs &dirs, const OrphanSweepInput &input)
{
    using namespace orphan_sweep_detail;
    // Without a valid start there is no limit to shield fresh files, so the sweep refuses before
    // it lists a folder.
    if (!input.startedAt.isValid())
        throw std::invalid_argument("the orphan sweep needs its start time");
    const qint64 youngFromMs = input.startedAt.toMSecsSinceEpoch() - clockSlackMs;
    const auto liveProfile = [&](const QString &stem) { return parsesToIdIn(stem, input.profileIds); };
    QList<QString> orphans;
    collectOrphans(dirs.profiles, Kinds::filesOnly, liveProfile, youngFromMs, orphans);
    collectOrphans(dirs.profileProviders, Kinds::filesAndFolders, liveProfile, youngFromMs, orphans);
    collectOrphans(
        dirs.ruleProviders, Kinds::filesOnly,
        [&](const QString &stem) { return input.providerFileNames.contains(stem); }, youngFromMs, orphans);
    collectOrphans(
        dirs.scripts, Kinds::filesOnly, [&](const QString &stem) { return parsesToIdIn(stem, input.scriptIds); },
        youngFromMs, orphans);
    return orphans;
}

QCoro::Task<QList<QString>> shakingProfileTask(OrphanSweepInput input)
{
    const QString home = co_await appPath().homeDirPath();
    OrphanSweepDirs dirs{
        .profiles = apppath::profilesPath(home),
        .profileProviders = apppath::getProvidersRootPath(home),
        .ruleProviders = apppath::providerCacheDirPath(home),
        .scripts = apppath::scriptsDirPath(home),
    };
    co_return co_await runBackgroundJob(&shakeOrphanFiles, std::move(dirs), std::move(input));
}
