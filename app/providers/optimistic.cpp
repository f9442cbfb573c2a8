#include "app/providers/optimistic.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/message_lookup.h"
#include "app/providers/dialogs.h"

namespace optimistic {

Writes::Writes(std::function<void()> onSettled)
    : _onSettled(std::move(onSettled))
{
}

bool Writes::admit()
{
    if (_inFlight == 0)
        return true;
    _heldBack = true;
    return false;
}

void Writes::settle(bool failed)
{
    // A failed write may leave the state apart from the database (a newer
    // value that failed too, or one never stored): bring it back in line.
    if (failed)
        _heldBack = true;
    if (--_inFlight > 0 || !_heldBack)
        return;
    _heldBack = false;
    if (!_onSettled)
        return;
    try {
        _onSettled();
    } catch (...) {
        cells::reportError(QStringLiteral("re-read"), std::current_exception());
    }
}

void _reportOptimisticFailure(const std::exception_ptr &error)
{
    commonPrint().log(QStringLiteral("Optimistic database write failed: ") + compactError(error), LogLevel::warning);
    dialogs().showNotifier(lookupMessage(QStringLiteral("databaseWriteFailedTip")), MessageLevel::error);
}

void _reportReread(const std::exception_ptr &error)
{
    commonPrint().log(QStringLiteral("Database read-back failed: ") + compactError(error), LogLevel::warning);
}

QCoro::Task<> reportedWrite(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (...) {
        _reportOptimisticFailure(std::current_exception());
    }
}

} // namespace optimistic
