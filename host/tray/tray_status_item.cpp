/*
 * Drives one tray icon backend: image, tooltip and visibility go out through it, and menus pop up
 * at the pointer. Tooltip and title are stored apart and merged in one step, which calls the
 * backend only when the merged text differs from the last one sent. The first image shows the item
 * and destruction hides it. A free function turns an icon map into a QIcon.
 */
#include "host/tray/tray_status_item.h"

#include "host/tray/tray_menu.h"

#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QVariantList>

#include <algorithm>

namespace hosttray {

std::unique_ptr<TrayStatusItem> TrayStatusItem::create(const TrayBackendFactory &backends,
                                                       std::function<void()> onMenuRequested)
{
    std::unique_ptr<TrayIconBackend> backend = backends(std::move(onMenuRequested));
    if (!backend)
        return nullptr;
    return std::unique_ptr<TrayStatusItem>(new TrayStatusItem(std::move(backend)));
}

TrayStatusItem::TrayStatusItem(std::unique_ptr<TrayIconBackend> backend)
    : _backend(std::move(backend))
{
}

TrayStatusItem::~TrayStatusItem()
{
    _backend->setVisible(false);
}

void TrayStatusItem::setImage(const QIcon &image)
{
    _backend->setIcon(image);
    if (!_hasImage)
        _backend->setVisible(true);
    _hasImage = true;
}

void TrayStatusItem::setToolTip(const QString &toolTip)
{
    _toolTip = toolTip;
    updateToolTip();
}

void TrayStatusItem::setTitle(const QString &title)
{
    _title = title;
    updateToolTip();
}

void TrayStatusItem::updateToolTip()
{
    QString shown = _toolTip;
    // Tooltip "App" and title "00:12" give "App", a line break and "00:12"; with an empty tooltip
    // the title stands alone, without a leading line break.
    if (!_title.isEmpty())
        shown = shown.isEmpty() ? _title : shown + u'\n' + _title;
    // The application sends its title every second, mostly unchanged.
    if (shown == _shownToolTip)
        return;
    _shownToolTip = shown;
    _backend->setToolTip(shown);
}

void TrayStatusItem::openMenu(TrayMenu &menu)
{
    // popup() returns while the menu is still open, so the pointer set here outlives this call.
    // Whoever owns the menu must call detachMenu() before destroying it.
    _attachedMenu = &menu;
    menu.menu().popup(QCursor::pos());
}

std::optional<QIcon> makeTrayImage(const QVariantMap &icon)
{
    const QVariant sizeValue = icon.value(QStringLiteral("size"));
    int size = 18;
    // Clamping in 64 bits comes before the narrowing to int: 5000 becomes 1024, and -3 becomes 0
    // and then 18. A value of another type keeps 18.
    if (sizeValue.typeId() == QMetaType::Int || sizeValue.typeId() == QMetaType::LongLong)
        size = int(std::clamp<qint64>(sizeValue.toLongLong(), 0, 1024));
    // A size of no points would give every bitmap an endless resolution.
    if (size == 0)
        size = 18;

    QIcon image;
    bool any = false;
    const QVariant reps = icon.value(QStringLiteral("reps"));
    for (const QVariant &rep : reps.typeId() == QMetaType::QVariantList ? reps.toList() : QVariantList()) {
        const QVariant bytes = rep.toMap().value(QStringLiteral("bytes"));
        if (bytes.typeId() != QMetaType::QString)
            continue;
        // Characters outside the Base64 alphabet are skipped.
        QImage bitmap;
        if (!bitmap.loadFromData(QByteArray::fromBase64(bytes.toString().toLatin1())))
            continue;
        // The longer side fills the point size: a 36 by 24 bitmap at size 18 gets ratio 2 and
        // shows as 18 by 12 points.
        bitmap.setDevicePixelRatio(qreal(std::max(bitmap.width(), bitmap.height())) / size);
        image.addPixmap(QPixmap::fromImage(bitmap));
        any = true;
    }
    if (!any)
        return std::nullopt;
    const QVariant isTemplate = icon.value(QStringLiteral("isTemplate"));
    image.setIsMask(isTemplate.typeId() == QMetaType::Bool && isTemplate.toBool());
    return image;
}

} // namespace hosttray
