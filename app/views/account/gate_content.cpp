/*
 * Reduces the watched account and settings state to the one page the gate shows; the checks run in
 * order and the first that applies decides.
 */
#include "app/views/account/gate_content.h"

#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

GateContent gateContent(cells::Ref &ref)
{
    const LmAccountState account = ref.watch(lmAccountStateProvider);
    if (!account.setUp)
        return {GateShows::program};
    // Version 0 shows the program even in the loggedOut stage; from 1 on, the stage decides.
    if (ref.watch(appSettingProvider).acceptedDisclaimerVersion < 1)
        return {GateShows::program};
    switch (account.stage) {
    case LmAuthStage::initializing:
        return {GateShows::loading};
    case LmAuthStage::loggedOut:
    case LmAuthStage::twoFactor:
        return {GateShows::login};
    case LmAuthStage::loggedIn:
        break;
    }
    return {GateShows::program};
}
