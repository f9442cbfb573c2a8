/*
 * Records hot-key commands instead of carrying them out. All of them append to one list, so the
 * order across plain and coroutine commands can be compared. The coroutines wait for nothing, and
 * only the profile update can be made to fail.
 */
#pragma once

#include "app/manager/hot_key_manager_actions.h"
#include "app/foundation/base/message_exception.h"

#include <QStringList>

#include <optional>

// Keeps every command the hot-key manager runs as a line: the command's
// name and, for those with arguments, their values. `updateProfiles` fails
// with `updateProfilesFailure` when one is set.
class RecordingHotKeyManagerActions : public HotKeyManagerActions
{
public:
    QStringList calls;
    std::optional<QString> updateProfilesFailure;

    void toggleRunning() override { calls.append(QStringLiteral("toggleRunning")); }
    QCoro::Task<> updateVisible() override
    {
        calls.append(QStringLiteral("updateVisible"));
        co_return;
    }
    void updateMode() override { calls.append(QStringLiteral("updateMode")); }
    void updateSystemProxy() override { calls.append(QStringLiteral("updateSystemProxy")); }
    void updateTun() override { calls.append(QStringLiteral("updateTun")); }
    void changeMode(Mode mode) override { calls.append(QStringLiteral("changeMode ") + enumName(mode)); }
    QCoro::Task<> delayTestGroups(QList<Group> groups) override
    {
        QStringList names;
        for (const Group &group : groups)
            names.append(group.name);
        // Groups are listed by name, in the order given and joined by commas. An empty list leaves
        // the command's name with its trailing space.
        calls.append(QStringLiteral("delayTestGroups ") + names.join(u','));
        co_return;
    }
    QCoro::Task<> updateProfiles() override
    {
        // Recorded before the throw, so a failed update is in the list too. The failure is not
        // cleared afterwards: further calls fail as well until the test resets it.
        calls.append(QStringLiteral("updateProfiles"));
        if (updateProfilesFailure)
            throw MessageException(*updateProfilesFailure);
        co_return;
    }
    QCoro::Task<> copyProxyEnv() override
    {
        calls.append(QStringLiteral("copyProxyEnv"));
        co_return;
    }
    QCoro::Task<> handleExit() override
    {
        calls.append(QStringLiteral("handleExit"));
        co_return;
    }
    QCoro::Task<> handleClose(bool allowExit) override
    {
        // The flag is written as a word: true gives "handleClose allowExit", false gives
        // "handleClose hide".
        calls.append(allowExit ? QStringLiteral("handleClose allowExit") : QStringLiteral("handleClose hide"));
        co_return;
    }
};
