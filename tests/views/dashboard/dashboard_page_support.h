/*
 * Builds the dashboard page inside a live scene, acts on it as a user would and reads back what
 * the grid shows and what the settings hold. The constructor mounts, seeds and settles, so a test
 * starts from a page at rest. The click and edit helpers settle after acting, whereas sendMouse
 * and setStored leave that to the caller, which lets a test stop in the middle of a drag.
 */
#pragma once

// The dashboard page on a navigator in the screen fixture's window, with a
// stored card list and a profile, and the pointer steps its tests take.

#include "app/models/profile.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/views/dashboard/dashboard_view.h"
#include "app/widgets/grid/super_grid.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include "tests/support/screen_scene.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace dashboardpagetest {

// Delivers the event straight to the given widget, whatever lies under the pointer, so a drag can
// go on over other cards. The position is global and converted at each call, since the widget may
// have moved in between. On release no button counts as held, as Qt reports it.
inline void sendMouse(QWidget *to, QEvent::Type type, QPointF global)
{
    const QPointF local = to->mapFromGlobal(global);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

struct PageScene
{
    PageScene(QList<DashboardWidget> stored, QSize size, bool withProfile = true,
              ScreenScene::Options options = {})
        : scene("dashboard", std::move(options))
    {
        navigator = scene.mount(new ui::Navigator, size);
        view = makeScreen<DashboardView>(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(view));
        // Set while the page watches (unwatched, these cells start over),
        // once the profile list has been read.
        scene.settle();
        // Without a profile the start button stays a placeholder; a test that wants this passes
        // false.
        if (withProfile)
            scene.container().notifier(profilesProvider).setValue(QList<Profile>{Profile{.id = 1}});
        setStored(stored);
        scene.settle();
    }

    void setStored(const QList<DashboardWidget> &stored)
    {
        // Copies the current settings and replaces the card list alone, so the other settings keep
        // their values.
        scene.container().notifier(appSettingProvider).update([&stored](const AppSettingProps &props) {
            AppSettingProps next = props;
            next.dashboardWidgets = stored;
            return next;
        });
    }
    [[nodiscard]] QList<DashboardWidget> stored() { return scene.container().read(appSettingProvider).dashboardWidgets; }

    // Reads the grid's working order, which can differ from stored(): a kind not offered here may
    // be stored yet has no key in the grid.
    [[nodiscard]] QStringList keysShown() const
    {
        QStringList keys;
        for (const GridItem &item : view->grid()->workingItems())
            keys << item.key;
        return keys;
    }

    void clickCentre(QWidget *target)
    {
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        scene.settle();
    }

    void enterEdit()
    {
        view->_handleEnterEdit();
        scene.settle();
    }

    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    DashboardView *view = nullptr;
};

// Every kind offered here, in declaration order.
inline QList<DashboardWidget> everyOffered()
{
    QList<DashboardWidget> kinds;
    for (DashboardWidget kind : allDashboardWidgets()) {
        if (isOfferedHere(kind))
            kinds.append(kind);
    }
    return kinds;
}

} // namespace dashboardpagetest
