/*
 * Picks a short fallback mark for a name, and holds the name, load generation and image of a
 * fixed-size icon box.
 */
#include "app/widgets/target_icon.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

QString groupMonogramMark(const QString &name)
{
    const QList<uint> codePoints = name.toUcs4();
    for (const uint codePoint : codePoints) {
        // Whole code points are tested, so a letter stored as a surrogate pair stays intact; "- hk
        // 1" gives "H".
        if (U_GET_GC_MASK(UChar32(codePoint)) & (U_GC_L_MASK | U_GC_N_MASK)) {
            const char32_t found = codePoint;
            return QString::fromUcs4(&found, 1).toUpper();
        }
    }
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    // Without a boundary past the start, the whole name is the mark.
    return name.left(end > 0 ? end : name.size());
}

PackageIcon::PackageIcon(QString packageName, int size, QWidget *parent)
    : ui::View(parent)
    , _packageName(std::move(packageName))
{
    setFixedSize(size, size);
}

void PackageIcon::setPackageName(const QString &packageName)
{
    if (packageName == _packageName)
        return;
    _packageName = packageName;
    ++_generation;
    _image = QImage();
    update();
}
