/*
 * Writes each log line to the console and then passes it to an attached sink, and turns exceptions
 * into short texts. One mutex guards both the console writer and the sink and keeps lines from
 * mixing.
 */
#include "app/foundation/text/common_print.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace {

std::mutex &printMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool onEventLoopThread()
{
    // Without an application there is no event loop to queue on, so every thread counts as the
    // right one and the sink is called directly.
    const auto *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

CommonPrint &commonPrint()
{
    static CommonPrint instance;
    return instance;
}

void CommonPrint::log(const QString &message, LogLevel level)
{
    const QString line = QStringLiteral("[APP] ") + message;
    Sink sink;
    {
        std::lock_guard lock(printMutex());
        // The writer runs with the mutex held, and the mutex is not recursive, so a writer must
        // not log or call the other locking members.
        if (_console) {
            _console(line);
        } else {
            const QByteArray bytes = line.toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        // The copy lets the sink run after the lock is released, so it may log or detach itself. A
        // detach affects only lines that have not yet taken their copy.
        sink = _sink;
    }
    if (!sink)
        return;
    if (onEventLoopThread()) {
        sink(level, line);
        return;
    }
    // The log list is event-loop state: hand the entry over instead of
    // touching it from a worker.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [sink, level, line] { sink(level, line); }, Qt::QueuedConnection);
}

void CommonPrint::attach(Sink sink)
{
    std::lock_guard lock(printMutex());
    _sink = std::move(sink);
}

void CommonPrint::detach()
{
    std::lock_guard lock(printMutex());
    _sink = nullptr;
}

bool CommonPrint::isAttached() const
{
    std::lock_guard lock(printMutex());
    return bool(_sink);
}

CommonPrint::ConsoleWriter CommonPrint::setConsoleWriter(ConsoleWriter writer)
{
    std::lock_guard lock(printMutex());
    // After the swap the parameter holds the former writer. Passing an empty writer brings
    // standard output back.
    std::swap(_console, writer);
    return writer;
}

QString compactError(const std::exception &error)
{
    // This cast goes sideways: it succeeds only for an exception object that also inherits
    // CompactDescribable.
    if (const auto *compact = dynamic_cast<const CompactDescribable *>(&error))
        return compact->compactText();
    return QString::fromUtf8(error.what());
}

QString compactError(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined, so it has to be caught before the try block.
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return compactError(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
