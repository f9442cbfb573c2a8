/*
 * Compares a rendered image with its golden picture on disk, or records the render as the new
 * golden. checkGolden compares first in either mode, because recording also needs to know whether
 * the golden still matches. A pass removes the actual and difference pictures of an earlier
 * failure; a failed comparison writes them and explains itself in the message.
 */
#include "tests/support/golden_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// An explicit mode wins over the environment. Otherwise only the exact value 1 records; unset or
// "true" compares.
bool recordingFrom(GoldenMode mode)
{
    switch (mode) {
    case GoldenMode::record:
        return true;
    case GoldenMode::compare:
        return false;
    case GoldenMode::fromEnvironment:
        break;
    }
    return qEnvironmentVariable("UPDATE_GOLDENS") == QLatin1String("1");
}

// Saves as PNG into a folder made on demand; an error text when it fails.
QString savePng(const QImage &image, const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot make the folder of %1").arg(path);
    if (!image.save(path, "PNG"))
        return QStringLiteral("cannot write %1").arg(path);
    // An empty text means success, which is what the callers test for.
    return {};
}

// What an earlier failing check left behind would otherwise pass for the
// current state.
void removeLeftovers(const GoldenFiles &files)
{
    // The results are ignored because usually there is nothing to remove.
    QFile::remove(files.actual);
    QFile::remove(files.diff);
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

GoldenCheck checkGolden(const QImage &actual, const GoldenFiles &files, GoldenMode mode,
                        imagediff::Tolerance tolerance)
{
    GoldenCheck check;
    QImage golden;
    const bool goldenExists = QFileInfo::exists(files.golden);
    // The difference stays empty both when the golden is missing and when it cannot be decoded;
    // goldenExists tells the two apart in the message.
    if (goldenExists && golden.load(files.golden))
        check.difference = imagediff::compare(golden, actual, tolerance);
    const bool matches = check.difference && check.difference->matches();

    if (recordingFrom(mode)) {
        // A golden the render matches stays as it is, so recording again
        // changes only the files of screens that changed.
        if (!matches) {
            // A failed write returns before the leftovers are removed and before recorded is set.
            if (QString error = savePng(actual, files.golden); !error.isEmpty()) {
                check.message = error;
                return check;
            }
            check.recorded = true;
        }
        removeLeftovers(files);
        check.passed = true;
        return check;
    }
    if (matches) {
        removeLeftovers(files);
        check.passed = true;
        return check;
    }

    QStringList problems;
    // Write errors are collected, not returned, so the reason for the mismatch is still reported.
    if (QString error = savePng(actual, files.actual); !error.isEmpty())
        problems << error;
    if (!check.difference) {
        // Without a comparison there is no new difference picture, and an old one would mislead.
        QFile::remove(files.diff);
        check.message = goldenExists ? QStringLiteral("the golden %1 cannot be read").arg(files.golden)
                                     : QStringLiteral("there is no golden %1").arg(files.golden);
        check.message += QStringLiteral("; the render is in %1; record it with UPDATE_GOLDENS=1").arg(files.actual);
    } else {
        const imagediff::Result &d = *check.difference;
        if (QString error = savePng(d.diff, files.diff); !error.isEmpty())
            problems << error;
        if (!d.sizeMatches())
            check.message = QStringLiteral("the render is %1, the golden %2; ")
                                .arg(sizeText(d.actualSize), sizeText(d.expectedSize));
        // Appends to the size note, if there is one. A share of 0.0025 reads 0.250 %. Passing all
        // texts to one arg call keeps a % in a path from being taken for a placeholder.
        check.message += QStringLiteral("%1 % of the pixels (%2 of %3) differ from %4 by more than %5 in a channel, "
                                        "by up to %6; actual: %7; difference: %8")
                             .arg(QString::number(d.differingShare() * 100, 'f', 3), QString::number(d.differingPixels),
                                  QString::number(d.totalPixels), files.golden, QString::number(d.tolerance.channel),
                                  QString::number(d.maxDelta), files.actual, files.diff);
    }
    if (!problems.isEmpty())
        check.message += QStringLiteral(" (") + problems.join(QStringLiteral(", ")) + QStringLiteral(")");
    return check;
}
