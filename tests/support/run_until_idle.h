#pragma once

// Runs this thread's posted work until none is left: what was posted, what
// that posts in turn, the cells' microtasks and late deletions among it.
// The barrier before a check of a state the posted work leads to, or of a
// thing that did not happen, where everything runs on this thread and on
// clocks the test drives: once a round delivers nothing, nothing is queued.
//
//   core->release();
//   ASSERT_TRUE(runUntilIdle());
//   EXPECT_EQ(card->content().form, Form::address);

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace testsupport {

// Counts the events this thread's objects receive while it lives.
class DeliveryCount final : public QObject
{
public:
    DeliveryCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveryCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    DeliveryCount(const DeliveryCount &) = delete;
    DeliveryCount &operator=(const DeliveryCount &) = delete;

    int delivered = 0;

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        ++delivered;
        return false;
    }
};

// False when the work never runs out (each round posting more), which the
// guard stops instead of hanging the test.
[[nodiscard]] inline bool runUntilIdle(int guard = 100'000)
{
    DeliveryCount count;
    for (int round = 0; round < guard; ++round) {
        count.delivered = 0;
        // Each call delivers what was posted before it; what the handlers
        // post waits for the next round.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (count.delivered == 0)
            return true;
    }
    return false;
}

} // namespace testsupport
