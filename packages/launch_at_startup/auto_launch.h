#pragma once

// Launch at login, kept in step with the setting. The host answers the
// "launch_at_startup" channel with the desktop's autostart entry.

#include <QCoro/QCoroTask>

class MethodChannel;

class AutoLaunch
{
public:
    explicit AutoLaunch(MethodChannel &channel);

    // Whether the application starts at login ("launchAtStartupIsEnabled").
    [[nodiscard]] QCoro::Task<bool> isEnable();
    // Turns it on or off ("launchAtStartupSetEnabled" with
    // "setEnabledValue") and gives the host's answer.
    [[nodiscard]] QCoro::Task<bool> enable();
    [[nodiscard]] QCoro::Task<bool> disable();
    // Reads the state and, when it differs from `wanted`, starts the change
    // without waiting for it; a failed change is logged. A failure of the
    // read reaches the caller.
    [[nodiscard]] QCoro::Task<> updateStatus(bool wanted);

private:
    [[nodiscard]] QCoro::Task<bool> setEnabled(bool value);
    QCoro::Task<> changeInBackground(bool value);

    MethodChannel &_channel;
};

// The process-wide object on the process's "launch_at_startup" channel.
AutoLaunch &autoLaunch();
