/*
 * Opens sheets over a painted list page and compares the screen with named looks in light and
 * dark. A test builds a SheetFormScreens, shows a sheet from its page, brings the scene to the
 * wanted state and asks for the comparison. The task returned by the show call stays in a local of
 * the test, so close() comes last, while that local and the scene still exist.
 */
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/sheets/sheet_header.h"

#include "tests/platform/ui/drag_pointer.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/sheets/sheet_test_support.h"

#include <gtest/gtest.h>

namespace {

// A list page in a navigator filling the window, on the scene's clock.
struct SheetFormScreens
{
    explicit SheetFormScreens(QSize size)
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        // The page fills its own surface, as the navigator sits here without a
        // SurfaceNavigatorHost around it. Its 16 rows of 56 px make 896 px, more than the 800 and
        // 700 px window heights used below.
        page = new TestRows(nullptr, 16, QStringLiteral("Page row"), 56, true);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        scene.settle();
    }

    // Compares one open sheet twice without rebuilding it, so its widgets have to follow the
    // change of look: "picker-snap" is checked as picker-snap-light, then as picker-snap-dark. The
    // scene is left dark.
    void expectBoth(const QString &name)
    {
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(name + QStringLiteral("-light"));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(name + QStringLiteral("-dark"));
    }

    // Ends every route, so that the tasks awaiting them finish before they go.
    void close()
    {
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    ScreenScene scene{QStringLiteral("side_sheets")};
    QPointer<ui::Navigator> navigator;
    QWidget *page = nullptr;
};

TEST(SideSheetScreens, OnePickerAsASnapSheetAndAsASideSheet)
{
    for (const auto &[size, name] : {std::pair{QSize(400, 800), "picker-snap"}, std::pair{QSize(1000, 700), "picker-side"}}) {
        SheetFormScreens screens(size);
        auto task = showSheet<int>(screens.page,
                                   [](QWidget *parent) { return new TestRows(parent, 6, QStringLiteral("Choice")); });
        screens.expectBoth(QString::fromLatin1(name));
        screens.close();
    }
}

TEST(SideSheetScreens, APagedSheetOnItsSecondPageAndDraggedHalfBack)
{
    // Each look from the start: the pages are snapshots of the look they
    // were dragged in.
    for (const auto &[brightness, suffix] : {std::pair{colour::Brightness::light, "light"},
                                             std::pair{colour::Brightness::dark, "dark"}}) {
        SheetFormScreens screens(QSize(400, 800));
        screens.scene.setBrightness(brightness);
        QPointer<QWidget> first;
        auto task = showSheet<int>(screens.page, [&first](QWidget *parent) {
            return new NestedPagedSheet(parent, [&first](QWidget *, ScrollController *) {
                first = new TestRows(nullptr, 4, QStringLiteral("First page row"));
                return first.data();
            });
        });
        screens.scene.settle();
        ASSERT_TRUE(first);
        // Called from a widget inside the paged sheet, this adds a page to the sheet's inner
        // navigator instead of opening another sheet.
        auto second = showInSheet<int>(first, [](QWidget *, ScrollController *) {
            return new TestRows(nullptr, 7, QStringLiteral("Second page row"));
        });
        screens.scene.expectLooksLike(QStringLiteral("paged-second-") + QLatin1String(suffix));

        ui::Navigator &inner = ui::navigatorOf(first);
        QWidget *top = inner.currentRoute()->page();
        DragPointer pointer;
        // The drag starts on the second page, the inner navigator's current one, and covers half
        // its width in a single move. The picture is taken before the release, while the page is
        // still held there.
        pointer.press(top, QPoint(top->width() / 2, 60));
        screens.scene.clock().advance(std::chrono::milliseconds(20));
        pointer.move(top->width() / 2);
        screens.scene.clock().advance(std::chrono::milliseconds(50));
        screens.scene.expectLooksLike(QStringLiteral("paged-drag-50-") + QLatin1String(suffix));
        pointer.release();
        screens.close();
    }
}

TEST(SideSheetScreens, AHeaderScrimOverScrolledContentAndADockedBar)
{
    SheetFormScreens screens(QSize(400, 800));
    QPointer<ScrollView> list;
    auto task = showSnapSheet<int>(screens.page, [&list](QWidget *parent, ScrollController *controller) {
        auto *view = new ScrollView(nullptr, controller);
        view->setWidget(new TestRows(nullptr, 30, QStringLiteral("Scrolled row")));
        list = view;
        auto *bar = new TestRows(nullptr, 1, QStringLiteral("Docked search"), 56, true);
        return new FloatingHeaderBody(parent, ui::Look::current()->color(&colour::ColorScheme::surfaceContainerLow),
                                      new SheetToolBar(nullptr, new TestRows(nullptr, 1, QStringLiteral("Connections"))),
                                      view, bar);
    }, {0.9});
    screens.scene.settle();
    ASSERT_TRUE(list && list->position());
    // With rows of 56 px, an offset of 90 hides the first row and 34 px of the second, so text
    // lies under the header. The 30 rows make 1680 px, enough to scroll that far.
    list->position()->jumpTo(90);
    screens.expectBoth(QStringLiteral("header-scrim"));
    screens.close();
}

} // namespace
