#pragma once

// A setup action that records what it is asked to do and answers as told:
// the running state and the profile application belong to the setup
// action's own tests.

#include "app/actions/setup_action.h"
#include "tests/providers/providers_test_support.h"

#include <QStringList>

#include <exception>

namespace recordingsetup {

class RecordingSetupAction : public SetupAction
{
public:
    using SetupAction::SetupAction;

    QCoro::Task<bool> setRunning(bool running, SetRunningOptions options) override
    {
        calls.append(QStringLiteral("setRunning(%1, initialize: %2)")
                         .arg(running ? QStringLiteral("true") : QStringLiteral("false"),
                              options.initialize ? QStringLiteral("true") : QStringLiteral("false")));
        if (failure)
            std::rethrow_exception(failure);
        co_return answer;
    }
    QCoro::Task<bool> runFullStart() override
    {
        calls.append(QStringLiteral("runFullStart"));
        co_await holdPass();
        co_return answer;
    }
    QCoro::Task<bool> applyProfile(ApplyProfileOptions options) override
    {
        calls.append(options.force ? QStringLiteral("applyProfile(force)") : QStringLiteral("applyProfile"));
        co_await holdPass();
        co_return answer;
    }

    QCoro::Task<bool> fullSetup() override
    {
        followed.append(QStringLiteral("fullSetup"));
        co_return true;
    }
    void updateConfigDebounce() override { followed.append(QStringLiteral("updateConfigDebounce")); }
    void applyProfileDebounce(ApplyProfileDebounceOptions) override
    {
        followed.append(QStringLiteral("applyProfileDebounce"));
    }

    QStringList calls;
    // The calls that follow the settings, apart.
    QStringList followed;
    bool answer = true;
    std::exception_ptr failure;
    // While set, the first pass waits on it.
    providertest::Gate *firstPass = nullptr;

private:
    QCoro::Task<> holdPass()
    {
        if (providertest::Gate *gate = std::exchange(firstPass, nullptr))
            co_await *gate;
    }
};

// The override that makes `setupActionProvider` a RecordingSetupAction;
// `into` receives it when it is made.
inline cells::Override recordingSetup(std::shared_ptr<RecordingSetupAction> &into)
{
    return setupActionProvider.overrideWith([&into](cells::Ref &ref) -> std::shared_ptr<SetupAction> {
        into = std::make_shared<RecordingSetupAction>(ref.container());
        return into;
    });
}

} // namespace recordingsetup
