#pragma once

// The labels the custom proxy form shows for its fields and the titles of
// the "Add setting" sheet's sections, in the current language.

#include "app/enum/proxy_field.h"

#include <QString>

[[nodiscard]] QString proxyFieldLabel(ProxyField field);
[[nodiscard]] QString optionSectionTitle(OptionSection section);
