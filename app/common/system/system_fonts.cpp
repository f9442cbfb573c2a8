/*
 * Lists the installed font families for display, reading them on a worker and cleaning the names
 * there. `loadSystemFontFamilies` goes through a replaceable reader and turns a failure into an
 * empty list, so its callers need no error handling.
 */
#include "app/common/system/system_fonts.h"

#include "app/foundation/text/common_print.h"
#include "app/common/tasks/background_tasks.h"
#include "platform/fonts/fontconfig_families.h"

#include <QSet>

#include <algorithm>

namespace {

QStringList readSystemFontFamilies()
{
    return sortFontFamilies(fonts::fontconfigFamilyNames());
}

} // namespace

FontFamiliesReader &systemFontFamiliesReader()
{
    static FontFamiliesReader reader = [] { return runBackgroundJob(&readSystemFontFamilies); };
    return reader;
}

QCoro::Task<QStringList> loadSystemFontFamilies()
{
    try {
        // Works on a copy, so replacing the shared reader during the wait does not destroy the
        // function that is still running.
        const FontFamiliesReader reader = systemFontFamiliesReader();
        co_return co_await reader();
    } catch (...) {
        commonPrint().log(QStringLiteral("loadSystemFontFamilies: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
    co_return QStringList();
}

QStringList sortFontFamilies(const QStringList &names)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'.'))
            continue;
        // The lower-case key only detects duplicates; the spelling kept is the first one met. "
        // Noto Sans", ".Hidden", "arial", "noto sans" gives "arial", "Noto Sans".
        const QString key = trimmed.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(trimmed);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return kept;
}
