#include "packages/tray/tray.h"

#include "packages/channel/method_channel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>
#include <QVariantMap>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <memory>
#include <utility>

namespace {

// The menu encoded on a worker: a group of thousands of proxies takes longer
// than a frame. The item and its callbacks are let go there too; the
// entries keep their own copies of the callbacks.
EncodedTray encodeTaken(TraySpec content)
{
    return TrayCodec::encode(content);
}

QFuture<EncodedTray> encodeOffThread(TraySpec content)
{
    return QtConcurrent::run(&encodeTaken, std::move(content));
}

// The entries of the menu shown before, let go on a worker for the same
// reason; the new entries hold the objects their callbacks refer to.
void replaceEntries(QHash<qint64, TrayMenuItem> &entries, QHash<qint64, TrayMenuItem> next)
{
    auto previous = std::make_shared<QHash<qint64, TrayMenuItem>>(std::exchange(entries, std::move(next)));
    if (!previous->isEmpty())
        QThreadPool::globalInstance()->start([previous = std::move(previous)]() mutable { previous.reset(); });
}

// Outside the coroutines: GCC 12 miscompiles braced maps of string literals
// inside coroutine frames.
QVariant titleArgument(const QString &title)
{
    return QVariantMap{{"title", title}};
}

} // namespace

Tray::Tray(MethodChannel &channel, std::shared_ptr<const TrayAssets> assets, QString identity)
    : _channel(channel)
    , _assets(std::move(assets))
    , _identity(std::move(identity))
{
    _channel.setHandler([this](QString method, QVariant argument) -> QCoro::Task<QVariant> {
        if (method == QLatin1String("onIconActivated"))
            emit _events.published(TrayIconActivated{});
        else if (method == QLatin1String("onMenuRequested"))
            emit _events.published(TrayMenuRequested{});
        else if (method == QLatin1String("onMenuItemSelected"))
            select(argument);
        co_return QVariant();
    });
}

Tray::~Tray()
{
    _channel.setHandler({});
}

QCoro::Task<void> Tray::waitForTurn(const SerialQueue::Turn &turn)
{
    co_await turn.ready();
    // Calls made in one go all queue before the first of them runs.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

QVariant Tray::iconMap(const TrayIcon &icon) const
{
    QVariantList reps;
    for (const double scale : {1.0, 2.0, 3.0, 4.0}) {
        const std::optional<QByteArray> bytes = _assets->load(trayAssetVariant(icon.asset, scale));
        if (bytes)
            reps.append(QVariantMap{{"scale", scale}, {"bytes", QString::fromLatin1(bytes->toBase64())}});
    }
    return QVariantMap{{"isTemplate", icon.isTemplate},
                       {"size", icon.size},
                       {"position", QStringLiteral("leading")},
                       {"reps", reps}};
}

QVariant Tray::showArgument(const EncodedTray &encoded, const QVariant &icon) const
{
    return QVariantMap{{"id", _identity},
                       {"icon", icon},
                       {"toolTip", encoded.toolTip},
                       {"title", _title},
                       {"menu", encoded.menu}};
}

QCoro::Task<void> Tray::show(TraySpec content)
{
    const auto turn = _queue.take();
    co_await waitForTurn(*turn);
    const QVariant icon = iconMap(content.icon);
    EncodedTray encoded = co_await encodeOffThread(std::move(content));
    if (_shown && _signature == encoded.signature) {
        replaceEntries(_entries, std::move(encoded.entries));
        co_return;
    }
    const QVariant answer = co_await _channel.invokeMethod(QStringLiteral("show"), showArgument(encoded, icon));
    if (answer.typeId() == QMetaType::Bool && answer.toBool()) {
        replaceEntries(_entries, std::move(encoded.entries));
        _signature = std::move(encoded.signature);
        _shown = true;
    } else {
        // Sent again next time, whatever it shows.
        _signature.reset();
    }
}

QCoro::Task<void> Tray::setTitle(QString title)
{
    _pendingTitle = std::move(title);
    const auto turn = _queue.take();
    co_await waitForTurn(*turn);
    if (_pendingTitle == _title)
        co_return;
    _title = _pendingTitle;
    if (_shown)
        co_await _channel.invokeMethod(QStringLiteral("setTitle"), titleArgument(_title));
}

QCoro::Task<void> Tray::hide()
{
    const auto turn = _queue.take();
    co_await waitForTurn(*turn);
    _entries.clear();
    _signature.reset();
    _title.clear();
    if (!_shown)
        co_return;
    _shown = false;
    co_await _channel.invokeMethod(QStringLiteral("hide"));
}

QCoro::Task<void> Tray::openMenu()
{
    const auto turn = _queue.take();
    co_await waitForTurn(*turn);
    if (_shown)
        co_await _channel.invokeMethod(QStringLiteral("openMenu"));
}

void Tray::select(const QVariant &argument)
{
    if (argument.typeId() != QMetaType::QVariantMap)
        return;
    const QVariant id = argument.toMap().value(QStringLiteral("id"));
    if (id.typeId() != QMetaType::Int && id.typeId() != QMetaType::LongLong)
        return;
    const auto found = _entries.constFind(id.toLongLong());
    if (found == _entries.cend())
        return;
    // A copy: the callback may show a new menu, which replaces the map.
    const TrayMenuItem item = *found;
    if (const auto *action = std::get_if<TrayMenuAction>(&item.entry)) {
        if (action->onTap)
            action->onTap();
    } else if (const auto *checkbox = std::get_if<TrayMenuCheckbox>(&item.entry)) {
        if (checkbox->onChanged)
            checkbox->onChanged();
    } else {
        return;
    }
    emit _events.published(TrayMenuItemSelected{});
}

QString trayIdentity()
{
    if (!QCoreApplication::instance())
        return {};
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

Tray &tray()
{
    static Tray instance(MethodChannel::appEnd(QStringLiteral("tray")),
                         std::make_shared<FolderTrayAssets>(QStringLiteral(":")), trayIdentity());
    return instance;
}
