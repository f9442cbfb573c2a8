/*
 * Reads and writes hot-key bindings as JSON and supplies the default set, built on the first call
 * and returned by reference ever after.
 */
#include "app/models/hot_key_action.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(HotKeyAction);

REC_JSON_WRITERS(HotKeyAction)

HotKeyAction HotKeyAction::fromJson(const Json &json)
{
    return rec::readJson<HotKeyAction>(json);
}

const QList<HotKeyAction> &defaultHotKeyActions()
{
    static const QList<HotKeyAction> bindings = [] {
        // Relies on the letter codes running in alphabetical order without gaps: 'V' is 21 places
        // after 'A', so its key is `keyA` + 21.
        const auto letter = [](char c) { return qint64(PhysicalKey::keyA + quint32(c - 'A')); };
        const auto binding = [&](HotAction action, char c) {
            return HotKeyAction{
                .action = action, .key = letter(c), .modifiers = {KeyboardModifier::control, KeyboardModifier::alt}};
        };
        return QList<HotKeyAction>{binding(HotAction::view, 'V'), binding(HotAction::start, 'S'),
                                   binding(HotAction::mode, 'M'), binding(HotAction::proxy, 'P'),
                                   binding(HotAction::delayTest, 'D')};
    }();
    return bindings;
}
