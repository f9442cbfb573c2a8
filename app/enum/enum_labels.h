#pragma once

// The localised labels of enumerations that screens and the tray menu show:
// each value reads the text of its message key in the current locale.

#include "app/enum/key_enums.h"
#include "app/enum/settings_enums.h"
#include "app/enum/theme_enums.h"
#include "app/enum/ui_enums.h"

#include <QString>

[[nodiscard]] QString label(HotAction action);
[[nodiscard]] QString label(PageLabel page);
[[nodiscard]] QString label(RestoreStrategy strategy);
[[nodiscard]] QString label(DynamicSchemeVariant variant);
