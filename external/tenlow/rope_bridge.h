#pragma once

// The object behind a RopeBridge handle: the current version of one text.
// Readers take a snapshot (a copy of the root, O(1)) and work on it with no
// lock held, so the library's threads read one whole version while the
// editor goes on editing; an edit waits only for a snapshot being taken.

#include "external/tenlow/objects.h"
#include "external/tenlow/rope.h"

#include <mutex>
#include <utility>

namespace tenlowlib {

class RopeBridge final : public Object
{
public:
    explicit RopeBridge(Rope text) : Object(HandleType::ropeBridge), _text(std::move(text)) {}

    [[nodiscard]] Rope snapshot() const
    {
        std::lock_guard lock(_mutex);
        return _text;
    }

    // Replaces the text by `change(current)`. Edits take turns; the old
    // version is let go outside the lock.
    template <class F>
    void edit(F &&change)
    {
        std::lock_guard turn(_edits);
        Rope next = change(snapshot());
        std::lock_guard lock(_mutex);
        std::swap(_text, next);
    }

private:
    mutable std::mutex _mutex;
    std::mutex _edits;
    Rope _text;
};

} // namespace tenlowlib
