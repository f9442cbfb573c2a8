/*
 * Follows log lines from the shared printer to the console and to an attached listener, then
 * checks which text an error is reduced to. The fixture captures the console and collects listener
 * calls in a list, so a test can compare both paths. Lines logged on a worker thread reach the
 * listener only through the event loop.
 */
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct Entry
{
    LogLevel level;
    QString line;
};

class CommonPrintTest : public ::testing::Test
{
protected:
    // The listener captures the fixture, while the printer outlives it. Without detaching, a later
    // log line would write into a destroyed list.
    void TearDown() override { commonPrint().detach(); }
    LogCapture console;
    QList<Entry> entries;
    void attachList()
    {
        commonPrint().attach([this](LogLevel level, const QString &line) { entries.append({level, line}); });
    }
};

TEST_F(CommonPrintTest, ConsoleOnlyUntilAttached)
{
    commonPrint().log(QStringLiteral("early"));
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("[APP] early")});
    EXPECT_TRUE(entries.isEmpty());

    attachList();
    commonPrint().log(QStringLiteral("later"), LogLevel::warning);
    commonPrint().log(QStringLiteral("plain"));
    // Attaching replays nothing: "early" is missing, and only the two later lines count.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].line, QStringLiteral("[APP] later"));
    EXPECT_EQ(entries[0].level, LogLevel::warning);
    EXPECT_EQ(entries[1].level, LogLevel::info);
}

TEST_F(CommonPrintTest, WorkerLinesReachTheListOnTheEventLoop)
{
    attachList();
    QThread *worker = QThread::create([] { commonPrint().log(QStringLiteral("from worker")); });
    worker->start();
    // A QThread must have finished before it is deleted, so the wait has to come first.
    worker->wait();
    delete worker;
    // The worker is done, yet its line is still queued for this thread. Only processEvents()
    // delivers it, so the listener never runs on the worker.
    EXPECT_TRUE(entries.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].line, QStringLiteral("[APP] from worker"));
}

class ShortFailure : public std::runtime_error, public CompactDescribable
{
public:
    ShortFailure()
        : std::runtime_error("long description")
    {
    }
    QString compactText() const override { return QStringLiteral("ShortFailure(timeout, HTTP 404)"); }
};

TEST(CompactError, UsesTheShortFormWhereThereIsOne)
{
    EXPECT_EQ(compactError(ShortFailure()), QStringLiteral("ShortFailure(timeout, HTTP 404)"));
    EXPECT_EQ(compactError(MessageException(QStringLiteral("Shown as is"))), QStringLiteral("Shown as is"));
    EXPECT_EQ(compactError(std::make_exception_ptr(std::runtime_error("plain"))), QStringLiteral("plain"));
}

} // namespace
