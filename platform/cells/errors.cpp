/*
 * Holds one process-wide reporter and passes reported failures to it, or to a Qt warning while it
 * is empty; a failure's text is found by rethrowing it.
 */
#include "platform/cells/errors.h"

#include <QDebug>

namespace cells {

namespace errors_detail {

ErrorReporter &installedReporter()
{
    // Constructed on the first call, so a report made during static initialisation already finds
    // it, empty.
    static ErrorReporter reporter;
    return reporter;
}

void defaultReport(const QString &where, const std::exception_ptr &error)
{
    qWarning().noquote() << QStringLiteral("exception: %1: %2").arg(where, errorText(error));
}

} // namespace errors_detail

StateError::StateError(const QString &message)
    : std::logic_error(message.toStdString())
    , _message(message)
{
}

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("no error");
    try {
        // StateError is caught ahead of its base std::exception, so its QString comes back without
        // a UTF-8 round trip.
        std::rethrow_exception(error);
    } catch (const StateError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

ErrorReporter setErrorReporter(ErrorReporter reporter)
{
    return std::exchange(errors_detail::installedReporter(), std::move(reporter));
}

void reportError(const QString &where, const std::exception_ptr &error) noexcept
{
    // An exception leaving this noexcept function would terminate the process, so the default path
    // is inside the try too.
    try {
        const auto &reporter = errors_detail::installedReporter();
        if (reporter)
            reporter(where, error);
        else
            errors_detail::defaultReport(where, error);
    } catch (...) {
        // A reporter that fails has nobody left to tell.
    }
}

} // namespace cells
