#pragma once

// What the developer page shows: the state of its switch.

namespace cells {
class Ref;
} // namespace cells

struct DeveloperContent
{
    bool developerMode = false;

    friend bool operator==(const DeveloperContent &, const DeveloperContent &) = default;
};

[[nodiscard]] DeveloperContent developerContent(cells::Ref &ref);
