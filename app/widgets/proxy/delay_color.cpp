#include "app/widgets/proxy/delay_color.h"

#include "platform/ui/look/colors.h"

namespace ColorSchemeExtension {

QColor delayColor(const colour::ColorScheme &scheme, int delayMs)
{
    // 0 and below are failed tests (timeouts are -1), never a fast answer.
    if (delayMs < 1)
        return ui::toQColor(scheme.error);
    return delayMs >= 600 ? warning(scheme) : success(scheme);
}

} // namespace ColorSchemeExtension
