/*
 * Gives readers the address of the one controller that `coreController()` returns.
 */
#include "app/core/core_handler_provider.h"

#include "app/core/core_controller.h"

const cells::Provider<CoreController *> coreHandlerProvider{
    "coreHandlerProvider", [](cells::Ref &) { return &coreController(); }, cells::Lifetime::keepAlive};
