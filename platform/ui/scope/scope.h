#pragma once

// Values that a widget finds by walking up its parents.
//
// A scope is attached to a host widget and hands one value down to the
// host's descendants. A reader finds the nearest scope of exactly the asked
// type above it (on an ancestor, never on the reader itself; a scope of
// another type in between is skipped). Reading with a dependency registers
// the reader: when the scope is given a new value that passes the scope's
// notify test, every such reader is sent a ScopeChangeEvent and rebuilds
// what it built from the value. Readers without a dependency are never told.
//
//   class BottomInsetScope final : public InheritedScope<BottomInsetScope, double> { ... };
//   new BottomInsetScope(shell, 80);                     // the shell's subtree sees 80
//   double inset = BottomInsetScope::of(this);           // registers `this`
//   bool event(QEvent *e) override { if (ScopeChangeEvent::is<BottomInsetScope>(e)) relayout(); ... }
//
// The scope is a QObject child of its host and ends with it (or when deleted).

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <typeindex>
#include <utility>
#include <vector>

class QWidget;

namespace ui {

// Sent (synchronously) to a dependant when a scope it read changes.
class ScopeChangeEvent final : public QEvent
{
public:
    explicit ScopeChangeEvent(std::type_index scope);

    [[nodiscard]] static QEvent::Type eventType();
    [[nodiscard]] std::type_index scope() const { return _scope; }

    template <class Scope>
    [[nodiscard]] static bool is(const QEvent *event)
    {
        return event->type() == eventType() && static_cast<const ScopeChangeEvent *>(event)->_scope == typeid(Scope);
    }

private:
    std::type_index _scope;
};

namespace detail {

class ScopeBase : public QObject
{
public:
    ScopeBase(QWidget *host, std::type_index type);
    ~ScopeBase() override;

    [[nodiscard]] QWidget *host() const { return _host; }
    // Readers registered and still alive.
    [[nodiscard]] int dependantCount() const;

protected:
    // The nearest scope of `type` on an ancestor of `reader`.
    [[nodiscard]] static ScopeBase *findAbove(const QWidget *reader, std::type_index type);
    void addDependant(QWidget *reader);
    void notifyDependants();

private:
    QWidget *_host;
    std::type_index _type;
    std::vector<QPointer<QWidget>> _dependants;
};

} // namespace detail

// `Derived` may define `static bool updateShouldNotify(const Value &old,
// const Value &now)`; the default notifies when the values differ (so a NaN
// always notifies).
template <class Derived, class Value>
class InheritedScope : public detail::ScopeBase
{
public:
    using ValueType = Value;

    InheritedScope(QWidget *host, Value value)
        : ScopeBase(host, typeid(Derived))
        , _value(std::move(value))
    {
    }

    [[nodiscard]] const Value &value() const { return _value; }

    // The host rebuilt the scope with `value`.
    void setValue(Value value)
    {
        const bool notify = Derived::updateShouldNotify(_value, value);
        _value = std::move(value);
        if (notify)
            notifyDependants();
    }

    static bool updateShouldNotify(const Value &old, const Value &now) { return !(old == now); }

    // The nearest scope above `reader`, with `reader` registered as its
    // dependant; null without one.
    [[nodiscard]] static Derived *dependOn(QWidget *reader)
    {
        auto *scope = static_cast<Derived *>(findAbove(reader, typeid(Derived)));
        if (scope)
            scope->addDependant(reader);
        return scope;
    }

    // The nearest scope above `reader`, without a dependency.
    [[nodiscard]] static Derived *nearest(const QWidget *reader)
    {
        return static_cast<Derived *>(findAbove(reader, typeid(Derived)));
    }

private:
    Value _value;
};

} // namespace ui
