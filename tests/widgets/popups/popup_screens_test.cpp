/*
 * Compares popup menus, a row's context menu and the text loupe with named pictures. The menu
 * tests build a Screens, which puts a painted page in a navigator and a popup box at its upper
 * right; openMenu runs the callback that the box handed over, and the test brings the route or
 * menu into the wanted state before expect compares. Width and brightness are part of a picture's
 * name, so forEachLook can run one test body for four looks. The loupe test works on a bare scene
 * without a navigator.
 */
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/text/text_loupe.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/navigator.h"

#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>

namespace popupscreenstest {

Glyph line(QList<GlyphVertex> vertices, bool closed = false)
{
    return Glyph({GlyphPolyline{.vertices = std::move(vertices), .closed = closed, .role = GlyphRole::line}});
}

// The order counts: the sub-menu test opens the third entry by its index, 2, the one here that has
// children. The onPressed functions are empty because the tests look at pictures, not at results.
QList<CommonPopupMenuItem> menuItems()
{
    return {
        {.label = QStringLiteral("Edit"), .icon = line({{5, 19}, {5, 15}, {15, 5}, {19, 9}, {9, 19}}, true),
         .onPressed = [] {}},
        {.label = QStringLiteral("Duplicate"), .icon = line({{8, 8}, {19, 8}, {19, 19}, {8, 19}}, true),
         .onPressed = [] {}},
        {.label = QStringLiteral("Sort by"), .icon = line({{5, 7}, {19, 7}, {5, 12}, {15, 12}, {5, 17}, {11, 17}}),
         .children = {{.label = QStringLiteral("Name"), .onPressed = [] {}, .checked = true},
                      {.label = QStringLiteral("Delay"), .onPressed = [] {}, .checked = false},
                      {.label = QStringLiteral("Recently used"), .onPressed = [] {}, .checked = false}}},
        {.label = QStringLiteral("Auto update"), .onPressed = [] {}, .checked = true},
        {.label = QStringLiteral("Delete"), .icon = line({{6, 7}, {18, 7}, {17, 20}, {7, 20}}, true),
         .onPressed = [] {}, .isDanger = true},
    };
}

// A page of painted rows under a bar whose end holds a round button.
class ListPage final : public ui::View
{
public:
    explicit ListPage(int rows)
        : _rows(rows)
    {
    }

protected:
    // Rows are 56 px high and start 64 px apart: row 0 at y = 80, row 7 at 80 + 7 * 64 = 528. The
    // context menu test places its region with the same figures, so both must change together. The
    // title's box ends at width - 76, short of the button at width - 64.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), look().color(&colour::ColorScheme::surface));
        p.setFont(look().textTheme().titleLarge.font());
        p.setPen(look().color(&colour::ColorScheme::onSurface));
        p.drawText(QRect(24, 16, width() - 100, 48), Qt::AlignVCenter, QStringLiteral("Profiles"));
        p.setFont(look().textTheme().bodyLarge.font());
        for (int i = 0; i < _rows; ++i) {
            const QRectF row(16, 80 + i * 64, width() - 32, 56);
            p.fillPath(superellipsePath(row, AppRadius::all(16)), look().color(&colour::ColorScheme::surfaceContainerLow));
            p.setPen(look().color(&colour::ColorScheme::onSurface));
            p.drawText(row.adjusted(20, 0, -20, 0), Qt::AlignVCenter, QStringLiteral("Subscription %1").arg(i + 1));
        }
    }

private:
    int _rows;
};

// The overflow button: a filled circle with three dots.
class DotsButton final : public ui::View
{
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = look().color(&colour::ColorScheme::secondaryContainer);
        p.fillPath(superellipsePath(QRectF(rect()), AppRadius::all(24)), fill);
        p.setBrush(look().color(&colour::ColorScheme::onSecondaryContainer));
        p.setPen(Qt::NoPen);
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(width() / 2.0, height() / 2.0 + i * 6), 2, 2);
    }
};

