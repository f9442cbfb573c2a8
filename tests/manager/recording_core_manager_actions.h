/*
 * Records core manager actions instead of carrying them out. The overrides append to one shared
 * list, so a test can compare the operations, their values and their order across the whole
 * interface.
 */
#pragma once

#include "app/manager/core_manager_actions.h"
#include "app/models/core_results.h"

#include <QStringList>

#include <functional>

// Keeps every call of the core manager as a line: the operation's name and,
// for those with arguments, their values.
class RecordingCoreManagerActions : public CoreManagerActions
{
public:
    QStringList calls;

    void holdUpdatingAction() override { calls.append(QStringLiteral("holdUpdatingAction")); }
    void startCoreSync() override { calls.append(QStringLiteral("startCoreSync")); }
    void stopCoreSync() override { calls.append(QStringLiteral("stopCoreSync")); }
    void setDelay(const Delay &delay) override { calls.append(QStringLiteral("setDelay ") + delay.name); }
    void updateGroupsDebounce() override { calls.append(QStringLiteral("updateGroupsDebounce")); }
    QCoro::Task<> handleCoreUpdate(QString type, bool updating, bool skipped, std::optional<QString> error) override
    {
        // Type `geo`, updating, not skipped and without an error gives "handleCoreUpdate geo
        // updating run none". The values are filled in by one arg() call, so a percent sign in one
        // of them is not taken for a placeholder.
        calls.append(QStringLiteral("handleCoreUpdate %1 %2 %3 %4")
                         .arg(type, updating ? QStringLiteral("updating") : QStringLiteral("done"),
                              skipped ? QStringLiteral("skipped") : QStringLiteral("run"),
                              error.value_or(QStringLiteral("none"))));
        co_return;
    }

    // Compares whole lines, so an operation with arguments has to be given with its values.
    [[nodiscard]] int count(const QString &call) const { return int(calls.count(call)); }
};
