#pragma once

// One event the core pushes. `data` is kept as sent; its form depends on the
// type: a log line (`Log`), a delay result (`Delay`), a connection
// (`TrackerInfo`), a DNS query (`DnsQuery`), a route snapshot
// (`RouteSnapshot`), a geodata update object ("type", "updating",
// "skipped", "error") or, for loaded, crash and dialerLoop, a text.

#include "app/enum/core_enums.h"
#include "app/foundation/records/json_value.h"

#include <optional>

struct CoreEvent : Record<CoreEvent>
{
    CoreEventType type = CoreEventType::log;
    JsonValue data;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&CoreEvent::type, "type").require(),
            field(&CoreEvent::data, "data"),
        };
    }
    static constexpr std::string_view typeName = "CoreEvent";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // An unknown type text fails; there is no fallback type.
    [[nodiscard]] static CoreEvent fromJson(const Json &json);

    // The event the application raises itself when the core process fails:
    // the cause's text, or "core done" without one (or with an empty one).
    [[nodiscard]] static CoreEvent crash(const std::optional<QString> &cause);
};
REC_EXTERN(CoreEvent);
