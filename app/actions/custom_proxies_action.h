#pragma once

// The writes of the application's custom proxies as a list: what deleting
// some of them would break, the deletion, a move, and editing them all at
// once as share-link text.

#include "app/models/clash_config/custom_proxy.h"
#include "platform/cells/provider.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

// Asked before a share-link apply deletes proxies: the names deleted and the
// names added, each in list order; true lets the apply go on.
using CustomProxiesReplaceConfirm = std::function<QCoro::Task<bool>(QStringList removed, QStringList added)>;

class CustomProxiesAction
{
public:
    explicit CustomProxiesAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~CustomProxiesAction() = default;
    CustomProxiesAction(const CustomProxiesAction &) = delete;
    CustomProxiesAction &operator=(const CustomProxiesAction &) = delete;

    // The question before deleting the proxies with these ids: the custom
    // profiles that still use them by name, else `defaultText`.
    [[nodiscard]] virtual QCoro::Task<QString> deleteMessage(QList<qint64> ids, QString defaultText);
    // Deletes them with their dialer links.
    virtual void deleteProxies(const QList<qint64> &ids);
    // Moves the proxy at `from` so that it ends at index `to`.
    virtual void reorder(qsizetype from, qsizetype to);

    // The share link of each proxy, in order; the empty text for one the
    // core cannot write as a link. No core call for no proxies. Throws when
    // the core fails or answers another number of links than proxies.
    [[nodiscard]] virtual QCoro::Task<QStringList> exportLinks(QList<CustomProxy> proxies);
    // Stores the edited share-link `text` over `snapshot` (the proxies the
    // editor opened with, `links` their links). Unchanged lines keep their
    // proxy; new ones are decoded and checked by the core, and a line that
    // fails throws a MessageException "Line N: …". When proxies would be
    // deleted `confirm` is asked first; false when it refused (nothing is
    // written). Proxies stored after the snapshot was taken are kept, after
    // the edited ones.
    [[nodiscard]] virtual QCoro::Task<bool> applyLinks(QString text, QList<CustomProxy> snapshot, QStringList links,
                                                       CustomProxiesReplaceConfirm confirm);

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<CustomProxiesAction>> customProxiesActionProvider;
