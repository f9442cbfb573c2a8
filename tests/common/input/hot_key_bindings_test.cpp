/*
 * Checks how a hot key binding is merged into a list of bindings and how a clash with another
 * action is found. Both look at key and modifiers together, and the modifiers compare as a set.
 * The order of the list counts too: withBinding keeps the places of existing entries, and
 * conflictOf returns the first match.
 */
#include "app/common/input/hot_key_bindings.h"

#include <gtest/gtest.h>

namespace {

using KM = KeyboardModifier;
using Mods = OrderedSet<KeyboardModifier>;

// The upper 16 bits hold the HID usage page, 7 for the keyboard, and the lower ones the usage,
// 0x10 for M.
constexpr qint64 keyM = 0x70010;
constexpr qint64 keyV = 0x70019;
constexpr qint64 keyS = 0x70016;

// Without a key the result stands for removing the action's binding.
HotKeyAction bind(HotAction action, std::optional<qint64> key = std::nullopt, Mods modifiers = {})
{
    return HotKeyAction{.action = action, .key = key, .modifiers = modifiers};
}

QList<HotAction> actionsOf(const QList<HotKeyAction> &list)
{
    QList<HotAction> out;
    for (const HotKeyAction &entry : list)
        out.append(entry.action);
    return out;
}

TEST(HotKeyBindingsTest, WithBindingMovesReplacesAppendsAndDrops)
{
    const Mods ctrlAlt{KM::control, KM::alt};
    const QList<HotKeyAction> start{bind(HotAction::view, keyV, ctrlAlt), bind(HotAction::start, keyS, ctrlAlt),
                                    bind(HotAction::mode, keyM, ctrlAlt)};
    // In the first row mode holds M when start asks for it. Mode is dropped and start stays in
    // second place with the new key, so three entries become two. A keyless binding removes its
    // own action, and leaves the list as it was if that action is not in it.
    const struct
    {
        const char *name;
        HotKeyAction binding;
        QList<HotKeyAction> after;
    } cases[] = {
        {"the combination moves from mode to start, start keeps its place",
         bind(HotAction::start, keyM, ctrlAlt),
         {bind(HotAction::view, keyV, ctrlAlt), bind(HotAction::start, keyM, ctrlAlt)}},
        {"modifier sets compare as sets", bind(HotAction::start, keyM, {KM::alt, KM::control}),
         {bind(HotAction::view, keyV, ctrlAlt), bind(HotAction::start, keyM, {KM::alt, KM::control})}},
        {"a new binding of an unbound action goes last", bind(HotAction::tun, keyM, {KM::shift}),
         {start.at(0), start.at(1), start.at(2), bind(HotAction::tun, keyM, {KM::shift})}},
        {"rebinding a bound action keeps its place", bind(HotAction::view, keyV, {KM::meta}),
         {bind(HotAction::view, keyV, {KM::meta}), start.at(1), start.at(2)}},
        {"a binding without key drops the entry", bind(HotAction::start), {start.at(0), start.at(2)}},
        {"a binding without key takes no combination of others", bind(HotAction::tun, std::nullopt, ctrlAlt),
         start},
        {"the same key with other modifiers is no clash", bind(HotAction::exit, keyM, {KM::control}),
         {start.at(0), start.at(1), start.at(2), bind(HotAction::exit, keyM, {KM::control})}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row begins from the same start list, since the result is a separate list.
        const QList<HotKeyAction> after = withBinding(start, c.binding);
        // Compared first because a wrong order or a lost entry is easier to read from the actions
        // alone.
        EXPECT_EQ(actionsOf(after), actionsOf(c.after));
        EXPECT_EQ(after, c.after);
    }
}

TEST(HotKeyBindingsTest, ConflictIsTheFirstOtherActionWithTheCombination)
{
    const Mods ctrlAlt{KM::control, KM::alt};
    // Mode and tun share a combination on purpose, so that the test can tell which one is
    // reported.
    const QList<HotKeyAction> list{bind(HotAction::mode, keyM, ctrlAlt), bind(HotAction::tun, keyM, ctrlAlt),
                                   bind(HotAction::start, keyS, ctrlAlt)};
    EXPECT_EQ(conflictOf(list, bind(HotAction::start, keyM, {KM::alt, KM::control})), list.at(0));
    // Its own binding is no conflict, nor is a pending one without key.
    EXPECT_EQ(conflictOf(list, bind(HotAction::start, keyS, ctrlAlt)), std::nullopt);
    EXPECT_EQ(conflictOf(list, bind(HotAction::view, std::nullopt, ctrlAlt)), std::nullopt);
    // One extra modifier makes it another combination; containing the listed ones is not enough.
    EXPECT_EQ(conflictOf(list, bind(HotAction::view, keyM, {KM::control, KM::alt, KM::shift})), std::nullopt);
}

} // namespace
