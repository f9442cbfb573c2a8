/*
 * Picks an ordered list of font families so that Han text gets the glyph forms of the reader's
 * script. Locale tags are parsed into language, script and region; the first Chinese, Japanese or
 * Korean one selects a variant, and the variant gives a short list of candidate families that is
 * checked against the installed ones. The overloads without a FontPlatform read the system's fonts
 * at each call and pass them on; the others depend on their arguments alone.
 */
#include "app/screen_support/font_fallback.h"

#include <QFont>
#include <QFontDatabase>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct LocaleTag
{
    QString language;
    QString script;
    QString region;
};

// Subtags after the language: a four-letter one is the script, a two-letter
// or three-digit one the region; variants and extensions are ignored.
LocaleTag parseLocaleTag(const QString &tag)
{
    // Empty parts are dropped, so a leading or doubled separator does no harm. "zh_hant_tw"
    // becomes zh, Hant and TW, the spellings that isTraditional compares with.
    const QStringList parts = tag.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    LocaleTag out;
    if (parts.isEmpty())
        return out;
    out.language = parts.first().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // The leading letter is required because a four-character subtag may also start with a
        // digit, as the variant in "de-1996".
        if (part.size() == 4 && out.script.isEmpty() && out.region.isEmpty() && part.front().isLetter())
            out.script = part.front().toUpper() + part.mid(1).toLower();
        else if ((part.size() == 2 && part.front().isLetter()) || (part.size() == 3 && part.front().isDigit())) {
            out.region = part.toUpper();
            // Nothing after the region counts, so a later two-letter subtag cannot replace it.
            break;
        } else if (part.size() == 1)
            break;
    }
    return out;
}

// The script outranks the region: "zh-Hans-HK" is simplified although HK is in the list below.
bool isTraditional(const LocaleTag &tag)
{
    if (tag.script == QLatin1String("Hant"))
        return true;
    if (tag.script == QLatin1String("Hans"))
        return false;
    return tag.region == QLatin1String("TW") || tag.region == QLatin1String("HK")
        || tag.region == QLatin1String("MO");
}

} // namespace

HanVariant hanVariantOf(const QStringList &localeTags)
{
    // Tags of other languages are passed over: en-US, ja-JP, zh-TW gives japanese.
    for (const QString &text : localeTags) {
        const LocaleTag tag = parseLocaleTag(text);
        if (tag.language == QLatin1String("ja"))
            return HanVariant::japanese;
        if (tag.language == QLatin1String("ko"))
            return HanVariant::korean;
        if (tag.language == QLatin1String("zh"))
            return isTraditional(tag) ? HanVariant::traditional : HanVariant::simplified;
    }
    return HanVariant::simplified;
}

QStringList hanFamilyCandidates(HanVariant variant)
{
    switch (variant) {
    case HanVariant::simplified:
        return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                QStringLiteral("WenQuanYi Zen Hei")};
    case HanVariant::traditional:
        return {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Source Han Sans TC"),
                QStringLiteral("AR PL UMing TW")};
    case HanVariant::japanese:
        return {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Source Han Sans JP"),
                QStringLiteral("IPAGothic")};
    case HanVariant::korean:
        return {QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Source Han Sans KR"),
                QStringLiteral("NanumGothic")};
    }
    // Each enumerator has returned by here. appFontFamilyFallback takes first() of the list, which
    // needs at least one name.
    return {};
}

FontPlatform FontPlatform::fromSystem()
{
    FontPlatform platform;
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    platform.baseFamily = system.family();
    platform.baseFallback = QFont::substitutes(platform.baseFamily);
    platform.installed = QFontDatabase::families();
    return platform;
}

QStringList appFontFamilyFallback(const std::optional<QString> &fontFamily, const QStringList &localeTags,
                                  const FontPlatform &platform)
{
    QStringList out;
    // Without a chosen family the system font is left out; appFontFamilies then puts kUiFontFamily
    // first instead.
    if (fontFamily && !platform.baseFamily.isEmpty())
        out << platform.baseFamily;
    out << platform.baseFallback;
    // The first installed candidate; with none installed the first name,
    // which fontconfig may still match through its aliases.
    const QStringList candidates = hanFamilyCandidates(hanVariantOf(localeTags));
    // The result has the candidate's spelling, also when the installed name differs in case.
    const auto installed = std::find_if(candidates.begin(), candidates.end(), [&](const QString &family) {
        return platform.installed.contains(family, Qt::CaseInsensitive);
    });
    out << (installed != candidates.end() ? *installed : candidates.first());
    return out;
}

QStringList appFontFamilyFallback(const std::optional<QString> &fontFamily, const QStringList &localeTags)
{
    return appFontFamilyFallback(fontFamily, localeTags, FontPlatform::fromSystem());
}

QStringList appFontFamilies(const std::optional<QString> &fontFamily, const QStringList &localeTags,
                            const FontPlatform &platform)
{
    if (fontFamily)
        return QStringList{*fontFamily} + appFontFamilyFallback(fontFamily, localeTags, platform);
    const QString ui = QString::fromLatin1(kUiFontFamily);
    // An empty list, without even the Han family, leaves the choice to the system font.
    if (!platform.installed.contains(ui, Qt::CaseInsensitive))
        return {};
    return QStringList{ui} + appFontFamilyFallback(std::nullopt, localeTags, platform);
}

QStringList appFontFamilies(const std::optional<QString> &fontFamily, const QStringList &localeTags)
{
    return appFontFamilies(fontFamily, localeTags, FontPlatform::fromSystem());
}
