#pragma once

// Turns the tray state into the status-bar item: its icon, tool tip, menu
// and title. Every update rebuilds the whole menu and hands it to the item,
// which skips what it shows already. After `shutdown` nothing is sent any
// more.

#include "app/core/tray/tray_reader.h"
#include "app/models/shell_state.h"
#include "app/models/traffic.h"
#include "packages/tray/tray_codec.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class Tray;
class Window;

class AppTray
{
public:
    // The show row shows `window`; both must outlive this object.
    AppTray(Tray &tray, Window &window);

    // Shows the item built from `state` (the reader's delays and selections
    // read now, its commands run when a row is chosen), then the title.
    [[nodiscard]] QCoro::Task<void> update(std::shared_ptr<TrayReader> read, Traffic traffic, TrayState state);
    // The traffic's two-line title while `showTrayTitle` is on, else none.
    [[nodiscard]] QCoro::Task<void> updateTitle(bool showTrayTitle, Traffic traffic);
    // Final: removes the item; later updates do nothing.
    [[nodiscard]] QCoro::Task<void> shutdown();

    // "assets/images/tray/macos/status_4.png" in safe mode, else
    // ".../status_1.png".
    [[nodiscard]] static QString getTrayIcon(bool safeMode);

private:
    // Outside the coroutine frames: GCC 12 miscompiles some braced
    // temporaries inside them.
    [[nodiscard]] TraySpec _buildSpec(const std::shared_ptr<TrayReader> &read, const TrayState &state) const;
    [[nodiscard]] std::vector<TrayMenuItem> _buildMenu(const std::shared_ptr<TrayReader> &read,
                                                      const TrayState &state) const;
    void _buildGroupMenu(std::vector<TrayMenuItem> &menu, const std::shared_ptr<TrayReader> &read,
                         const TrayState &state) const;
    [[nodiscard]] static TrayMenuSubmenu _buildGroupSubmenu(const std::shared_ptr<TrayReader> &read,
                                                            const Group &group,
                                                            const OrderedMap<QString, qint64> &delays,
                                                            const std::optional<QString> &selected);
    // None for an unknown delay.
    [[nodiscard]] static std::optional<QString> _delayText(std::optional<qint64> delay);
    // None when the action has no binding or no key.
    [[nodiscard]] static std::optional<QString> _shortcut(const TrayState &state, HotAction action);

    Tray &_tray;
    Window &_window;
    bool _isShutdown = false;
};

// The process-wide tray over `tray()` and `appWindow()`; created on first
// use.
AppTray &appTray();
