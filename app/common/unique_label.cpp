/*
 * Makes a label unique by trimming it, cutting it to the length limit and, if it is taken,
 * appending the first free counter.
 */
#include "app/common/unique_label.h"

#include <QRegularExpression>

namespace unique_label_detail {

// The first `length` UTF-16 units of `text`, never ending inside a pair.
QString headOf(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace unique_label_detail

QString uniqueLabelFor(const QString &label, const QString &fallback,
                       const std::function<bool(const QString &candidate)> &taken)
{
    using unique_label_detail::headOf;
    QString base = label.trimmed();
    if (base.isEmpty())
        base = fallback.trimmed();
    base = headOf(base, kMaxLabelLength).trimmed();
    if (!taken(base))
        return base;

    static const QRegularExpression counter(QStringLiteral("\\(([0-9]{1,9})\\)$"));
    qint64 next = 1;
    if (const auto match = counter.match(base); match.hasMatch()) {
        // A taken "Home(2)" goes on counting from its own number: base becomes "Home" and the
        // first candidate is "Home(3)".
        next = match.capturedView(1).toLongLong() + 1;
        base.truncate(match.capturedStart(0));
    }
    for (;; ++next) {
        const QString suffix = u'(' + QString::number(next) + u')';
        // The base gives way to the suffix, so a longer counter shortens the name and not the
        // number.
        const QString candidate = headOf(base, kMaxLabelLength - suffix.size()) + suffix;
        if (!taken(candidate))
            return candidate;
    }
}
