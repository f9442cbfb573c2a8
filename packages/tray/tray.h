#pragma once

#include "packages/tray/tray_assets.h"
#include "packages/tray/tray_codec.h"

#include "app/common/tasks/serial_queue.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <variant>

class MethodChannel;

struct TrayIconActivated
{
};
// The user clicked the item; its menu should open (`Tray::openMenu`).
struct TrayMenuRequested
{
};
// An entry was chosen and its callback has run.
struct TrayMenuItemSelected
{
};
using TrayEvent = std::variant<TrayIconActivated, TrayMenuRequested, TrayMenuItemSelected>;

// Publishes the item's events to whoever is connected; events nobody
// listens to are dropped.
class TrayEvents : public QObject
{
    Q_OBJECT
signals:
    void published(const TrayEvent &event);
};

// The application side of the "tray" channel. Operations run one at a time
// in call order, each after the previous one finished or failed, starting
// no earlier than the next turn of the event loop; so a burst of titles
// sends only the last. A show whose content equals what is shown sends
// nothing and only takes the new callbacks.
class Tray
{
public:
    // `identity` names the item to the host.
    Tray(MethodChannel &channel, std::shared_ptr<const TrayAssets> assets, QString identity);
    ~Tray();
    Tray(const Tray &) = delete;
    Tray &operator=(const Tray &) = delete;

    [[nodiscard]] QCoro::Task<void> show(TraySpec content);
    [[nodiscard]] QCoro::Task<void> setTitle(QString title);
    [[nodiscard]] QCoro::Task<void> hide();
    [[nodiscard]] QCoro::Task<void> openMenu();

    [[nodiscard]] TrayEvents &events() { return _events; }
    [[nodiscard]] bool isShown() const { return _shown; }

private:
    [[nodiscard]] QCoro::Task<void> waitForTurn(const SerialQueue::Turn &turn);
    [[nodiscard]] QVariant iconMap(const TrayIcon &icon) const;
    [[nodiscard]] QVariant showArgument(const EncodedTray &encoded, const QVariant &icon) const;
    void select(const QVariant &argument);

    MethodChannel &_channel;
    std::shared_ptr<const TrayAssets> _assets;
    QString _identity;
    TrayEvents _events;
    SerialQueue _queue;
    QHash<qint64, TrayMenuItem> _entries;
    std::optional<QString> _signature;
    QString _title;
    QString _pendingTitle;
    bool _shown = false;
};

// The identity of the process's item: the executable's name without its
// extension.
[[nodiscard]] QString trayIdentity();

// The process-wide item on the process's "tray" channel, its icons from the
// application's resources under ":/assets"; created on first use.
Tray &tray();
