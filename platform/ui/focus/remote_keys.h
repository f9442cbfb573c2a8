#pragma once

// The keys that act as a select key on remotes and keyboards: select,
// return and the keypad's enter. A game pad's A button reaches Qt as no key
// of its own, so it is not among them.

#include <Qt>

#include <array>

namespace ui {

inline constexpr std::array<Qt::Key, 3> remoteSelectKeys{Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter};

[[nodiscard]] constexpr bool isRemoteSelectKey(int key)
{
    for (Qt::Key select : remoteSelectKeys) {
        if (key == select)
            return true;
    }
    return false;
}

} // namespace ui
