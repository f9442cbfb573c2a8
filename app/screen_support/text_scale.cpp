/*
 * Forwards both size conversions to the look that is current at the call.
 */
#include "app/screen_support/text_scale.h"

#include "platform/ui/look/look.h"

namespace NumExt {

double ap(double value)
{
    return ui::Look::current()->ap(value);
}

double mAp(double value)
{
    return ui::Look::current()->mAp(value);
}

} // namespace NumExt
