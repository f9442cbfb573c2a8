#pragma once

#include <QString>

#include <optional>

class QLocale;

// A locale as the localisation frame sees it: a language code with an
// optional script and country code. Retired language and region codes (iw,
// in, ji, jw, mo; BU, DD, FX, TP, YD, ZR) are replaced by their current ones
// on construction, so "iw" compares as "he".
class Locale
{
public:
    explicit Locale(const QString &languageCode, const std::optional<QString> &countryCode = std::nullopt);
    [[nodiscard]] static Locale fromSubtags(const QString &languageCode, const std::optional<QString> &scriptCode,
                                            const std::optional<QString> &countryCode);
    // The language, the script where the locale's tag names one, and the
    // territory of a Qt locale.
    [[nodiscard]] static Locale fromQLocale(const QLocale &locale);

    [[nodiscard]] const QString &languageCode() const { return _languageCode; }
    [[nodiscard]] const std::optional<QString> &scriptCode() const { return _scriptCode; }
    [[nodiscard]] const std::optional<QString> &countryCode() const { return _countryCode; }

    // The language code, then the script and the country code where they are
    // present and not empty, each after "_": zh_Hans_CN.
    [[nodiscard]] QString localeName() const;

    bool operator==(const Locale &) const = default;

private:
    QString _languageCode;
    std::optional<QString> _scriptCode;
    std::optional<QString> _countryCode;
};
