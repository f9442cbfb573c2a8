/*
 * Builds a tray menu from sample rows, shows it on the screen and saves its picture as
 * tray_menu.png. The test fails when the image is null or cannot be saved; how the menu looks is
 * not compared with anything.
 */
#include "host/tray/tray_menu.h"

#include "tests/host/tray/tray_test_support.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// The defaults describe an enabled, unchecked row without a detail, so a call spells out only what
// differs.
QVariantMap screenshotRow(qint64 id, const char *type, const char *label, const char *detail = "",
                          bool checked = false, bool enabled = true)
{
    return {{"id", id},   {"type", type},       {"label", label},
            {"detail", detail}, {"checked", checked}, {"enabled", enabled}};
}

// The menu as the application sends it, with its second row highlighted,
// rendered offscreen for a person to look at.
TEST(TrayMenuScreenshotTest, ABuiltMenuRendersToAPng)
{
    QVariantMap mode = screenshotRow(1027, "submenu", "Outbound mode");
    mode["items"] = QVariantList{screenshotRow(1028, "checkbox", "Rule", "", true),
                                 screenshotRow(1029, "checkbox", "Global"),
                                 screenshotRow(1030, "checkbox", "Direct")};
    const QVariantList items{
        screenshotRow(1024, "action", "Show window", "Ctrl+Shift+L"),
        screenshotRow(1025, "checkbox", "System proxy", "", true),
        screenshotRow(1026, "checkbox", "TUN mode (needs a helper that is not installed)", "", false, false),
        QVariantMap{{"id", 1031}, {"type", "separator"}},
        mode,
        screenshotRow(1032, "action", "Hong Kong 01 & Friends, a proxy with a very long name", "128 ms"),
        QVariantMap{{"id", 1033}, {"type", "separator"}},
        screenshotRow(1034, "action", "Quit"),
    };
    {
        // The block ends the tray's life before deleteDroppedMenus() runs below; within the block
        // that call would come before the menu is dropped.
        hosttray::TrayMenu tray(items, [](qint64) {});
        QMenu &menu = tray.menu();
        // Narrow on purpose, so that the long labels have to be fitted into the width.
        menu.setMaximumWidth(320);
        menu.popup(QPoint(0, 0));
        menu.setActiveAction(menu.actions().at(1));
        // At twice the pixels, so that the rows can be looked at closely.
        QPixmap pixels(menu.size() * 2);
        // The pixmap has twice the menu's size in pixels, and the ratio keeps painting in menu
        // units: a menu of 320 by 200 fills 640 by 400 pixels.
        pixels.setDevicePixelRatio(2);
        menu.render(&pixels);
        const QImage image = pixels.toImage();
        ASSERT_FALSE(image.isNull());
        const QString dir = QStringLiteral(LARKMOOR_SCREENSHOT_DIR);
        // mkpath() also succeeds when the folder is already there, so the test can be run again.
        ASSERT_TRUE(QDir().mkpath(dir));
        EXPECT_TRUE(image.save(dir + "/tray_menu.png"));
    }
    deleteDroppedMenus();
}

} // namespace
