#include "platform/ui/scope/scope.h"

#include <QCoreApplication>
#include <QHash>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

// The scopes of each host, the latest last. Looked up by widget so that a
// reader's walk costs one hash look-up per ancestor.
QHash<const QWidget *, std::vector<detail::ScopeBase *>> &scopesByHost()
{
    static QHash<const QWidget *, std::vector<detail::ScopeBase *>> scopes;
    return scopes;
}

} // namespace

ScopeChangeEvent::ScopeChangeEvent(std::type_index scope)
    : QEvent(eventType())
    , _scope(scope)
{
}

QEvent::Type ScopeChangeEvent::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

namespace detail {

ScopeBase::ScopeBase(QWidget *host, std::type_index type)
    : QObject(host)
    , _host(host)
    , _type(type)
{
    scopesByHost()[host].push_back(this);
}

ScopeBase::~ScopeBase()
{
    auto &scopes = scopesByHost();
    const auto it = scopes.find(_host);
    if (it == scopes.end())
        return;
    std::erase(*it, this);
    if (it->empty())
        scopes.erase(it);
}

int ScopeBase::dependantCount() const
{
    return int(std::count_if(_dependants.begin(), _dependants.end(), [](const auto &d) { return !d.isNull(); }));
}

ScopeBase *ScopeBase::findAbove(const QWidget *reader, std::type_index type)
{
    const auto &scopes = scopesByHost();
    for (const QWidget *w = reader ? reader->parentWidget() : nullptr; w; w = w->parentWidget()) {
        const auto found = scopes.constFind(w);
        if (found == scopes.cend())
            continue;
        // The scope made last on a host wins.
        for (auto it = found->crbegin(); it != found->crend(); ++it) {
            if ((*it)->_type == type)
                return *it;
        }
    }
    return nullptr;
}

void ScopeBase::addDependant(QWidget *reader)
{
    std::erase_if(_dependants, [](const auto &d) { return d.isNull(); });
    if (std::none_of(_dependants.begin(), _dependants.end(), [reader](const auto &d) { return d == reader; }))
        _dependants.emplace_back(reader);
}

void ScopeBase::notifyDependants()
{
    // A dependant may read scopes again (and so register) while it is told.
    std::vector<std::pair<int, QPointer<QWidget>>> dependants;
    dependants.reserve(_dependants.size());
    for (const auto &reader : _dependants) {
        int depth = 0;
        for (const QWidget *w = reader; w; w = w->parentWidget())
            ++depth;
        dependants.emplace_back(depth, reader);
    }
    // The deepest first: a widget that repaints is asked before the opaque
    // ancestor that covers it, so Qt paints it once rather than twice.
    std::stable_sort(dependants.begin(), dependants.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[depth, reader] : dependants) {
        if (reader) {
            ScopeChangeEvent event(_type);
            QCoreApplication::sendEvent(reader, &event);
        }
    }
}

} // namespace detail

} // namespace ui
