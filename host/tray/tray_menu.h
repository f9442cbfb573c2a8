#pragma once

#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QObject;

namespace hosttray {

// The menu of the status item, built from the application's item maps:
// {"id": integer, "type": "separator" | "checkbox" | "submenu" | other (a
// plain row), "label", "detail", "enabled", "checked" (checkbox rows only),
// "items" (submenu rows only)}. A key that is missing or of another type
// takes its default (0, a plain row, "", none, true, false, no rows). A
// submenu makes its rows when it first opens.
//
// Choosing a plain or checkbox row closes the whole menu and calls
// `onSelect` with the row's id; disabled rows and submenu rows report
// nothing. A checkbox row keeps the mark it was given: the application
// sends a new menu when it changes. `onClose` runs when the menu closes,
// before any `onSelect`.
class TrayMenu
{
public:
    using OnSelect = std::function<void(qint64 id)>;

    TrayMenu(const QVariantList &items, OnSelect onSelect, std::function<void()> onClose = {});
    // Closes the menu without calling `onClose`. Inside one of the menu's own
    // callbacks the menu widget goes on the next turn of the event loop,
    // else at once.
    ~TrayMenu();
    TrayMenu(const TrayMenu &) = delete;
    TrayMenu &operator=(const TrayMenu &) = delete;

    [[nodiscard]] QMenu &menu() const { return *_menu; }

private:
    // The context of every connection, gone before the menu closes.
    std::unique_ptr<QObject> _receiver;
    QMenu *_menu;
    // How many of the menu's callbacks are running; shared with them, as
    // they may outlive this.
    std::shared_ptr<int> _running = std::make_shared<int>(0);
    // The rows of each submenu until it first opens.
    std::vector<std::shared_ptr<std::optional<QVariantList>>> _unopened;
};

// The value as a list of item maps: a list whose every entry is a map.
[[nodiscard]] std::optional<QVariantList> trayItemMaps(const QVariant &value);

} // namespace hosttray
