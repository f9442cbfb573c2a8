#pragma once

// A callback held by an in-memory record (a button's action, a search
// field's handler). Functions cannot be compared, so a callback equals only
// itself and its copies: a record rebuilt with a newly made callback is
// unequal, one that passes the same callback on stays equal.

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

template <class Signature>
class Callback
{
public:
    Callback() = default;
    template <class F>
    explicit Callback(F f)
        : _fn(std::make_shared<const std::function<Signature>>(std::move(f)))
    {
    }

    [[nodiscard]] explicit operator bool() const { return _fn && *_fn; }

    template <class... A>
    decltype(auto) operator()(A &&...args) const
    {
        return (*_fn)(std::forward<A>(args)...);
    }

    [[nodiscard]] QString toString() const { return QStringLiteral("Closure"); }

    friend bool operator==(const Callback &a, const Callback &b) { return a._fn == b._fn; }
    friend size_t qHash(const Callback &c, size_t seed = 0) { return qHash(quintptr(c._fn.get()), seed); }

private:
    std::shared_ptr<const std::function<Signature>> _fn;
};
