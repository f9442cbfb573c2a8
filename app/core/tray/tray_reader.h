#pragma once

// What the status-bar menu reads of the application when it is built, and
// the commands its rows run when chosen. The state container's adapter
// implements it over the tray delays and selected-proxy cells and the
// common, setup, system and proxies actions.

#include "app/enum/core_enums.h"
#include "app/models/group.h"
#include "app/foundation/records/collections.h"
#include "app/models/shell_state.h"

#include <QList>
#include <QString>

#include <optional>


class TrayReader
{
public:
    virtual ~TrayReader() = default;

    [[nodiscard]] virtual TrayDelays trayDelays() = 0;
    // The proxy selected in the group, none when there is none.
    [[nodiscard]] virtual std::optional<QString> selectedProxyName(const QString &groupName) = 0;

    // Starts proxying when stopped, stops it when running.
    virtual void toggleRunning() = 0;
    // Toggles the traffic speed in the status-bar title.
    virtual void updateSpeedStatistics() = 0;
    virtual void changeMode(Mode mode) = 0;
    // Each toggles its setting.
    virtual void updateTun() = 0;
    virtual void updateSystemProxy() = 0;
    virtual void updateAutoLaunch() = 0;
    // Puts the proxy environment command of the local mixed port on the
    // clipboard.
    virtual void copyProxyEnv() = 0;
    // Exits through the exit coordinator.
    virtual void handleExit() = 0;
    virtual void changeProxy(const QString &groupName, const QString &proxyName) = 0;
    // Latency tests of the groups' members.
    virtual void delayTestGroups(const QList<Group> &groups) = 0;
};
