#pragma once

// What start-up drives that later parts of the application own: the main
// window, the commands of the action layer, the disclaimer consent and the
// start-up error screen. Each is a narrow interface; the entry point installs
// the application's implementations, tests install recording fakes.

#include "app/models/appearance_props.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// The main window as start-up uses it.
class StartupWindow
{
public:
    virtual ~StartupWindow() = default;

    // Makes sure the window exists, hides its title bar above version 10,
    // applies the saved size, sets the minimum size and keeps closing under
    // the application's control.
    [[nodiscard]] virtual QCoro::Task<> init(int version, WindowProps props) = 0;
    [[nodiscard]] virtual QCoro::Task<> show() = 0;
    [[nodiscard]] virtual QCoro::Task<> hide() = 0;
    // The window of a failed start: initialised, a normal title bar, and
    // unless it is already visible sized to 680 x 580, centred, shown and
    // focused. The system's request to terminate then runs `onTerminate`.
    // Never raises: a failure is logged ("show init failure window failed ").
    [[nodiscard]] virtual QCoro::Task<> showInitFailure(std::function<void()> onTerminate) = 0;
};

// The commands of the action layer that start-up runs.
class StartupActions
{
public:
    virtual ~StartupActions() = default;

    // Shows the status-bar item.
    [[nodiscard]] virtual QCoro::Task<> updateTray() = 0;
    [[nodiscard]] virtual QCoro::Task<> autoUpdateProfiles() = 0;
    [[nodiscard]] virtual QCoro::Task<> autoCheckUpdate() = 0;
    // Switches launch at login on or off where it differs.
    [[nodiscard]] virtual QCoro::Task<> updateAutoLaunch(bool enabled) = 0;
    // The ordered exit; the settings are saved first when `saveSettings`.
    [[nodiscard]] virtual QCoro::Task<> handleExit(bool saveSettings) = 0;
    // Binds the socket, starts the core, waits for it and initialises it;
    // reports its own failure.
    [[nodiscard]] virtual QCoro::Task<> startCore() = 0;
    // Starts and initialises the core ahead, beside the first frame;
    // `startCore` then waits for that and shows what came of it.
    virtual void startCoreAhead() = 0;
    // Restores the running state on the first start.
    [[nodiscard]] virtual QCoro::Task<> initStatus() = 0;
    [[nodiscard]] virtual QCoro::Task<> autoUpdateResources() = 0;
    [[nodiscard]] virtual QCoro::Task<> refreshLocationPermissions() = 0;
};

// The disclaimer in consent mode: true when the user agreed, false when
// refused or closed.
class DisclaimerConsent
{
public:
    virtual ~DisclaimerConsent() = default;
    [[nodiscard]] virtual QCoro::Task<bool> requestConsent() = 0;
};

// What the start-up error screen shows and offers.
struct InitFailure
{
    QString error;
    QString stack;
    // Clears the application's data; raises when that failed.
    std::function<QCoro::Task<>()> clearData;
    std::function<QCoro::Task<>()> exit;
};

// The start-up error screen, shown in the main window instead of the root.
// "Clear data" asks for confirmation, runs `clearData` and, when that
// succeeded, `exit`; when it failed the screen shows why and stays.
// "Exit" runs `exit`.
class InitErrorPresenter
{
public:
    virtual ~InitErrorPresenter() = default;
    virtual void show(InitFailure failure) = 0;
};
