/*
 * Answers each start-up check with the same default verdict and turns verdicts into text; nothing
 * is kept between calls.
 */
#include "app/startup_data/startup/boot_guard.h"

namespace boot_guard_detail {

QString nameOf(BootRecovery recovery)
{
    switch (recovery) {
    case BootRecovery::none:
        break;
    }
    return QStringLiteral("none");
}

} // namespace boot_guard_detail

QString toString(BootRecovery recovery)
{
    return QStringLiteral("BootRecovery.") + boot_guard_detail::nameOf(recovery);
}

QString BootDecision::toString() const
{
    // The multi-argument arg fills the markers in one pass, so a "%1" inside the exit text stays
    // as it is.
    return QStringLiteral("BootDecision(%1, failures: %2, profile: %3, confirmed: %4, exit: %5)")
        .arg(boot_guard_detail::nameOf(recovery), QString::number(failures),
             profile ? QString::number(*profile) : QStringLiteral("null"),
             confirmed ? QStringLiteral("true") : QStringLiteral("false"), exit.value_or(QStringLiteral("-")));
}

QCoro::Task<BootDecision> BootGuard::evaluate(bool, std::optional<qint64>)
{
    co_return BootDecision{};
}

BootGuard &bootGuard()
{
    // Built on the first call; later calls give the same object.
    static BootGuard instance;
    return instance;
}
