#pragma once

// The rules of the hot-key bindings list: at most one entry per action, and
// one combination bound to one action at most.

#include "app/models/hot_key_action.h"

#include <QList>

#include <optional>

// Equal keys and equal modifier sets (compared as sets).
[[nodiscard]] bool sameCombination(const HotKeyAction &a, const HotKeyAction &b);

// The list after saving `binding`: the entry of its action replaced in
// place (or dropped when `binding` has no key), entries of other actions
// with the same combination dropped (the combination moves here), and a
// new entry appended when the action had none.
[[nodiscard]] QList<HotKeyAction> withBinding(const QList<HotKeyAction> &list, const HotKeyAction &binding);

// The first binding of another action with the same combination as
// `pending`; none without a key.
[[nodiscard]] std::optional<HotKeyAction> conflictOf(const QList<HotKeyAction> &list, const HotKeyAction &pending);
