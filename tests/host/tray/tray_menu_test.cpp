/*
 * Tests the tray menu from row maps to drawn pixels: how maps become actions, what a click
 * reports, how a large submenu fits the screen, and when the widget is deleted. The fixture owns
 * one TrayMenu at a time and collects its callbacks in a single list, so the tests can check the
 * order of closing and choosing as well as the ids. Two further checks cover the row metrics
 * chosen for a system version and the check mark that is painted.
 */
#include "host/tray/tray_menu.h"
#include "host/tray/tray_menu_item_view.h"

#include "tests/host/tray/tray_test_support.h"
#include "tests/support/await_task.h"

#include <QAction>
#include <QMenu>
#include <QOperatingSystemVersion>
#include <QPointer>
#include <QScreen>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <optional>

namespace {

using hosttray::TrayMenu;
using hosttray::TrayMenuItemView;

// A menu and what it reported: the ids chosen, and "close" where it closed.
class TrayMenuTest : public ::testing::Test
{
protected:
    QStringList reports;
    std::unique_ptr<TrayMenu> tray;

    void TearDown() override
    {
        // The tray goes first, then whatever menus were left for later deletion, so that no widget
        // reaches the next test.
        tray.reset();
        deleteDroppedMenus();
    }

    QMenu &build(const QVariantList &items)
    {
        // Assigning a new tray destroys the earlier one, so a QMenu reference from a previous
        // build() must not be used after this.
        tray = std::make_unique<TrayMenu>(
            items, [this](qint64 id) { reports.append(QString::number(id)); },
            [this] { reports.append("close"); });
        return tray->menu();
    }
    QMenu &open(const QVariantList &items)
    {
        QMenu &menu = build(items);
        menu.popup(QPoint(10, 10));
        EXPECT_TRUE(menu.isVisible());
        return menu;
    }
};

TEST_F(TrayMenuTest, RowsAreBuiltFromTheirMaps)
{
    struct Row
    {
        QVariantMap map;
        const char *text;
        bool checkable;
        bool checked;
        bool enabled;
        bool separator = false;
    };
    // The rows also pin down odd input. An unknown type such as "radio" acts as a plain action,
    // and "checked" counts only for a checkbox. Values of the wrong type fall back: the label 7
    // becomes empty, the detail 3 is dropped, "no" leaves the row enabled and "yes" leaves it
    // unchecked. In "A & B\tC" the ampersand is doubled, since Qt reads a single one as a shortcut
    // mark, and the tab becomes a space, since a tab starts the right-hand column where the detail
    // goes.
    const Row rows[] = {
        {{{"id", 1}, {"type", "action"}, {"label", "Plain"}, {"checked", true}}, "Plain", false, false, true},
        {{{"id", 2}, {"type", "checkbox"}, {"label", "On"}, {"checked", true}}, "On", true, true, true},
        {{{"id", 3}, {"type", "checkbox"}, {"label", "Off"}}, "Off", true, false, true},
        {{{"id", 4}, {"type", "separator"}, {"label", "ignored"}}, "", false, false, true, true},
        {{{"id", 5}, {"type", "radio"}, {"label", "Odd"}, {"enabled", false}}, "Odd", false, false, false},
        {{{"id", 6}, {"label", "Delay"}, {"detail", "120 ms"}}, "Delay\t120 ms", false, false, true},
        {{{"id", 7}, {"label", "No detail"}, {"detail", ""}}, "No detail", false, false, true},
        {{{"label", "A & B\tC"}, {"detail", 3}}, "A && B C", false, false, true},
        {{{"label", 7}, {"enabled", "no"}, {"checked", "yes"}, {"type", "checkbox"}}, "", true, false, true},
    };
    QVariantList items;
    for (const Row &row : rows)
        items.append(row.map);
    const QList<QAction *> actions = build(items).actions();
    // Stops here on a wrong count, because the loop uses the action's index to pick the expected
    // row.
    ASSERT_EQ(actions.size(), std::size(rows));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Row &row = rows[i];
        const QAction *action = actions.at(i);
        EXPECT_EQ(action->isSeparator(), row.separator) << i;
        // A separator's label and state are not compared.
        if (row.separator)
            continue;
        EXPECT_EQ(action->text(), QString::fromUtf8(row.text)) << i;
        EXPECT_EQ(action->isCheckable(), row.checkable) << i;
        EXPECT_EQ(action->isChecked(), row.checked) << i;
        EXPECT_EQ(action->isEnabled(), row.enabled) << i;
        EXPECT_EQ(action->menu(), nullptr) << i;
    }
}

