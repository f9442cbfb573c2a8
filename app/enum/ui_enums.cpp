/*
 * Maps the levels of notices and the tones of record rows to colour roles, and lookup services to
 * host names. The functions keep no state and return a role with an opacity, not a finished
 * colour, so the result follows whichever scheme the theme applies. Background and foreground
 * roles are picked in separate functions and must be changed as pairs to stay readable.
 */
#include "app/enum/ui_enums.h"

namespace ui_enums_detail {

// Opaque unless told otherwise; only tintColor passes an opacity.
constexpr ThemeColor role(ColorRole r, double opacity = 1.0)
{
    return ThemeColor{r, opacity};
}

} // namespace ui_enums_detail

using ui_enums_detail::role;

ThemeColor containerColor(MessageLevel level)
{
    // Only error has a container of its own; info, success and warning share the neutral one and
    // differ by iconColor.
    return level == MessageLevel::error ? role(ColorRole::errorContainer) : role(ColorRole::surfaceContainerHigh);
}

ThemeColor contentColor(MessageLevel level)
{
    return level == MessageLevel::error ? role(ColorRole::onErrorContainer) : role(ColorRole::onSurfaceVariant);
}

ThemeColor iconColor(MessageLevel level)
{
    // For info and error the icon has the same role as contentColor; success and warning stand out
    // from their text.
    switch (level) {
    case MessageLevel::info:
        return role(ColorRole::onSurfaceVariant);
    case MessageLevel::success:
        return role(ColorRole::primary);
    case MessageLevel::warning:
        return role(ColorRole::tertiary);
    case MessageLevel::error:
        return role(ColorRole::onErrorContainer);
    }
    return role(ColorRole::onSurfaceVariant);
}

std::optional<ThemeColor> accentColor(RecordTone tone)
{
    switch (tone) {
    case RecordTone::warning:
        return role(ColorRole::tertiary);
    case RecordTone::error:
        return role(ColorRole::error);
    // An empty result tells the caller that muted and neutral rows have no accent, which differs
    // from a transparent colour.
    default:
        return std::nullopt;
    }
}

std::optional<ThemeColor> tintColor(RecordTone tone)
{
    switch (tone) {
    case RecordTone::warning:
        // The role labelContainerColor uses for this tone, at a fifth of its strength, so the
        // label still shows against the tinted row.
        return role(ColorRole::tertiaryContainer, 0.2);
    case RecordTone::error:
        return role(ColorRole::errorContainer, 0.2);
    default:
        return std::nullopt;
    }
}

ThemeColor labelColor(RecordTone tone)
{
    // Each result is meant to sit on what labelContainerColor gives for the same tone, such as
    // onErrorContainer on errorContainer.
    switch (tone) {
    case RecordTone::muted:
        return role(ColorRole::outline);
    case RecordTone::neutral:
        return role(ColorRole::onSurfaceVariant);
    case RecordTone::warning:
        return role(ColorRole::onTertiaryContainer);
    case RecordTone::error:
        return role(ColorRole::onErrorContainer);
    }
    return role(ColorRole::onSurfaceVariant);
}

ThemeColor labelContainerColor(RecordTone tone)
{
    switch (tone) {
    case RecordTone::muted:
        return role(ColorRole::surfaceContainerHigh);
    case RecordTone::neutral:
        return role(ColorRole::surfaceContainerHighest);
    case RecordTone::warning:
        return role(ColorRole::tertiaryContainer);
    case RecordTone::error:
        return role(ColorRole::errorContainer);
    }
    return role(ColorRole::surfaceContainerHigh);
}

QString label(IpQualitySource source)
{
    switch (source) {
    case IpQualitySource::identMe:
        return QStringLiteral("ident.me");
    case IpQualitySource::ipApiCom:
        return QStringLiteral("ip-api.com");
    case IpQualitySource::ipQuery:
        return QStringLiteral("api.ipquery.io");
    case IpQualitySource::ipLocate:
        return QStringLiteral("iplocate.io");
    case IpQualitySource::proxyCheck:
        return QStringLiteral("proxycheck.io");
    case IpQualitySource::ipApiIs:
        return QStringLiteral("api.ipapi.is");
    }
    // A value outside the enum yields a null string.
    return {};
}
