#pragma once

// The delay shown for a proxy or a group, in memory only.

#include "app/foundation/records/record.h"

#include <optional>

struct DelayState : Record<DelayState>
{
    // Milliseconds when positive; 0: no result; -1: timeout; any other
    // negative value: another failure.
    qint64 delay = 0;
    // Whether the delay was looked up through a group's selection.
    bool group = false;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&DelayState::delay, "delay"), field(&DelayState::group, "group")};
    }
    static constexpr std::string_view typeName = "DelayState";

    // The sort order of delays: measured ones first (fastest first), then
    // those without a result, then timeouts, then other failures; an equal
    // delay puts a group entry first. Negative when this comes first.
    [[nodiscard]] int compareTo(const DelayState &other) const;
};
REC_EXTERN(DelayState);

// Test URL to (proxy name to its last delay in milliseconds; none before a
// result exists).
using DelayMap = OrderedMap<QString, OrderedMap<QString, std::optional<qint64>>>;
