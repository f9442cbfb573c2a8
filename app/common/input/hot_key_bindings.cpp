/*
 * Each function makes one pass over the list; an edit builds a new list and leaves the given one
 * untouched.
 */
#include "app/common/input/hot_key_bindings.h"

bool sameCombination(const HotKeyAction &a, const HotKeyAction &b)
{
    return a.key == b.key && a.modifiers == b.modifiers;
}

QList<HotKeyAction> withBinding(const QList<HotKeyAction> &list, const HotKeyAction &binding)
{
    const bool hasKey = binding.key.has_value();
    QList<HotKeyAction> out;
    bool replaced = false;
    for (const HotKeyAction &entry : list) {
        if (entry.action == binding.action) {
            if (hasKey && !replaced)
                out.append(binding);
            // Set even when nothing was appended, so further entries of the same action are
            // dropped.
            replaced = true;
            continue;
        }
        if (hasKey && sameCombination(entry, binding))
            continue;
        out.append(entry);
    }
    if (hasKey && !replaced)
        out.append(binding);
    return out;
}

std::optional<HotKeyAction> conflictOf(const QList<HotKeyAction> &list, const HotKeyAction &pending)
{
    // Two absent keys compare equal, so without this test a keyless entry with equal modifiers
    // would count as a conflict.
    if (!pending.key)
        return std::nullopt;
    for (const HotKeyAction &entry : list) {
        if (entry.action != pending.action && sameCombination(entry, pending))
            return entry;
    }
    return std::nullopt;
}
