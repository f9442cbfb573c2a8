#include "app/common/input/physical_keys.h"

#include "app/common/input/shortcut_labels.h"
#include "app/enum/key_enums.h"

#include <gtest/gtest.h>

namespace {

TEST(PhysicalKeysTest, X11KeyCodesGiveKeyboardPageUsages)
{
    const struct
    {
        quint32 x11;
        std::optional<quint32> usage;
    } cases[] = {
        {9, 458793},    // Escape
        {38, 0x70004},  // A
        {43, 0x7000B},  // H
        {58, 0x70010},  // M
        {10, 0x7001E},  // 1
        {19, 0x70027},  // 0
        {67, 0x7003A},  // F1
        {96, 0x70045},  // F12
        {202, 0x70073}, // F24
        {66, 0x70039},  // Caps Lock
        {37, PhysicalKey::controlLeft},
        {105, PhysicalKey::controlRight},
        {50, PhysicalKey::shiftLeft},
        {62, PhysicalKey::shiftRight},
        {64, PhysicalKey::altLeft},
        {108, PhysicalKey::altRight},
        {133, PhysicalKey::metaLeft},
        {134, PhysicalKey::metaRight},
        {65, 0x7002C},  // space
        {111, 0x70052}, // up
        {119, 0x7004C}, // delete
        {87, 0x70059},  // keypad 1
        {104, 0x70058}, // keypad enter
        {59, 0x70036},  // comma
        {0, std::nullopt},
        {8, std::nullopt},
        {255, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x11);
        EXPECT_EQ(hidUsageOfScanCode(c.x11), c.usage);
    }
}

// Every key the table knows is one the labels name and the recorder's
// fallback agrees on: a gap or a slip in either table shows here.
TEST(PhysicalKeysTest, TableAgreesWithTheQtKeysOfTheLabels)
{
    const ShortcutLabels words(false);
    for (quint32 code = 9; code < 256; ++code) {
        const std::optional<quint32> usage = hidUsageOfScanCode(code);
        if (!usage || isModifierKey(*usage))
            continue;
        SCOPED_TRACE(code);
        // The labels name neither the ISO key beside left Shift nor the
        // keypad comma: those read in hex.
        const bool unnamed = *usage == 0x70064 || *usage == 0x70085;
        EXPECT_EQ(words.key(*usage).startsWith(QStringLiteral("0x")), unnamed) << std::hex << *usage;
        // Each usage comes from one key code.
        for (quint32 other = code + 1; other < 256; ++other)
            EXPECT_NE(hidUsageOfScanCode(other), usage) << other;
    }
}

TEST(PhysicalKeysTest, ModifierQtKeysGiveTheirLeftKeys)
{
    const struct
    {
        Qt::Key key;
        std::optional<quint32> usage;
    } cases[] = {
        {Qt::Key_Control, PhysicalKey::controlLeft}, {Qt::Key_Alt, PhysicalKey::altLeft},
        {Qt::Key_Shift, PhysicalKey::shiftLeft},     {Qt::Key_Meta, PhysicalKey::metaLeft},
        {Qt::Key_Super_R, PhysicalKey::metaRight},   {Qt::Key_CapsLock, PhysicalKey::capsLock},
        {Qt::Key_A, std::nullopt},                   {Qt::Key_Escape, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.key));
        EXPECT_EQ(usageOfModifierQtKey(c.key), c.usage);
        if (c.usage)
            EXPECT_TRUE(isModifierKey(*c.usage));
    }
}

} // namespace
