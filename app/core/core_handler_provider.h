#pragma once

// The one gateway to the core as a state cell: every action, cell and screen
// that needs the core reads the controller from here. Tests override it with
// a controller over a recording core.

#include "platform/cells/cells.h"

class CoreController;

extern const cells::Provider<CoreController *> coreHandlerProvider;
