/*
 * Builds locales from codes, from subtags or from a Qt locale, and joins the parts back into a
 * name. These ways of building run through the constructor, which swaps retired language and
 * region codes for the current ones, so comparisons and names work on current codes.
 */
#include "app/l10n/locale.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

namespace locale_detail {

QString currentLanguage(const QString &code)
{
    static const QHash<QString, QString> retired{{QStringLiteral("in"), QStringLiteral("id")},
                                                 {QStringLiteral("iw"), QStringLiteral("he")},
                                                 {QStringLiteral("ji"), QStringLiteral("yi")},
                                                 {QStringLiteral("jw"), QStringLiteral("jv")},
                                                 {QStringLiteral("mo"), QStringLiteral("ro")}};
    // A code outside the table comes back unchanged. The match is case-sensitive, so "iw" becomes
    // "he" but "IW" stays.
    return retired.value(code, code);
}

std::optional<QString> currentRegion(const std::optional<QString> &code)
{
    static const QHash<QString, QString> retired{{QStringLiteral("BU"), QStringLiteral("MM")},
                                                 {QStringLiteral("DD"), QStringLiteral("DE")},
                                                 {QStringLiteral("FX"), QStringLiteral("FR")},
                                                 {QStringLiteral("TP"), QStringLiteral("TL")},
                                                 {QStringLiteral("YD"), QStringLiteral("YE")},
                                                 {QStringLiteral("ZR"), QStringLiteral("CD")}};
    // An absent region stays distinct from an empty one: `AppLocalizations::load` names a locale
    // with an empty country by its language alone.
    if (!code)
        return code;
    return retired.value(*code, *code);
}

} // namespace locale_detail

Locale::Locale(const QString &languageCode, const std::optional<QString> &countryCode)
    : _languageCode(locale_detail::currentLanguage(languageCode)),
      _countryCode(locale_detail::currentRegion(countryCode))
{
}

Locale Locale::fromSubtags(const QString &languageCode, const std::optional<QString> &scriptCode,
                           const std::optional<QString> &countryCode)
{
    Locale locale(languageCode, countryCode);
    // The constructor takes no script, so it is set afterwards, exactly as given.
    locale._scriptCode = scriptCode;
    return locale;
}

Locale Locale::fromQLocale(const QLocale &locale)
{
    // The tag names a script only where the language needs one (zh-Hant-HK);
    // the script Qt fills in for every locale is left out.
    const QStringList tag = locale.bcp47Name().split(u'-');
    std::optional<QString> script;
    // zh-Hant-HK has "Hant", four letters, as its second piece; in en-GB that piece has two, so no
    // script is set.
    if (tag.size() > 1 && tag[1].size() == 4)
        script = tag[1];
    std::optional<QString> country;
    // The tag can omit the territory (ru for Russia), so it is read from the Qt locale;
    // `AnyTerritory` leaves the country absent.
    if (locale.territory() != QLocale::AnyTerritory)
        country = QLocale::territoryToCode(locale.territory());
    return fromSubtags(QLocale::languageToCode(locale.language()), script, country);
}

QString Locale::localeName() const
{
    QString name = _languageCode;
    if (_scriptCode && !_scriptCode->isEmpty())
        name += u'_' + *_scriptCode;
    if (_countryCode && !_countryCode->isEmpty())
        name += u'_' + *_countryCode;
    return name;
}
