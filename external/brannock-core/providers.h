#pragma once

// Proxy and rule providers: content from a URL (downloaded, kept in the
// provider's file, refreshed by its interval), from a file, or inline. Each
// load that succeeds is reported as a `loaded` event.

#include "external/brannock-core/config_model.h"
#include "external/brannock-core/rule_sets.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QTimer;

namespace brannock {

class Core;

class Providers : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const QString &message)>;

    explicit Providers(Core &core, QObject *parent = nullptr);

    // Replaces every provider and starts loading them.
    void load(const std::vector<ProviderDef> &definitions);

    [[nodiscard]] QMap<QString, std::vector<ProxyDef>> proxies() const;
    [[nodiscard]] MatchResult lookup(const QString &ruleProvider, const MatchContext &context, bool noResolve) const;

    [[nodiscard]] Json listJson() const;
    // Null when there is no provider of that name.
    [[nodiscard]] Json oneJson(const QString &name) const;

    // Loads the provider again (downloading an HTTP one); `done` gets the
    // empty text on success, else the reason.
    void update(const QString &name, Done done);
    // Takes `data` as the provider's content and keeps it in its file.
    [[nodiscard]] QString sideLoad(const QString &name, const QByteArray &data);

signals:
    // The proxies of a proxy provider changed.
    void proxiesChanged();

private:
    struct State
    {
        ProviderDef def;
        std::vector<ProxyDef> proxies;
        std::optional<RuleSet> rules;
        QDateTime updatedAt;
        Json subscription; // null or {"Upload", "Download", "Total", "Expire"}
        bool loaded = false;
        QTimer *refresh = nullptr;
    };

    // Reads content into the provider; the empty text on success.
    QString take(State &state, const QByteArray &content, const QString &format = {});
    void fetch(const QString &name, Done done);
    void loaded(State &state);
    [[nodiscard]] Json toJson(const State &state) const;

    Core &_core;
    std::map<QString, State> _states;
    std::vector<QString> _order;
    quint64 _generation = 0;
};

} // namespace brannock
