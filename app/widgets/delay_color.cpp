/*
 * Maps a delay to a scheme colour: -1 gives error, 0 and 599 success, 600 warning.
 */
#include "app/widgets/delay_color.h"

#include "platform/ui/colors.h"

namespace ColorSchemeExtension {

QColor delayColor(const colour::ColorScheme &scheme, int delayMs)
{
    if (delayMs < 0)
        return ui::toQColor(scheme.error);
    return delayMs >= 600 ? warning(scheme) : success(scheme);
}

} // namespace ColorSchemeExtension
