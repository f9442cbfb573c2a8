#include "host/tray/tray_menu.h"

#include "host/tray/tray_menu_item_view.h"

#include <QAction>
#include <QMenu>
#include <QVariantMap>

#include <algorithm>

namespace hosttray {

namespace {

QString textOf(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool boolOf(const QVariantMap &map, const char *key, bool fallback)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

qint64 idOf(const QVariantMap &map)
{
    const QVariant value = map.value(QStringLiteral("id"));
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ? value.toLongLong() : 0;
}

void addRows(QMenu &menu, const QVariantList &items, const TrayMenu::OnSelect &onSelect, QObject &receiver)
{
    menu.setStyle(trayMenuStyle());
    for (const QVariant &entry : items) {
        const QVariantMap item = entry.toMap();
        const QString type = textOf(item, "type");
        if (type == QLatin1String("separator")) {
            menu.addSeparator();
            continue;
        }
        const QString detail = textOf(item, "detail");
        const QString text =
            trayRowText(textOf(item, "label"), detail.isEmpty() ? std::nullopt : std::optional<QString>(detail));
        const bool enabled = boolOf(item, "enabled", true);
        if (type == QLatin1String("submenu")) {
            auto *submenu = new QMenu(text, &menu);
            addRows(*submenu, trayItemMaps(item.value(QStringLiteral("items"))).value_or(QVariantList()), onSelect,
                    receiver);
            menu.addMenu(submenu)->setEnabled(enabled);
            continue;
        }
        QAction *action = menu.addAction(text);
        action->setEnabled(enabled);
        const bool checkbox = type == QLatin1String("checkbox");
        const bool checked = checkbox && boolOf(item, "checked", false);
        action->setCheckable(checkbox);
        action->setChecked(checked);
        QObject::connect(action, &QAction::triggered, &receiver, [action, checkbox, checked, id = idOf(item), onSelect] {
            // Qt flips a checkable action as it triggers; the mark is the
            // application's to change.
            if (checkbox)
                action->setChecked(checked);
            onSelect(id);
        });
    }
}

} // namespace

TrayMenu::TrayMenu(const QVariantList &items, OnSelect onSelect, std::function<void()> onClose)
    : _receiver(std::make_unique<QObject>())
    , _menu(new QMenu)
{
    addRows(*_menu, items, onSelect, *_receiver);
    if (onClose)
        QObject::connect(_menu, &QMenu::aboutToHide, _receiver.get(), std::move(onClose));
}

TrayMenu::~TrayMenu()
{
    _receiver.reset();
    _menu->hide();
    _menu->deleteLater();
}

std::optional<QVariantList> trayItemMaps(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QVariantList items = value.toList();
    if (!std::all_of(items.cbegin(), items.cend(),
                     [](const QVariant &item) { return item.typeId() == QMetaType::QVariantMap; }))
        return std::nullopt;
    return items;
}

} // namespace hosttray
