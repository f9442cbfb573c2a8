/*
 * Reads a locale from its underscore form and gives the name to show for a locale, through a
 * message key where the table has one.
 */
#include "app/l10n/locale_text.h"

#include "app/foundation/text/message_lookup.h"

#include <QHash>
#include <QStringList>

std::optional<Locale> getLocaleForString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QStringList pieces = text->split(u'_');
    // "ru" is a language alone, "zh_CN" adds the country, and "zh_Hans_CN" has the script between
    // them; four or more pieces give no locale.
    switch (pieces.size()) {
    case 1:
        return Locale(pieces[0]);
    case 2:
        return Locale(pieces[0], pieces[1]);
    case 3:
        return Locale::fromSubtags(pieces[0], pieces[1], pieces[2]);
    default:
        return std::nullopt;
    }
}

QString label(const Locale &locale)
{
    static const QHash<QString, QString> keys{{QStringLiteral("en"), QStringLiteral("en")},
                                              {QStringLiteral("ja"), QStringLiteral("ja")},
                                              {QStringLiteral("ru"), QStringLiteral("ru")},
                                              {QStringLiteral("zh_CN"), QStringLiteral("zhCN")}};
    // The script is left out, so zh_Hans_CN finds the key zhCN just as zh_CN does. en_US is not in
    // the table and reads as "en_US".
    QString name = locale.languageCode();
    if (const auto &country = locale.countryCode(); country && !country->isEmpty())
        name += u'_' + *country;
    const auto key = keys.constFind(name);
    return key == keys.constEnd() ? name : lookupMessage(*key);
}
