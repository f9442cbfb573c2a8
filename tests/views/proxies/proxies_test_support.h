#pragma once

// A proxies action that records picks and delay tests instead of reaching
// the core, and the cells of a profile with groups for the card tests.

#include "app/actions/proxies_action.h"

#include <QList>
#include <QString>

#include <functional>
#include <ostream>
#include <utility>

namespace proxiestest {

struct Sent
{
    QString group;
    QString proxy;
    friend bool operator==(const Sent &, const Sent &) = default;
    friend void PrintTo(const Sent &s, std::ostream *os)
    {
        *os << s.group.toStdString() << "=" << s.proxy.toStdString();
    }
};

// Keeps each pick and hands it to `store` at once, as the real action
// stores it before its debounced core call; delay tests are only recorded.
class RecordingProxiesAction final : public ProxiesAction
{
public:
    RecordingProxiesAction(cells::ProviderContainer &container, std::function<void(const Sent &)> store)
        : ProxiesAction(container)
        , _store(std::move(store))
    {
    }

    void changeProxyDebounce(const QString &groupName, const QString &proxyName) override
    {
        sent.append(Sent{groupName, proxyName});
        if (_store)
            _store(sent.back());
    }
    QCoro::Task<> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl) override
    {
        tested.append({proxy.name, testUrl.value_or(QString())});
        co_return;
    }

    QList<Sent> sent;
    // Proxy name and test URL of each test asked for.
    QList<std::pair<QString, QString>> tested;

private:
    std::function<void(const Sent &)> _store;
};

} // namespace proxiestest
