#pragma once

// The surface every plain-valued cell with operations shares: `value()`,
// `setValue(next)` and `update(fn)`, where a state equal (==) to the current
// one changes nothing and tells nobody. Generic code, such as an editor that
// writes either of two edited records, takes such a cell as
// `AutoDisposeNotifierMixin<T> &`. Whether a cell is dropped when unwatched
// is its declaration's lifetime, not this type's.

#include "platform/cells/notifier.h"

template <class T>
using AutoDisposeNotifierMixin = cells::Notifier<T>;

// A cell with operations that starts from T's default value (false, 0, none,
// empty, a record's declared defaults).
template <class T>
class StartsFromDefault : public AutoDisposeNotifierMixin<T>
{
public:
    T build(cells::Ref &) override { return T{}; }
};
