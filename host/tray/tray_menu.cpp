#include "host/tray/tray_menu.h"

#include "host/tray/tray_menu_item_view.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QThreadPool>
#include <QVariantMap>

#include <algorithm>
#include <optional>

namespace hosttray {

namespace {

// Keeps a submenu inside its screen's free area while it shows. Its rows are
// made as it opens, and the menu could grow after it had placed itself, a
// few pixels past the screen's edge.
class OnScreen final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::Move)
            return false;
        auto *menu = static_cast<QMenu *>(watched);
        if (!menu->isVisible() || !menu->screen())
            return false;
        const QRect free = menu->screen()->availableGeometry();
        QRect placed = menu->geometry();
        if (free.contains(placed))
            return false;
        placed.setHeight(std::min(placed.height(), free.height()));
        placed.setWidth(std::min(placed.width(), free.width()));
        placed.moveBottom(std::min(placed.bottom(), free.bottom()));
        placed.moveRight(std::min(placed.right(), free.right()));
        placed.moveTop(std::max(placed.top(), free.top()));
        placed.moveLeft(std::max(placed.left(), free.left()));
        menu->setGeometry(placed);
        return false;
    }
};

// Counts a callback of the menu while it runs.
class Running
{
public:
    explicit Running(std::shared_ptr<int> count)
        : _count(std::move(count))
    {
        ++*_count;
    }
    ~Running() { --*_count; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    std::shared_ptr<int> _count;
};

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

using UnopenedRows = std::vector<std::shared_ptr<std::optional<QVariantList>>>;

void addRows(QMenu &menu, const QVariantList &items, const TrayMenu::OnSelect &onSelect, QObject &receiver,
             const std::shared_ptr<int> &running, UnopenedRows &unopened)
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
            submenu->setStyle(trayMenuStyle());
            submenu->installEventFilter(new OnScreen(submenu));
            // Its rows are made when it first opens: a group of thousands of
            // proxies costs a menu update nothing until then.
            auto rows = std::make_shared<std::optional<QVariantList>>(
                trayItemMaps(item.value(QStringLiteral("items"))).value_or(QVariantList()));
            unopened.push_back(rows);
            QObject::connect(submenu, &QMenu::aboutToShow, &receiver,
                             [submenu, rows, onSelect, receiver = &receiver, running, &unopened] {
                                 if (!*rows)
                                     return;
                                 const QVariantList items = std::move(**rows);
                                 rows->reset();
                                 addRows(*submenu, items, onSelect, *receiver, running, unopened);
                             });
            menu.addMenu(submenu)->setEnabled(enabled);
            continue;
        }
        QAction *action = menu.addAction(text);
        action->setEnabled(enabled);
        const bool checkbox = type == QLatin1String("checkbox");
        const bool checked = checkbox && boolOf(item, "checked", false);
        action->setCheckable(checkbox);
        action->setChecked(checked);
        const auto select = [action, checkbox, checked, id = idOf(item), onSelect, running] {
            const Running counted(running);
            // Qt flips a checkable action as it triggers; the mark is the
            // application's to change.
            if (checkbox)
                action->setChecked(checked);
            onSelect(id);
        };
        QObject::connect(action, &QAction::triggered, &receiver, select);
    }
}

} // namespace

TrayMenu::TrayMenu(const QVariantList &items, OnSelect onSelect, std::function<void()> onClose)
    : _receiver(std::make_unique<QObject>())
    , _menu(new QMenu)
{
    addRows(*_menu, items, onSelect, *_receiver, _running, _unopened);
    if (onClose)
        QObject::connect(_menu, &QMenu::aboutToHide, _receiver.get(),
                         [onClose = std::move(onClose), running = _running] {
                             const Running counted(running);
                             onClose();
                         });
}

TrayMenu::~TrayMenu()
{
    _receiver.reset();
    // The rows of submenus never opened (tens of thousands of maps for a
    // few large groups) are let go on a worker, not in this update's frame.
    if (!_unopened.empty())
        QThreadPool::globalInstance()->start([rows = std::make_shared<UnopenedRows>(std::move(_unopened))] {});
    _menu->hide();
    // The menu's own code goes on after a callback returns.
    if (*_running > 0)
        _menu->deleteLater();
    else
        delete _menu;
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
