/*
 * Maps modifiers to physical key codes and answers the reverse question by searching those same
 * lists, so a key added to a modifier in physicalKeys is recognised by isModifierKey too.
 */
#include "app/enum/key_enums.h"

QList<quint32> physicalKeys(KeyboardModifier modifier)
{
    using namespace PhysicalKey;
    switch (modifier) {
    case KeyboardModifier::alt:
        return {altLeft, altRight};
    case KeyboardModifier::capsLock:
        return {capsLock};
    case KeyboardModifier::control:
        return {controlLeft, controlRight};
    case KeyboardModifier::fn:
        return {fn};
    case KeyboardModifier::meta:
        return {metaLeft, metaRight};
    case KeyboardModifier::shift:
        return {shiftLeft, shiftRight};
    }
    // Reached only by a value outside the enumerators, which gets no keys.
    return {};
}

bool isModifierKey(quint32 key)
{
    for (const KeyboardModifier modifier : enumValues<KeyboardModifier>()) {
        if (physicalKeys(modifier).contains(key))
            return true;
    }
    return false;
}
