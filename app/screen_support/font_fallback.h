#pragma once

// The fallback families of the whole application: the system UI font after
// a chosen family, the platform's own fallbacks, then the Han font that
// suits the user's script, so that Chinese, Japanese and Korean text is set
// in the forms its reader expects.
//
//   QFont font;
//   font.setFamilies(QStringList{chosen} + appFontFamilyFallback(chosen, {appLocale, systemLocales...}));

#include <QStringList>

#include <optional>

enum class HanVariant { simplified, traditional, japanese, korean };

// The first tag (BCP 47, "zh-Hant-TW"; "_" accepted) whose language is zh,
// ja or ko decides; simplified when none does. Chinese is traditional with
// the script Hant, simplified with Hans, else traditional exactly for the
// regions TW, HK and MO.
[[nodiscard]] HanVariant hanVariantOf(const QStringList &localeTags);

// The font families of the platform that the fallback is built from.
struct FontPlatform
{
    // The family of the platform's default body text (the system UI font).
    QString baseFamily;
    // That style's own fallback families.
    QStringList baseFallback;
    // The installed families, as the font database reports them.
    QStringList installed;

    // The system font and the installed families from Qt's font database
    // (fontconfig).
    [[nodiscard]] static FontPlatform fromSystem();
};

// The Han families tried for a variant, most wanted first.
[[nodiscard]] QStringList hanFamilyCandidates(HanVariant variant);

// `fontFamily` is the family chosen in the theme settings (none: the system
// font); `localeTags` the preferred locales in order.
[[nodiscard]] QStringList appFontFamilyFallback(const std::optional<QString> &fontFamily,
                                                const QStringList &localeTags, const FontPlatform &platform);
[[nodiscard]] QStringList appFontFamilyFallback(const std::optional<QString> &fontFamily,
                                                const QStringList &localeTags);

// The kit's UI family when it is installed: Debian's default sans face is
// wide enough to cut the titles the layouts were measured for.
inline constexpr char kUiFontFamily[] = "Noto Sans";

// The families of the application's text: a chosen family with its
// fallback; else the UI family with the Han fallback when it is installed;
// else none (the system font).
[[nodiscard]] QStringList appFontFamilies(const std::optional<QString> &fontFamily, const QStringList &localeTags,
                                          const FontPlatform &platform);
[[nodiscard]] QStringList appFontFamilies(const std::optional<QString> &fontFamily, const QStringList &localeTags);