TEST_F(TrayMenuTest, AnEmptyListGivesAnEmptyMenu)
{
    EXPECT_TRUE(build({}).actions().isEmpty());
    // "items" is a string here, not a list: the row still gets a submenu, an empty one.
    const QVariantList submenu{QVariantMap{{"type", "submenu"}, {"label", "Mode"}, {"items", "none"}}};
    const QMenu *inner = build(submenu).actions().value(0)->menu();
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->actions().isEmpty());

    EXPECT_EQ(hosttray::trayItemMaps(QVariantList{}), QVariantList{});
    // One entry that is no map refuses the whole list, while an empty list is valid and stays
    // empty.
    EXPECT_EQ(hosttray::trayItemMaps(QVariantList{QVariantMap{}, 5}), std::nullopt);
    EXPECT_EQ(hosttray::trayItemMaps("rows"), std::nullopt);
}

TEST_F(TrayMenuTest, ChosenRowsCloseTheMenuAndReportTheirId)
{
    QMenu &menu = open({QVariantMap{{"type", "action"}, {"label", "No id"}},
                        QVariantMap{{"id", 1025}, {"type", "checkbox"}, {"label", "Proxy"}, {"checked", true}}});
    clickRow(menu, menu.actions().at(0));
    EXPECT_FALSE(menu.isVisible());
    // The close is reported before the choice, and a row without an id reports 0.
    EXPECT_EQ(reports, (QStringList{"close", "0"}));

    // The check mark is the application's to change, not the click's.
    menu.popup(QPoint(10, 10));
    clickRow(menu, menu.actions().at(1));
    // The first two reports belong to the earlier click, so the comparison starts at the third.
    EXPECT_EQ(reports.mid(2), (QStringList{"close", "1025"}));
    EXPECT_TRUE(menu.actions().at(1)->isChecked());
}

TEST_F(TrayMenuTest, DisabledAndSubmenuRowsReportNothingButInnerRowsDo)
{
    QMenu &menu = open({
        QVariantMap{{"id", 1024}, {"label", "Off"}, {"enabled", false}},
        QVariantMap{{"id", 1025},
                    {"type", "submenu"},
                    {"label", "Mode"},
                    {"items", QVariantList{QVariantMap{{"id", 1026}, {"label", "Rule"}},
                                           QVariantMap{{"id", 1027}, {"label", "Global"}}}}},
    });
    clickRow(menu, menu.actions().at(0));
    // A click on a disabled row neither closes the menu nor reports.
    EXPECT_TRUE(menu.isVisible());
    QAction *modeRow = menu.actions().at(1);
    clickRow(menu, modeRow);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(reports.isEmpty());

    QMenu *submenu = modeRow->menu();
    ASSERT_NE(submenu, nullptr);
    // The submenu may appear on a later turn of the event loop, so the test waits before clicking
    // in it.
    ASSERT_TRUE(spinUntil([submenu] { return submenu->isVisible(); }));
    clickRow(*submenu, submenu->actions().at(1));
    EXPECT_FALSE(submenu->isVisible());
    EXPECT_FALSE(menu.isVisible());
    // Choosing an inner row closes both menus but reports a single "close", followed by the inner
    // row's id.
    EXPECT_EQ(reports, (QStringList{"close", "1027"}));
}

TEST_F(TrayMenuTest, ALargeGroupScrollsInOneColumnWithinTheScreen)
{
    QVariantList proxies;
    // Far more rows than a screen can hold at once, which by default could make a menu spread into
    // several columns.
    for (int i = 0; i < 600; ++i)
        proxies.append(QVariantMap{{"id", 2000 + i}, {"type", "checkbox"}, {"label", QStringLiteral("Proxy %1").arg(i)},
                                   {"detail", "45 ms"}});
    QMenu &menu = open({QVariantMap{{"id", 1024}, {"type", "submenu"}, {"label", "Large"}, {"items", proxies}}});
    QAction *groupRow = menu.actions().at(0);
    clickRow(menu, groupRow);
    QMenu *submenu = groupRow->menu();
    ASSERT_NE(submenu, nullptr);
    ASSERT_TRUE(spinUntil([submenu] { return submenu->isVisible(); }));

    const QRect screen = submenu->screen()->availableGeometry();
    EXPECT_LE(submenu->height(), screen.height());
    // The menu places itself once its size is known: on a busy machine a
    // turn of the loop after it shows.
    EXPECT_TRUE(spinUntil([&] { return screen.contains(submenu->geometry()); }))
        << "the submenu stays on the screen, not at " << submenu->geometry().x() << "," << submenu->geometry().y()
        << " " << submenu->width() << "x" << submenu->height();
    // One column: every row starts at the same left edge.
    const int left = submenu->actionGeometry(submenu->actions().first()).left();
    EXPECT_EQ(submenu->actionGeometry(submenu->actions().last()).left(), left);
    // A second column of the same width would make the menu at least twice as wide as a row, even
    // if the first and last rows happened to line up.
    EXPECT_LT(submenu->width(), 2 * submenu->actionGeometry(submenu->actions().first()).width());
}