struct Screens
{
    Screens(int width, colour::Brightness brightness)
        : scene(QStringLiteral("popups"), {.brightness = brightness})
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(width, 640));
        page = new ListPage(8);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        // Both callbacks capture this, so a Screens has to stay where it was built. The first
        // keeps the opener for openMenu; menu is null until the second has run.
        box = new CommonPopupBox(
            page,
            [this](QWidget *parent, CommonPopupBox::Open open) {
                this->open = std::move(open);
                auto *button = new DotsButton(parent);
                setSurfaceFill(button, scene.look().color(&colour::ColorScheme::secondaryContainer));
                return button;
            },
            [this] { return menu = new CommonPopupMenu(menuItems()); });
        box->setGeometry(width - 64, 16, 48, 48);
        box->show();
        scene.settle();
    }

    CommonPopupRoute *openMenu()
    {
        // Both placements get a picture: the 400 px window opens with no offset, the 1000 px one
        // with 20 px down.
        open(QPointF(0, scene.window().width() > 600 ? 20 : 0));
        scene.settle();
        return box->route();
    }

    // In the 400 px dark look, sub-menu becomes sub-menu-400-dark. Both parts are read from the
    // scene, not from the test's arguments.
    void expect(const QString &name)
    {
        const bool dark = scene.look().isDark();
        scene.expectLooksLike(QStringLiteral("%1-%2-%3")
                                  .arg(name, QString::number(scene.window().width()),
                                       dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }

    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    ListPage *page = nullptr;
    CommonPopupBox *box = nullptr;
    CommonPopupMenu *menu = nullptr;
    CommonPopupBox::Open open;
};

// Each picture in a 400 px and a 1000 px window, light and dark.
void forEachLook(const std::function<void(int width, colour::Brightness brightness)> &fn)
{
    for (const int width : {400, 1000})
        for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark})
            fn(width, brightness);
}

TEST(PopupScreens, APopupBoxMenuOpeningAndClosing)
{
    forEachLook([](int width, colour::Brightness brightness) {
        // The menu is opened to its end and its controller then set back, so the picture does not
        // depend on frame timing. The names become opening-0, opening-25, opening-50 and
        // opening-100.
        for (const double at : {0.0, 0.25, 0.5, 1.0}) {
            Screens screens(width, brightness);
            CommonPopupRoute *route = screens.openMenu();
            route->controller()->setValue(at);
            screens.expect(QStringLiteral("opening-%1").arg(int(at * 100)));
        }
        Screens screens(width, brightness);
        CommonPopupRoute *route = screens.openMenu();
        // Motion is on from here, so the pop starts a closing run and the route is still there to
        // be held half way. The pop has to come before setValue, since 0.5 is also a point of the
        // opening.
        ui::MotionScope motion(false);
        screens.navigator->pop();
        route->controller()->setValue(0.5);
        screens.expect(QStringLiteral("closing-50"));
    });
}

TEST(PopupScreens, ATwoLevelMenuWithItsPanelBehind)
{
    forEachLook([](int width, colour::Brightness brightness) {
        Screens screens(width, brightness);
        screens.openMenu();
        screens.menu->activate(2);
        screens.scene.settle();
        // A failed ASSERT leaves just this lambda: the picture is skipped for one look and the
        // remaining looks still run.
        ASSERT_EQ(screens.menu->steps().size(), 1U);
        screens.expect(QStringLiteral("sub-menu"));
    });
}

TEST(PopupScreens, AContextMenuAtARowNearTheBottomEdge)
{
    forEachLook([](int width, colour::Brightness brightness) {
        Screens screens(width, brightness);
        auto *row = new ui::View;
        auto *region = new ContextMenuRegion(screens.page, menuItems(), row);
        // The last of the page's eight rows: it starts at 80 + 8 * 64 - 64 = 528 and ends at 584,
        // which leaves 56 px below it in the 640 px high scene.
        region->setGeometry(16, 80 + 8 * 64 - 64, width - 32, 56);
        region->show();
        screens.scene.settle();
        ASSERT_NE(region->openAtRow(), nullptr);
        screens.expect(QStringLiteral("context-menu"));
    });
}

// A line of code in the editor's monospace look.
class CodeLine final : public ui::View
{
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), look().color(&colour::ColorScheme::surface));
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(look().color(&colour::ColorScheme::onSurface));
        p.drawText(QPointF(16, 185), QStringLiteral("proxies: - name: \"Tokyo 01\" type: ss"));
        p.setPen(look().color(&colour::ColorScheme::onSurfaceVariant));
        p.drawText(QPointF(16, 165), QStringLiteral("mixed-port: 7890"));
        p.drawText(QPointF(16, 205), QStringLiteral("  server: example.org"));
        // The caret, from y = 172 to 190 across the middle line's baseline at 185. The loupe test
        // passes the same rectangle, so the two must change together.
        p.fillRect(QRectF(150, 172, 2, 18), look().color(&colour::ColorScheme::primary));
    }
};

TEST(PopupScreens, TheLoupeOverALineOfText)
{
    ScreenScene scene(QStringLiteral("popups"));
    auto *editor = scene.mount(new CodeLine(&scene.window()), QSize(400, 300));
    MagnifierInfoNotifier info;
    // The point lies 6 px under the caret's lower edge, 196 against 172 + 18 = 190. The info is
    // declared before the controller that is given it, so it is destroyed after it.
    info.set({QRectF(150, 172, 2, 18), QPointF(150, 196)});
    MagnifierController controller;
    controller.show(editor, info, scene.look().color(&colour::ColorScheme::primary));
    scene.expectLooksLike(QStringLiteral("loupe-light"));
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(QStringLiteral("loupe-dark"));
}

} // namespace popupscreenstest
