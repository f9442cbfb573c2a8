#pragma once

// What the proxies settings sheet shows, read from the cells in one place:
// the stored style (each section selects its field's card) and whether the
// group icon style section is offered (only in the list layout).
//
//   watch().part([this](cells::Ref &ref) { setContent(proxiesSettingContent(ref)); });

#include "app/models/appearance_props.h"

namespace cells {
class Ref;
}

struct ProxiesSettingContent
{
    ProxiesStyleProps style;
    bool showsIconStyle = false;

    friend bool operator==(const ProxiesSettingContent &, const ProxiesSettingContent &) = default;
};

[[nodiscard]] ProxiesSettingContent proxiesSettingContent(cells::Ref &ref);
