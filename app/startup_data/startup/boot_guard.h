#pragma once

// The start-up guard's verdict on whether a crash-recovery step is needed
// before the app starts. This platform has no crash reports to read, so the
// verdict is always that none is.

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

enum class BootRecovery { none };

// "BootRecovery." and the name.
[[nodiscard]] QString toString(BootRecovery recovery);

struct BootDecision
{
    BootRecovery recovery = BootRecovery::none;
    int failures = 0;
    // The profile the recovery concerns.
    std::optional<qint64> profile;
    bool confirmed = false;
    // How the previous run ended, when a recovery knows it.
    std::optional<QString> exit;

    bool operator==(const BootDecision &) const = default;

    // "BootDecision(none, failures: 0, profile: null, confirmed: false, exit: -)".
    [[nodiscard]] QString toString() const;
};

class BootGuard
{
public:
    // `crashReporting` (the settings' flag) and `currentProfileId` are not
    // used on this platform.
    [[nodiscard]] QCoro::Task<BootDecision> evaluate(bool crashReporting, std::optional<qint64> currentProfileId);
};

// The process-wide guard.
BootGuard &bootGuard();
