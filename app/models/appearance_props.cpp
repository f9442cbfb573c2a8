/*
 * Turns the stored theme, proxies-page and window sections into records, and supplies the
 * fallbacks their data may need. Most keys go through the shared record reader driven by each
 * fields() table; the seed colour and the icon style have their own readers, because a missing key
 * or an old text needs a special rule there. The window size is checked when it is asked for, not
 * when it is read.
 */
#include "app/models/appearance_props.h"

#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(TextScale);
REC_INSTANTIATE(ThemeProps);
REC_INSTANTIATE(ProxiesStyleProps);
REC_INSTANTIATE(WindowProps);

REC_JSON_WRITERS(TextScale)

TextScale TextScale::fromJson(const Json &json)
{
    return rec::readJson<TextScale>(json);
}

const QList<qint64> &defaultPrimaryColors()
{
    // Opaque ARGB values exceed a signed 32-bit integer, hence qint64: 4294967040 is 0xFFFFFF00,
    // full alpha over yellow.
    static const QList<qint64> colors{4286141768, 4278430196,          4294967040, 4290496972,
                                      4289450903, defaultPrimaryColor, 4284896144};
    return colors;
}

std::optional<qint64> ThemeProps::primaryColorFromJson(const Json &object)
{
    const auto it = object.find("primaryColor");
    // Keeps a missing key apart from the member's initial value, defaultPrimaryColor.
    if (it == object.end())
        return std::nullopt;
    return rec::readValue<std::optional<qint64>>(*it);
}

REC_JSON_WRITERS(ThemeProps)

ThemeProps ThemeProps::fromJson(const Json &json)
{
    return rec::readJson<ThemeProps>(json);
}

ThemeProps ThemeProps::safeFromJson(const Json &json)
{
    return decodeSalvagingOrDefault<ThemeProps>(QStringLiteral("theme settings"), json);
}

ProxiesIconStyle proxiesIconStyleSafeFromJson(const Json &value)
{
    // Checked first so that a number or null never reaches the text conversion.
    if (!value.is_string())
        return ProxiesIconStyle::filled;
    const QString text = rec::fromJsonText(value);
    if (text == QLatin1String("plain") || text == QLatin1String("icon"))
        return ProxiesIconStyle::plain;
    if (text == QLatin1String("hidden") || text == QLatin1String("none"))
        return ProxiesIconStyle::hidden;
    return ProxiesIconStyle::filled;
}

ProxiesIconStyle ProxiesStyleProps::iconStyleFromJson(const Json &object)
{
    const auto it = object.find("iconStyle");
    return it == object.end() ? ProxiesIconStyle::filled : proxiesIconStyleSafeFromJson(*it);
}

REC_JSON_WRITERS(ProxiesStyleProps)

ProxiesStyleProps ProxiesStyleProps::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<ProxiesStyleProps>(json);
}

REC_JSON_WRITERS(WindowProps)

WindowProps WindowProps::fromJson(const Json &json)
{
    return rec::readJsonOrDefault<WindowProps>(json);
}

QSizeF WindowProps::size() const
{
    // One unusable side discards both: a saved 800 by 0 gives 680 by 580, not 800 by 580.
    if (width <= 0.0 || height <= 0.0)
        return defaultWindowSize;
    return {width, height};
}
