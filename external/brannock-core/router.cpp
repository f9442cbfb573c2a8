/*
 * Chooses the target for a connection, by the mode or by the first rule that matches.
 * Router::route() answers the direct and global modes at once and otherwise starts a Walk, which
 * may wait for the resolver and go on in its callback. The decision goes to `done` with the
 * context, including an address found on the way.
 */
#include "external/brannock-core/router.h"

#include "external/brannock-core/resolver.h"

#include <QPointer>

namespace brannock {

namespace {

// One walk over the rules; it pauses while the destination is resolved.
struct Walk : std::enable_shared_from_this<Walk>
{
    // Shared with the router, so a load() during a pause leaves this walk on the list it began
    // with.
    std::shared_ptr<const std::vector<Rule>> rules;
    MatchContext context;
    RuleSetLookup ruleSets;
    Resolver *resolver = nullptr;
    QPointer<QObject> owner;
    Router::Done done;
    size_t next = 0;
    bool resolved = false;

    void run()
    {
        while (next < rules->size()) {
            const Rule &rule = (*rules)[next];
            MatchResult result = matchRule(rule, context, ruleSets);
            if (result == MatchResult::needsIp && resolved)
                result = MatchResult::no; // the name has no address: IP rules cannot match
            if (result == MatchResult::needsIp) {
                // Set before asking, so a walk resolves at most once. `next` has not moved: the
                // same rule is tried again, now with the address if there is one.
                resolved = true;
                // The callback's reference keeps the walk alive after route() has returned.
                auto self = shared_from_this();
                resolver->resolve(context.host, QStringLiteral("rule"), owner.data(),
                                  [self](const QList<QHostAddress> &addresses, const QString &) {
                                      if (!addresses.isEmpty())
                                          self->context.ip = addresses.first();
                                      self->run();
                                  });
                return;
            }
            ++next;
            // A match on PASS decides nothing; the walk goes on with the next rule.
            if (result == MatchResult::yes && rule.target != u"PASS") {
                done({rule.target, rule.type, rule.payload}, context);
                return;
            }
        }
        done({QStringLiteral("DIRECT"), QStringLiteral("MATCH"), QString()}, context);
    }
};

} // namespace

void Router::load(std::vector<Rule> rules, const QString &mode)
{
    _rules = std::make_shared<const std::vector<Rule>>(std::move(rules));
    _mode = mode;
}

void Router::route(const MatchContext &connection, Resolver &resolver, const RuleSetLookup &ruleSets,
                   QObject *context, Done done) const
{
    if (_mode == u"direct") {
        done({QStringLiteral("DIRECT"), QStringLiteral("DIRECT"), QString()}, connection);
        return;
    }
    if (_mode == u"global") {
        done({QStringLiteral("GLOBAL"), QStringLiteral("GLOBAL"), QString()}, connection);
        return;
    }
    auto walk = std::make_shared<Walk>();
    walk->rules = _rules;
    walk->context = connection;
    walk->ruleSets = ruleSets;
    walk->resolver = &resolver;
    walk->owner = context;
    walk->done = std::move(done);
    walk->run();
}

} // namespace brannock
