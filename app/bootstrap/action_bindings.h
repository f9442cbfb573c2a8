#pragma once

// The application's own forms of what start-up drives: the commands of the
// action layer, read from the state container at each call, and the main
// window over the application's window handle. The disclaimer is the
// disclaimer page (app/views/tools), the error screen the start-up error
// application (app/shell).

#include "app/bootstrap/startup_seams.h"
#include "app/manager/core_manager_actions.h"

#include <memory>

class GlobalState;

// The action objects behind each start-up command; launch at login goes
// through the login-item channel, the location permission through its cell.
[[nodiscard]] std::shared_ptr<StartupActions> makeAppStartupActions(GlobalState &state);

// What the core manager asks of the setup, proxies, geodata and updating
// actions.
[[nodiscard]] std::shared_ptr<CoreManagerActions> makeAppCoreManagerActions(GlobalState &state);

// `appWindow()`; the start-up failure window ends the process through its own
// exit of a failed start.
[[nodiscard]] std::shared_ptr<StartupWindow> makeAppStartupWindow();
