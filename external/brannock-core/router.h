#pragma once

// Chooses the outbound of a connection: by the mode, and in rule mode by the
// first rule that matches. Rules that need the destination's address resolve
// the name once, on the way.

#include "external/brannock-core/rules.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace brannock {

class Resolver;

struct Decision
{
    QString target;  // an outbound name
    QString rule;    // the rule type that decided, or the mode
    QString payload;
};

class Router
{
public:
    using Done = std::function<void(const Decision &decision, const MatchContext &context)>;

    void load(std::vector<Rule> rules, const QString &mode);
    void setMode(const QString &mode) { _mode = mode; }
    [[nodiscard]] const QString &mode() const { return _mode; }

    // `done` runs on the event loop, possibly inside this call, and not at all
    // once `context` is gone.
    void route(const MatchContext &connection, Resolver &resolver, const RuleSetLookup &ruleSets, QObject *context,
               Done done) const;

private:
    std::shared_ptr<const std::vector<Rule>> _rules = std::make_shared<std::vector<Rule>>();
    QString _mode = QStringLiteral("rule");
};

} // namespace brannock
