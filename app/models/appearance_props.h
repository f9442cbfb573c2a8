#pragma once

// How the application looks and where its window sits: the theme, the look
// of the proxies page and the saved window geometry.

#include "app/enum/settings_enums.h"
#include "app/enum/theme_enums.h"
#include "app/foundation/records/record.h"

#include <QSizeF>

struct TextScale : Record<TextScale>
{
    bool enable = false;
    double scale = 1.0;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&TextScale::enable, "enable"), field(&TextScale::scale, "scale")};
    }
    static constexpr std::string_view typeName = "TextScale";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static TextScale fromJson(const Json &json);
};
REC_EXTERN(TextScale);

// Seed colours are 32-bit ARGB values, alpha in the top byte.
inline constexpr qint64 defaultPrimaryColor = 4292395203;
[[nodiscard]] const QList<qint64> &defaultPrimaryColors();

struct ThemeProps : Record<ThemeProps>
{
    // The default section has a chosen colour, while a stored section
    // without the key has none.
    std::optional<qint64> primaryColor = defaultPrimaryColor;
    QList<qint64> primaryColors = defaultPrimaryColors();
    ThemeMode themeMode = ThemeMode::dark;
    DynamicSchemeVariant schemeVariant = DynamicSchemeVariant::content;
    bool pureBlack = false;
    bool sidebarBlur = true;
    TextScale textScale;
    // None: the default font.
    std::optional<QString> fontFamily;

    static std::optional<qint64> primaryColorFromJson(const Json &object);

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ThemeProps::primaryColor, "primaryColor").readWith(&ThemeProps::primaryColorFromJson),
            field(&ThemeProps::primaryColors, "primaryColors"),
            field(&ThemeProps::themeMode, "themeMode"),
            field(&ThemeProps::schemeVariant, "schemeVariant"),
            field(&ThemeProps::pureBlack, "pureBlack"),
            field(&ThemeProps::sidebarBlur, "sidebarBlur"),
            field(&ThemeProps::textScale, "textScale"),
            field(&ThemeProps::fontFamily, "fontFamily", "systemFontFamily"),
        };
    }
    static constexpr std::string_view typeName = "ThemeProps";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ThemeProps fromJson(const Json &json);
    // Salvages damaged entries ("theme settings"); null gives the default section.
    [[nodiscard]] static ThemeProps safeFromJson(const Json &json);
};
REC_EXTERN(ThemeProps);

// The stored icon style, with the texts of older versions; anything else
// (another text, a number, nothing) is filled. Never fails.
[[nodiscard]] ProxiesIconStyle proxiesIconStyleSafeFromJson(const Json &value);

struct ProxiesStyleProps : Record<ProxiesStyleProps>
{
    ProxiesType type = ProxiesType::tab;
    ProxiesSortType sortType = ProxiesSortType::none;
    ProxiesLayout layout = ProxiesLayout::standard;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::filled;
    ProxyCardType cardType = ProxyCardType::shrink;
    // Leave out proxies whose last delay test timed out.
    bool hideTimeoutProxies = false;

    static ProxiesIconStyle iconStyleFromJson(const Json &object);

    static auto fields()
    {
        using namespace rec;
        using P = ProxiesStyleProps;
        return rec::FieldList{
            field(&P::type, "type"),         field(&P::sortType, "sortType"),
            field(&P::layout, "layout"),     field(&P::iconStyle, "iconStyle").readWith(&P::iconStyleFromJson),
            field(&P::cardType, "cardType"), field(&P::hideTimeoutProxies, "hideTimeoutProxies"),
        };
    }
    static constexpr std::string_view typeName = "ProxiesStyleProps";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Null gives the default section.
    [[nodiscard]] static ProxiesStyleProps fromJson(const Json &json);
};
REC_EXTERN(ProxiesStyleProps);

inline constexpr QSizeF defaultWindowSize{680.0, 580.0};

struct WindowProps : Record<WindowProps>
{
    double width = 0.0;
    double height = 0.0;
    std::optional<double> top;
    std::optional<double> left;
    std::optional<double> scale;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&WindowProps::width, "width"), field(&WindowProps::height, "height"), field(&WindowProps::top, "top"),
            field(&WindowProps::left, "left"),   field(&WindowProps::scale, "scale"),
        };
    }
    static constexpr std::string_view typeName = "WindowProps";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Null gives the default section.
    [[nodiscard]] static WindowProps fromJson(const Json &json);

    // The saved size, or the default size when none was saved (either side
    // not above 0).
    [[nodiscard]] QSizeF size() const;
};
REC_EXTERN(WindowProps);
