#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

// Where the icon sits beside the title.
enum class TrayIconPosition { leading };

struct TrayIcon
{
    // Path among the application's packaged assets (PNG).
    QString asset;
    // The system tints a template for light and dark menu bars.
    bool isTemplate = false;
    int size = 18;
    TrayIconPosition position = TrayIconPosition::leading;
};

struct TrayMenuItem;

// Callbacks take part in nothing but selection: two entries that differ only
// in a callback show the same.
struct TrayMenuAction
{
    QString label;
    std::optional<QString> detail;
    bool enabled = true;
    std::function<void()> onTap;
};

// Selecting it calls `onChanged`; the entry does not change its own mark.
struct TrayMenuCheckbox
{
    QString label;
    bool checked = false;
    std::optional<QString> detail;
    bool enabled = true;
    std::function<void()> onChanged;
};

struct TrayMenuSubmenu
{
    QString label;
    std::vector<TrayMenuItem> items;
    std::optional<QString> detail;
    bool enabled = true;
};

struct TrayMenuSeparator
{
};

struct TrayMenuItem
{
    std::variant<TrayMenuAction, TrayMenuCheckbox, TrayMenuSubmenu, TrayMenuSeparator> entry;

    TrayMenuItem(TrayMenuAction action) : entry(std::move(action)) {}
    TrayMenuItem(TrayMenuCheckbox checkbox) : entry(std::move(checkbox)) {}
    TrayMenuItem(TrayMenuSubmenu submenu) : entry(std::move(submenu)) {}
    TrayMenuItem(TrayMenuSeparator separator) : entry(separator) {}
};

// What the status-bar item shows.
struct TraySpec
{
    TrayIcon icon;
    QString toolTip;
    std::vector<TrayMenuItem> menu;
};

// A `TraySpec` as the host receives it.
struct EncodedTray
{
    QString toolTip;
    // Entry maps {"id", "type", "label", "detail", "enabled", "checked",
    // "items"} with the keys each kind has.
    QVariantList menu;
    // Every entry at any depth by its id.
    QHash<qint64, TrayMenuItem> entries;
    // The compact JSON text of the icon, the tool tip and the encoded menu;
    // equal for items that show the same.
    QString signature;
};

namespace TrayCodec {

// Ids count from 1024 in a depth-first walk, an entry before its submenu's
// entries, so equal items get equal ids.
[[nodiscard]] EncodedTray encode(const TraySpec &content);

} // namespace TrayCodec

// The asset path of an icon at a scale: the path itself at 1.0, else the
// file inside a "<scale>x" folder beside it ("icons/2.0x/tray.png").
[[nodiscard]] QString trayAssetVariant(const QString &path, double scale);
