/*
 * Copies a text style and swaps only its font family.
 */
#include "app/widgets/text/monospace.h"

ui::TextStyle toJetBrainsMono(const ui::TextStyle &style)
{
    ui::TextStyle out = style;
    out.family = QString::fromLatin1(kJetBrainsMonoFamily);
    return out;
}
