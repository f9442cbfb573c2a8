#pragma once

#include "host/tray/tray_backend.h"

#include <QIcon>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace hosttray {

class TrayMenu;

// The program's one item in the system tray: an icon, a tooltip, a title
// and the menu it has open. Tray hosts on this desktop show no text beside
// the icon, so the title's lines go into the tooltip, under the tooltip
// given; the title itself is kept as it was set. The item shows once it has
// an image, and leaves the tray when it is destroyed.
class TrayStatusItem
{
public:
    // None when the desktop has no tray.
    [[nodiscard]] static std::unique_ptr<TrayStatusItem> create(const TrayBackendFactory &backends,
                                                                std::function<void()> onMenuRequested);
    ~TrayStatusItem();
    TrayStatusItem(const TrayStatusItem &) = delete;
    TrayStatusItem &operator=(const TrayStatusItem &) = delete;

    void setImage(const QIcon &image);
    void setToolTip(const QString &toolTip);
    void setTitle(const QString &title);

    [[nodiscard]] bool hasImage() const { return _hasImage; }
    [[nodiscard]] const QString &toolTip() const { return _toolTip; }
    [[nodiscard]] const QString &title() const { return _title; }

    // Pops the menu up at the pointer; it stays attached until it closes.
    void openMenu(TrayMenu &menu);
    void detachMenu() { _attachedMenu = nullptr; }
    [[nodiscard]] const TrayMenu *attachedMenu() const { return _attachedMenu; }

private:
    explicit TrayStatusItem(std::unique_ptr<TrayIconBackend> backend);
    void updateToolTip();

    std::unique_ptr<TrayIconBackend> _backend;
    QString _toolTip;
    QString _title;
    // What the backend shows: sent again only when it changes.
    QString _shownToolTip;
    bool _hasImage = false;
    TrayMenu *_attachedMenu = nullptr;
};

// The image of an icon map {"size": points (18), "reps": [{"bytes": Base64
// of a PNG or another bitmap Qt reads}], "isTemplate": bool}: every
// readable representation at the given point size, its resolution from its
// pixel size. None when no representation is readable.
[[nodiscard]] std::optional<QIcon> makeTrayImage(const QVariantMap &icon);

} // namespace hosttray
