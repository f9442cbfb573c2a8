#pragma once

// The hot-key manager's commands over the action objects of the state
// container, read at each call.

#include "app/manager/hot_key_manager_actions.h"

#include <memory>

class GlobalState;

[[nodiscard]] std::shared_ptr<HotKeyManagerActions> makeAppHotKeyManagerActions(GlobalState &state);
