/*
 * Applies a list of renames within the provider folders, one after another, without overwriting a
 * file at the new name. Each move is checked for confinement, then for a free target and a present
 * source, and only then are folders made and the rename tried. Failures are caught per move and
 * logged, so the rest of the list still runs.
 */
#include "app/common/files/provider_file_moves.h"

#include "app/common/files/app_path.h"
#include "app/common/files/confined_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/text/common_print.h"
#include "app/common/tasks/background_tasks.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace provider_file_moves_detail {

// Whether something (a link included) is at `path`; a failing look raises.
bool isTaken(const QString &path)
{
    // lstat does not follow links, so a link whose target is gone still counts as taken.
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
        return true;
    if (errno != ENOENT)
        throw FileSystemException(QStringLiteral("Cannot examine"), path, errno);
    return false;
}

// Renames unless `to` exists at that moment; false when it does. File
// systems without the no-replace rename get a plain one after the look.
bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The kernel checks the target and renames in one step, so a file created after the earlier
    // look is not overwritten.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // EINVAL can mean that the file system lacks the flag, ENOSYS that the kernel lacks the call;
    // both lead to the plain rename below.
    if (errno != EINVAL && errno != ENOSYS)
        throw FileSystemException(QStringLiteral("Cannot rename"), from, errno);
    if (isTaken(to))
        return false;
    fileops::renameNow(from, to);
    return true;
}

void applyMove(const QString &root, const ProviderFileMove &move)
{
    if (move.from == move.to)
        return;
    // Both ends are checked before the disk is examined or a folder is made.
    ensureInsideFolder(root, move.from);
    ensureInsideFolder(root, move.to);
    if (isTaken(move.to) || !isTaken(move.from))
        return;
    fileops::makeOwnerOnlyDirs(QFileInfo(move.to).absolutePath());
    (void)renameWithoutReplacing(move.from, move.to);
}

} // namespace provider_file_moves_detail

void migrateLegacyProviderFiles(const QString &home, const QList<ProviderFileMove> &moves)
{
    const QString root = apppath::getProvidersRootPath(home);
    // Order matters when two moves share a target: the first to succeed takes the name, and the
    // later one then does nothing.
    for (const ProviderFileMove &move : moves) {
        try {
            provider_file_moves_detail::applyMove(root, move);
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("Provider file %1 not moved to %2: %3")
                                  .arg(move.from, move.to, compactError(e)),
                              LogLevel::warning);
        }
    }
}

QCoro::Task<> migrateLegacyProviderFilesTask(QList<ProviderFileMove> moves)
{
    const QString home = co_await appPath().homeDirPath();
    co_await runBackgroundJob(&migrateLegacyProviderFiles, home, std::move(moves));
}
