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
    // Runs inside fullSetup, for tests that look at the state it finds.
    std::function<void()> onFullSetup;

    void holdUpdatingAction() override { calls.append(QStringLiteral("holdUpdatingAction")); }
    QCoro::Task<> fullSetup() override
    {
        calls.append(QStringLiteral("fullSetup"));
        if (onFullSetup)
            onFullSetup();
        co_return;
    }
    void updateConfigDebounce() override { calls.append(QStringLiteral("updateConfigDebounce")); }
    void applyProfileDebounce() override { calls.append(QStringLiteral("applyProfileDebounce")); }
    void setDelay(const Delay &delay) override { calls.append(QStringLiteral("setDelay ") + delay.name); }
    void updateGroupsDebounce() override { calls.append(QStringLiteral("updateGroupsDebounce")); }
    QCoro::Task<> handleCoreUpdate(QString type, bool updating, bool skipped, std::optional<QString> error) override
    {
        calls.append(QStringLiteral("handleCoreUpdate %1 %2 %3 %4")
                         .arg(type, updating ? QStringLiteral("updating") : QStringLiteral("done"),
                              skipped ? QStringLiteral("skipped") : QStringLiteral("run"),
                              error.value_or(QStringLiteral("none"))));
        co_return;
    }

    [[nodiscard]] int count(const QString &call) const { return int(calls.count(call)); }
};
