#pragma once

#include "host/tray/tray_backend.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <functional>
#include <memory>

// What the fake tray shows; it outlives the backends the items own.
struct FakeTrayDesk
{
    bool available = true;
    int created = 0;
    bool visible = false;
    QIcon icon;
    int iconSets = 0;
    QString toolTip;
    int toolTipSets = 0;
    // The live item's click; empty while no item is there.
    std::function<void()> click;
};

class FakeTrayBackend : public hosttray::TrayIconBackend
{
public:
    FakeTrayBackend(std::shared_ptr<FakeTrayDesk> desk, std::function<void()> onClicked)
        : _desk(std::move(desk))
    {
        _desk->click = std::move(onClicked);
    }
    ~FakeTrayBackend() override { _desk->click = {}; }

    void setIcon(const QIcon &icon) override
    {
        _desk->icon = icon;
        ++_desk->iconSets;
    }
    void setToolTip(const QString &text) override
    {
        _desk->toolTip = text;
        ++_desk->toolTipSets;
    }
    void setVisible(bool visible) override { _desk->visible = visible; }

private:
    std::shared_ptr<FakeTrayDesk> _desk;
};

inline hosttray::TrayBackendFactory fakeTrayBackends(std::shared_ptr<FakeTrayDesk> desk)
{
    return [desk](std::function<void()> onClicked) -> std::unique_ptr<hosttray::TrayIconBackend> {
        if (!desk->available)
            return nullptr;
        ++desk->created;
        return std::make_unique<FakeTrayBackend>(desk, std::move(onClicked));
    };
}

// A square PNG of one colour, in Base64 as the application sends it.
inline QString pngBase64(const QColor &colour, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Menus go with `deleteLater`; the tests end with none left behind.
inline void deleteDroppedMenus()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A press and release of the left button in the middle of the row.
inline void clickRow(QMenu &menu, QAction *action)
{
    const QPoint centre = menu.actionGeometry(action).center();
    QTest::mouseClick(&menu, Qt::LeftButton, {}, centre);
}
