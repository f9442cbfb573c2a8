#include "app/providers/app_state_cells.h"
#include "app/widgets/buttons/start_button.h"
#include "app/widgets/grid/motion_grid.h"

#include "tests/support/await_task.h"
#include "tests/views/dashboard/dashboard_page_support.h"

#include <QEvent>

#include <gtest/gtest.h>

#include <map>

namespace dashboardpainttest {

using dashboardpagetest::PageScene;
using W = DashboardWidget;

// Counts the paint events of a widget and all its descendants.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *root)
    {
        root->installEventFilter(this);
        for (QWidget *child : root->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(DashboardPaint, ATrafficTickRepaintsOnlyTheCardsThatFollowIt)
{
    // A 1120 px grid of every offered card, the start button below them.
    PageScene s(dashboardpagetest::everyOffered(), QSize(1152, 1500));
    s.scene.container().notifier(runTimeProvider).setValue(qint64(60'000));
    s.scene.container().notifier(trafficsProvider).addTraffic(Traffic{.up = 1000, .down = 2000});
    s.scene.settle();
    ASSERT_EQ(s.view->grid()->motionGrid()->width(), 1120 - 8);
    QWidget *start = s.view->startButton();
    // The profiles are read from the database: on a busy machine after the
    // first settle.
    ASSERT_TRUE(spinUntil([&] {
        s.scene.settle();
        return !s.view->startButton()->isPlaceholder();
    }));

    std::map<W, std::unique_ptr<PaintCounter>> counters;
    for (W kind : dashboardpagetest::everyOffered()) {
        QWidget *card = s.view->cardOf(kind);
        ASSERT_TRUE(card) << dashboardKeyOf(kind).toStdString();
        counters[kind] = std::make_unique<PaintCounter>(card);
    }
    PaintCounter startPaints(start);
    // The window painted once and at rest.
    (void)s.scene.render();
    s.scene.paintNow();
    for (auto &[kind, counter] : counters)
        counter->paints = 0;
    startPaints.paints = 0;

    // One tick: a sample, the totals and the run time.
    s.scene.container().notifier(trafficsProvider).addTraffic(Traffic{.up = 4096, .down = 8192});
    s.scene.container().notifier(totalTrafficProvider).setValue(Traffic{.up = 10'000, .down = 90'000});
    s.scene.container().notifier(runTimeProvider).setValue(qint64(61'000));
    s.scene.paintNow();

    const std::set<W> repainted{W::networkSpeed, W::trafficUsage, W::runTime};
    for (const auto &[kind, counter] : counters) {
        SCOPED_TRACE(dashboardKeyOf(kind).toStdString());
        if (repainted.contains(kind))
            EXPECT_GT(counter->paints, 0);
        else
            EXPECT_EQ(counter->paints, 0);
    }
    EXPECT_GT(startPaints.paints, 0);
}

} // namespace dashboardpainttest
