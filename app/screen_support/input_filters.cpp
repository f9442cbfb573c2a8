/*
 * Builds text field limits as lists of small functions that applyInputFilters runs in turn, each
 * on the result of the one before.
 */
#include "app/screen_support/input_filters.h"

#include <QTextBoundaryFinder>

namespace input_filters_detail {

QString keepFirstCharacters(const QString &text, int n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0) {
        // n must be positive: the count starts at 1, so 0 would match nothing and keep the whole
        // text. limit() handles that case.
        if (++count == n)
            return text.left(finder.position());
    }
    return text;
}

} // namespace input_filters_detail

namespace TextInputLimits {

QList<TextInputFilter> limit(int n)
{
    return {[n](const QString &text) { return n <= 0 ? QString() : input_filters_detail::keepFirstCharacters(text, n); }};
}

QList<TextInputFilter> digitsOnly(int n)
{
    const TextInputFilter digits = [](const QString &text) {
        QString out;
        for (const QChar c : text) {
            // ASCII digits only; digits of other scripts are dropped.
            if (c >= u'0' && c <= u'9')
                out += c;
        }
        return out;
    };
    // Cutting comes last: digitsOnly(2) keeps "12" of "a1b2".
    return QList<TextInputFilter>{digits} + limit(n);
}

QList<TextInputFilter> policyName(int n)
{
    const TextInputFilter noCommas = [](QString text) { return text.remove(u','); };
    return QList<TextInputFilter>{noCommas} + limit(n);
}

} // namespace TextInputLimits

QString applyInputFilters(const QList<TextInputFilter> &filters, QString text)
{
    for (const auto &filter : filters)
        text = filter(text);
    return text;
}
