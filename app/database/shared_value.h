#pragma once

// A list, set or map that a row record hands on by reference. Rows never
// change what they hold, so one instance is shared by every copy of a row;
// two rows compare equal on such a field only when they share the instance
// (two reads of the same stored row are two instances).

#include "app/foundation/records/record.h"

#include <QHashFunctions>

#include <memory>

template <class T>
class Shared
{
public:
    Shared()
        : _value(std::make_shared<const T>())
    {
    }
    Shared(T value)
        : _value(std::make_shared<const T>(std::move(value)))
    {
    }

    [[nodiscard]] const T &get() const { return *_value; }
    [[nodiscard]] const T &operator*() const { return *_value; }
    [[nodiscard]] const T *operator->() const { return _value.get(); }

    [[nodiscard]] QString toString() const { return rec::textOf(*_value); }

    friend bool operator==(const Shared &a, const Shared &b) { return a._value == b._value; }
    friend size_t qHash(const Shared &value, size_t seed = 0) { return qHash(quintptr(value._value.get()), seed); }

private:
    std::shared_ptr<const T> _value;
};
