#pragma once

// The writes of the application's custom proxies as a list: what deleting
// some of them would break, and the deletion itself.

#include "platform/cells/provider.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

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

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<CustomProxiesAction>> customProxiesActionProvider;
