/*
 * Compares pictures of the start button and the core-status button in their states, light and then
 * dark. Each case builds a fresh scene, mounts the button on a painted surface through a host that
 * watches the cells, sets the cells, lets the scene settle and compares under the case's name. The
 * button is mounted before its state is set, because some cells lose their value while nothing
 * watches them. For the core-status button the time is stepped, so that its connecting hold can be
 * run out.
 */
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/core_status_button.h"
#include "app/widgets/buttons/start_button.h"

#include "tests/support/screen_scene.h"
#include "tests/views/dashboard/dashboard_buttons_test_support.h"
#include "tests/widgets/kit_test_support.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace dashboardbuttonsscreenstest {

using namespace std::chrono_literals;

// Milliseconds, the unit of the run time cell.
constexpr qint64 kHour = 3'600'000;

// The button on the look's surface, at the start of a padded row.
template <class B>
B *mountOnSurface(ScreenScene &scene, QSize size, const std::function<B *(QWidget *)> &make)
{
    // The surface paints the look's background, so light and dark differ around the button too.
    auto *page = scene.mount(new kittest::Surface(&scene.window()), size);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 12, 16, 12);
    B *button = make(page);
    row->addWidget(button, 0, Qt::AlignVCenter);
    // The stretch takes the free width, so the button stays at its own size at the start of the
    // row.
    row->addStretch(1);
    scene.settle();
    return button;
}

TEST(DashboardButtonScreens, StartButtonStoppedRunningAtHundredHoursAndSuspended)
{
    struct Case
    {
        const char *name;
        std::optional<qint64> runTime;
        bool suspend;
    };
    // The second row is 3,600,000 + 120,000 + 3,000 ms, which is one hour, two minutes and three
    // seconds. The third has three digits of hours, the widest text here.
    const Case cases[] = {
        {"start-stopped", std::nullopt, false},
        {"start-running", 1 * kHour + 2 * 60'000 + 3000, false},
        {"start-100h", 100 * kHour + 5000, false},
        {"start-suspended", 2 * kHour, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<dashboardbuttonstest::Record>();
        QList<cells::Override> overrides = dashboardbuttonstest::recordingActions(record);
        // One fixed profile in every case, so the pictures differ only by run time and suspension.
        overrides.append(profilesProvider.overrideWithValue(QList<Profile>{Profile{.id = 1}}));
        ScreenScene scene("dashboard_buttons", {.overrides = overrides});
        scene.container().notifier(runTimeProvider).setValue(c.runTime);
        mountOnSurface<StartButton>(scene, QSize(260, 80), [](QWidget *page) { return dashboardbuttonstest::watchedStartButton(page); });
        // Set while the button watches: unwatched, these cells start over.
        scene.container().notifier(excludeSSIDsProvider).setValue(QList<QString>{QStringLiteral("Cafe")});
        // The current network now matches the excluded one, which is what suspends. The other
        // cases have the same exclusion but no matching network.
        if (c.suspend)
            scene.container().notifier(currentSSIDProvider).setValue(QStringLiteral("Cafe"));
        scene.settle();
        kittest::expectLightThenDark(scene, c.name, Qt::LeftToRight);
    }
}

TEST(DashboardButtonScreens, CoreStatusButtonInItsThreeForms)
{
    const std::pair<const char *, CoreStatus> cases[] = {
        {"core-connected", CoreStatus::connected},
        {"core-connecting", CoreStatus::connecting},
        {"core-disconnected", CoreStatus::disconnected},
    };
    for (const auto &[name, status] : cases) {
        SCOPED_TRACE(name);
        // Outlives the scene, and with it the button that holds a pointer to it.
        SteppedTimerSource timers;
        ScreenScene scene("dashboard_buttons");
        mountOnSurface<CoreStatusButton>(scene, QSize(220, 64),
                                         [&timers](QWidget *page) { return dashboardbuttonstest::watchedCoreStatusButton(page, &timers); });
        // Disconnected is where the button starts, so it needs no step. Both other cases pass
        // through connecting.
        if (status != CoreStatus::disconnected)
            scene.container().notifier(coreStatusProvider).setValue(CoreStatus::connecting);
        // Runs the hold out before connected is set; set earlier, the picture would still show
        // connecting.
        if (status == CoreStatus::connected) {
            timers.advance(600ms);
            scene.container().notifier(coreStatusProvider).setValue(CoreStatus::connected);
        }
        scene.settle();
        kittest::expectLightThenDark(scene, name, Qt::LeftToRight);
    }
}

} // namespace dashboardbuttonsscreenstest
