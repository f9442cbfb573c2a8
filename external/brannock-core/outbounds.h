#pragma once

// The proxies and groups of the running configuration: what each group has
// chosen, the delay history, and the way from a name to the hops to dial.

#include "external/brannock-core/config_model.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace brannock {

// One proxy to pass through on the way out.
struct Hop
{
    QString name;
    QString type; // "http", "socks5"; any other type cannot be dialed here
    QString server;
    quint16 port = 0;
    QString username;
    QString password;
};

struct Route
{
    QStringList chains;    // the final proxy first, the outermost group last
    std::vector<Hop> hops; // in dialing order; none: straight to the target
    bool reject = false;
    QString error;         // not empty: the route cannot be used
    QString loopProxy;     // a proxy whose dialer leads back to itself
};

class Outbounds
{
public:
    enum class Kind { direct, reject, proxy, group };

    struct Outbound
    {
        QString name;
        QString coreType;
        Kind kind = Kind::direct;
        Json definition;     // proxies
        GroupDef group;      // groups
        QStringList members; // groups, with provider proxies
    };

    struct ChangeResult
    {
        QString message;
        bool changed = false;
    };

    // Provider proxies by provider name; `selected` maps selector groups to
    // the member chosen in them.
    void load(const ConfigModel &config, const QMap<QString, std::vector<ProxyDef>> &providerProxies,
              const QMap<QString, QString> &selected);

    [[nodiscard]] const Outbound *find(const QString &name) const;
    [[nodiscard]] QStringList groupNames() const;
    // The member a group uses now; empty for load balancing and relays.
    [[nodiscard]] QString now(const Outbound &group) const;

    // `balanceKey` spreads load-balance groups (the destination host).
    [[nodiscard]] Route resolve(const QString &name, const QString &balanceKey) const;

    ChangeResult select(const QString &groupName, const QString &proxyName);

    // Records a delay result (none: failed) and lets url-test and fallback
    // groups choose again. True when a group's choice changed.
    bool recordDelay(const QString &name, std::optional<int> delayMs);

    [[nodiscard]] Json proxiesJson() const;
    // What every choosing group (select, url-test, fallback) uses now.
    [[nodiscard]] QMap<QString, QString> picks() const;

private:
    struct Record
    {
        QDateTime time;
        std::optional<int> delay;
    };

    Route resolveInner(const QString &name, const QString &key, int depth, QStringList &dialing) const;
    [[nodiscard]] QString pick(const Outbound &group, const QString &key) const;
    [[nodiscard]] std::optional<int> lastDelay(const QString &name) const;
    [[nodiscard]] bool alive(const QString &name) const;
    bool reconsider();
    void add(Outbound outbound);

    std::vector<Outbound> _items;
    QHash<QString, int> _index;
    QHash<QString, QString> _selected; // selector groups
    QHash<QString, QString> _fastest;  // url-test groups
    QHash<QString, std::deque<Record>> _history;
    mutable quint64 _roundRobin = 0;
};

} // namespace brannock
