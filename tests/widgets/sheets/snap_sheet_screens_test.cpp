/*
 * Compares pictures of sheets over a list page in the light and the dark look. A fresh navigator
 * scene is built for each case, a route is pushed and settled, its extent or entrance value is
 * moved, and expectBoth then takes the two pictures. Fresh scenes matter because expectBoth leaves
 * the look dark.
 */
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/route/navigator.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/sheets/sheet_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A list page in a navigator filling a 400 × 800 window, with sheets
// pushed over it on the scene's clock (motion reduced).
struct SheetScreens
{
    SheetScreens()
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(400, 800));
        navigator->add(std::make_unique<ui::PageRoute>(new TestRows(nullptr, 16, QStringLiteral("Page row"), 56, true)));
        scene.settle();
    }

    SnapSheetRoute *push(const QString &label, ScrollViewOptions options = {})
    {
        const QColor scrim = ColorSchemeExtension::modalScrim(scene.look().scheme());
        auto route = std::make_unique<SnapSheetRoute>(
            ui::ModalBarrierLabels{},
            [label, options](QWidget *parent, SnapSheetScrollController *controller) {
                auto *view = new ScrollView(parent, controller, nullptr, options);
                view->setWidget(new TestRows(nullptr, 30, label));
                return view;
            },
            scrim);
        auto *raw = static_cast<SnapSheetRoute *>(navigator->pushRoute(std::move(route)));
        scene.settle();
        return raw;
    }

    // The same picture in the light and the dark look.
    void expectBoth(const QString &name)
    {
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(name + QStringLiteral("-light"));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(name + QStringLiteral("-dark"));
    }

    ScreenScene scene{QStringLiteral("sheets")};
    ui::Navigator *navigator = nullptr;
};

TEST(SnapSheetScreens, RestingOnEachStopAndPulledBelowTheLowest)
{
    const struct
    {
        const char *name;
        std::function<void(SnapSheetExtent &)> move;
    } cases[] = {
        {"lower-stop", [](SnapSheetExtent &) {}},
        {"upper-stop", [](SnapSheetExtent &extent) { extent.settleTowards(1); }},
        {"pulled-80", [](SnapSheetExtent &extent) { extent.setPixels(extent.minPixels() - 80); }},
    };
    for (const auto &c : cases) {
        SheetScreens screens;
        SnapSheetRoute *route = screens.push(QStringLiteral("Sheet row"));
        c.move(route->sheet()->extent());
        screens.expectBoth(QString::fromLatin1(c.name));
    }
}

TEST(SnapSheetScreens, AReversedListShowsItsEndAtTheBottomOnEachStop)
{
    for (const bool open : {false, true}) {
        SheetScreens screens;
        SnapSheetRoute *route = screens.push(QStringLiteral("Reversed row"), {.reverse = true});
        if (open)
            route->sheet()->extent().settleTowards(1);
        screens.expectBoth(QStringLiteral("reversed-%1").arg(open ? "upper-stop" : "lower-stop"));
    }
}

TEST(SnapSheetScreens, TwoStackedSheets)
{
    SheetScreens screens;
    screens.push(QStringLiteral("First sheet row"));
    screens.push(QStringLiteral("Second sheet row"));
    screens.expectBoth(QStringLiteral("stacked"));
}

TEST(SnapSheetScreens, FramesOfTheEntrance)
{
    for (const double at : {0.0, 0.5, 1.0}) {
        SheetScreens screens;
        SnapSheetRoute *route = screens.push(QStringLiteral("Sheet row"));
        // The push has already finished the entrance, so this winds it back to a fixed point. The
        // names end in 0, 50 and 100; the cast truncates, so a fraction such as 0.29 would be
        // named 28.
        route->controller()->setValue(at);
        screens.expectBoth(QStringLiteral("entrance-%1").arg(int(at * 100)));
    }
}

} // namespace
