#pragma once

// The one way to select a proxy by hand (a tap on a proxy card, the account
// portal): Selector, URLTest and Fallback groups store the pick and tell the
// core after the action's debounce; a tap on the pinned proxy of a URLTest or
// Fallback group clears the pin (the core's pick then holds). LoadBalance and
// Relay groups take no pick: a warning notice says so, and nothing is stored
// or sent.

#include "app/enum/core_enums.h"

#include <QString>

namespace cells {
class ProviderContainer;
}

void selectGroupProxy(cells::ProviderContainer &container, const QString &groupName, GroupType groupType,
                      const QString &proxyName);