TEST_F(TrayMenuTest, DroppingAnOpenMenuClosesItWithoutReporting)
{
    QMenu &menu = open({QVariantMap{{"id", 1024}, {"label", "Open"}}});
    // Becomes null when the widget is deleted, which a plain reference could not show.
    QPointer<QMenu> widget(&menu);
    bool closed = false;
    QObject::connect(widget, &QMenu::aboutToHide, [&closed] { closed = true; });
    tray.reset();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(widget.isNull());
    // A menu dropped by its owner hides, as the flag above shows, but the close callback stays
    // silent.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(TrayMenuTest, AMenuDroppedByItsOwnChoiceGoesAfterwards)
{
    // The choice callback destroys the very tray that is calling it. No close callback is passed,
    // so the id is the only report expected.
    tray = std::make_unique<TrayMenu>(QVariantList{QVariantMap{{"id", 1024}, {"label", "Quit"}}}, [this](qint64 id) {
        reports.append(QString::number(id));
        tray.reset();
    });
    QPointer<QMenu> menu(&tray->menu());
    menu->popup(QPoint(10, 10));
    clickRow(*menu, menu->actions().at(0));
    EXPECT_EQ(reports, QStringList{"1024"});
    // The widget must outlive the click that is still being handled in it; its deletion is put off
    // until deleteDroppedMenus().
    EXPECT_FALSE(menu.isNull());
    deleteDroppedMenus();
    EXPECT_TRUE(menu.isNull());
}

TEST(TrayMenuMetricsTest, TheSystemVersionChoosesTheRowMetrics)
{
    using Metrics = TrayMenuItemView::Metrics;
    const Metrics newer{24, 12, 30, 23, 5, 8, 13};
    const Metrics earlier{22, 9, 21, 14, 5, 4, 0};
    // Both the system and its version count: macOS 26 and 27.1 take the newer metrics, while macOS
    // 15.6 and Windows 26 take the earlier ones. The last row expects the earlier ones for the
    // machine running the test, so it holds on anything but macOS 26 or later.
    const std::pair<QOperatingSystemVersion, Metrics> cases[] = {
        {QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 26), newer},
        {QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 27, 1), newer},
        {QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 15, 6), earlier},
        {QOperatingSystemVersion(QOperatingSystemVersion::Windows, 26), earlier},
        {QOperatingSystemVersion::current(), earlier},
    };
    for (const auto &[system, metrics] : cases)
        EXPECT_EQ(Metrics::forSystem(system), metrics) << system.name().toStdString() << system.majorVersion();
}

// Whether any pixel of `area` is far from the background at `clear`.
bool marked(const QImage &image, const QRect &area, const QPoint &clear)
{
    const QColor background = image.pixelColor(clear);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Lightness runs from 0 to 255. On a background of 240, a pixel of 170 counts, being
            // 70 away, and one of 200 does not; the margin passes over faint shading.
            if (std::abs(c.lightness() - background.lightness()) > 60)
                return true;
        }
    return false;
}

TEST_F(TrayMenuTest, RowsTakeTheMetricsAndOnlyCheckedCheckboxesShowAMark)
{
    QMenu &menu = open({
        QVariantMap{{"id", 1}, {"type", "checkbox"}, {"label", "On"}, {"checked", true}},
        QVariantMap{{"id", 2}, {"type", "action"}, {"label", "Plain"}, {"checked", true}},
        QVariantMap{{"id", 3}, {"type", "checkbox"}, {"label", "Off"}},
    });
    const TrayMenuItemView::Metrics &metrics = TrayMenuItemView::Metrics::current();
    // Row rectangles are used directly as image coordinates below, which fits as long as the grab
    // has one pixel per menu unit.
    const QImage image = menu.grab().toImage();
    // The second row is an action with "checked" set, which must not draw a mark.
    const bool expected[] = {true, false, false};
    for (qsizetype i = 0; i < 3; ++i) {
        const QRect row = menu.actionGeometry(menu.actions().at(i));
        EXPECT_EQ(row.height(), metrics.rowHeight) << i;
        // Covers the space between the check mark's position and the label, drawn in by two pixels
        // at the top, the bottom and the label's side, so that neither the label nor a
        // neighbouring row is counted as a mark.
        const QRect checkArea(row.left() + metrics.checkX, row.top() + 2, metrics.labelX - metrics.checkX - 2,
                              row.height() - 4);
        EXPECT_EQ(marked(image, checkArea, QPoint(row.left() + 1, row.center().y())), expected[i]) << i;
    }
}

} // namespace
