#pragma once

// The commands the hot-key manager runs: those of the global hot keys and
// the window's close shortcut. Start-up binds them to the common, system,
// setup, proxies and profiles actions; tests give a recording one.

#include "app/enum/core_enums.h"
#include "app/models/group.h"

#include <QCoroTask>
#include <QList>

class HotKeyManagerActions
{
public:
    virtual ~HotKeyManagerActions() = default;

    // Starts or stops proxying.
    virtual void toggleRunning() = 0;
    // Shows the main window when hidden, hides it when shown.
    [[nodiscard]] virtual QCoro::Task<> updateVisible() = 0;
    // The next outbound mode: rule, global, direct, rule...
    virtual void updateMode() = 0;
    // Flips the system-proxy setting.
    virtual void updateSystemProxy() = 0;
    // Flips TUN.
    virtual void updateTun() = 0;
    virtual void changeMode(Mode mode) = 0;
    [[nodiscard]] virtual QCoro::Task<> delayTestGroups(QList<Group> groups) = 0;
    // Updates every subscription profile; a failure reaches the caller.
    [[nodiscard]] virtual QCoro::Task<> updateProfiles() = 0;
    // The proxy environment command on the clipboard.
    [[nodiscard]] virtual QCoro::Task<> copyProxyEnv() = 0;
    // The ordered exit.
    [[nodiscard]] virtual QCoro::Task<> handleExit() = 0;
    // The window's close: hides it when minimise-on-exit is on or
    // `allowExit` is false, else exits.
    [[nodiscard]] virtual QCoro::Task<> handleClose(bool allowExit) = 0;
};
