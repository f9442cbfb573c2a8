#pragma once

// One global hot-key binding: a command and the physical key with the
// modifiers that trigger it.

#include "app/enum/key_enums.h"
#include "app/foundation/records/record.h"

struct HotKeyAction : Record<HotKeyAction>
{
    HotAction action = HotAction::start;
    // A USB HID usage code (page in the upper 16 bits); none: no key bound.
    std::optional<qint64> key;
    OrderedSet<KeyboardModifier> modifiers;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&HotKeyAction::action, "action").require(),
            field(&HotKeyAction::key, "key"),
            field(&HotKeyAction::modifiers, "modifiers"),
        };
    }
    static constexpr std::string_view typeName = "HotKeyAction";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static HotKeyAction fromJson(const Json &json);
};
REC_EXTERN(HotKeyAction);

// The bindings of a first start: view, start, mode, proxy and delay test on
// control and alt with V, S, M, P and D.
[[nodiscard]] const QList<HotKeyAction> &defaultHotKeyActions();
