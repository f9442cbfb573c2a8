/*
 * Reads the nearest icon theme; without one no field is set, so readers need their own fallbacks.
 */
#include "app/icons/icon_theme.h"

IconThemeData IconTheme::of(QWidget *reader)
{
    const IconTheme *theme = dependOn(reader);
    return theme ? theme->value() : IconThemeData{};
}
