#include "app/common/unique_label.h"

namespace unique_label_detail {

// The first `n` code units of `text`, one fewer when the cut would leave half
// of a surrogate pair behind.
QString headOf(const QString &text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// The length of a trailing "(digits)" counter of one to nine ASCII digits,
// 0 when there is none; `value` gets the counter.
qsizetype trailingCounter(const QString &text, qint64 &value)
{
    if (!text.endsWith(u')'))
        return 0;
    qsizetype i = text.size() - 1;
    qsizetype digits = 0;
    while (i > 0 && digits <= 9 && text.at(i - 1) >= u'0' && text.at(i - 1) <= u'9') {
        --i;
        ++digits;
    }
    if (digits < 1 || digits > 9 || i < 1 || text.at(i - 1) != u'(')
        return 0;
    value = text.mid(i, digits).toLongLong();
    return digits + 2;
}

} // namespace unique_label_detail

QString uniqueLabelFor(const std::optional<QString> &label, const QString &fallback,
                       const std::function<bool(const QString &candidate)> &isTaken)
{
    using namespace unique_label_detail;
    const QString wanted = label ? label->trimmed() : QString();
    const QString base = headOf(wanted.isEmpty() ? fallback.trimmed() : wanted, kLabelMaxLength).trimmed();
    if (!isTaken(base))
        return base;

    qint64 counter = 0;
    const QString stem = base.chopped(trailingCounter(base, counter));
    for (qint64 n = counter + 1;; ++n) {
        const QString suffix = u'(' + QString::number(n) + u')';
        const QString candidate = headOf(stem, kLabelMaxLength - suffix.size()) + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
}
