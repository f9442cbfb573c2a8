/*
 * Checks which key codes count as modifiers and which codes belong to the shift modifier.
 */
#include "app/enum/key_enums.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyboardModifier, PhysicalKeysMakeModifierKeys)
{
    const std::pair<quint32, bool> cases[] = {
        {PhysicalKey::shiftLeft, true}, {PhysicalKey::shiftRight, true}, {PhysicalKey::controlRight, true},
        {PhysicalKey::altLeft, true},   {PhysicalKey::metaRight, true},  {PhysicalKey::capsLock, true},
        {PhysicalKey::fn, true},        {PhysicalKey::keyA, false},      {hidUsage(0x07, 0x28), false},
        {hidUsage(0x0C, 0xE2), false},
    };
    for (const auto &[key, modifier] : cases)
        EXPECT_EQ(isModifierKey(key), modifier) << std::hex << key;
    // The usage page fills the upper 16 bits and the usage the lower ones, so page 0x07 with usage
    // 0xE1 gives 0x000700E1.
    EXPECT_EQ(physicalKeys(KeyboardModifier::shift), (QList<quint32>{0x000700E1, 0x000700E5}));
}

} // namespace
