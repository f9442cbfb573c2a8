/*
 * Checks the text shown for hot keys and the mapping between HID usages and Qt keys.
 * ShortcutLabels has two forms, chosen by its constructor argument: true gives glyphs set side by
 * side, false gives words joined by plus signs. Further tests cover which combinations are valid
 * hot keys, the activator for a control, and the round trip from each mapped usage to a Qt key and
 * back.
 */
#include "app/common/input/shortcut_labels.h"

#include <gtest/gtest.h>

namespace {

using Mods = OrderedSet<KeyboardModifier>;
using KM = KeyboardModifier;

constexpr quint32 usageK = 0x7000E;
constexpr quint32 usageV = 0x70019;

// One combination with its expected text in both forms.
struct LabelCase
{
    Mods modifiers;
    quint32 key;
    const char *glyphs;
    const char *words;
};

TEST(ShortcutLabelsTest, CombinationsReadAsGlyphsAndAsDesktopWords)
{
    // Both Enter keys share the word form, but the keypad one has a glyph of its own. Space has no
    // glyph here and reads the same in both forms.
    const LabelCase cases[] = {
        {{KM::meta, KM::shift}, usageK, "⇧⌘K", "Shift+Super+K"},
        {{KM::fn}, 0x7003E, "fnF5", "Fn+F5"},
        {{KM::control, KM::alt}, usageV, "⌃⌥V", "Ctrl+Alt+V"},
        // The display order holds whatever order the set was built in.
        {{KM::meta, KM::shift, KM::alt, KM::control, KM::capsLock, KM::fn}, usageK, "fn⇪⌃⌥⇧⌘K",
         "Fn+Caps Lock+Ctrl+Alt+Shift+Super+K"},
        {{}, 0x70028, "↩", "Enter"},
        {{}, 0x70058, "⌤", "Enter"},
        {{KM::shift}, 0x7004C, "⇧⌦", "Shift+Del"},
        {{}, 0x7002C, "Space", "Space"},
    };
    for (const LabelCase &c : cases) {
        EXPECT_EQ(ShortcutLabels(true).text(c.modifiers, c.key), QString::fromUtf8(c.glyphs)) << c.words;
        EXPECT_EQ(ShortcutLabels(false).text(c.modifiers, c.key), QString::fromUtf8(c.words)) << c.words;
    }
    // The parts follow the display order too, so shift comes before meta.
    EXPECT_EQ(ShortcutLabels(true).parts({KM::shift, KM::meta}, usageK), QStringList({"⇧", "⌘", "K"}));
}

TEST(ShortcutLabelsTest, WordFormMatchesQtNativeTextForTheModifiersQtNamesAlike)
{
    // Only Ctrl, Alt and Shift are compared with Qt's text. Meta is left out because the word used
    // here is Super.
    const ShortcutLabels words(false);
    EXPECT_EQ(words.text({KM::alt, KM::control}, usageV),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V).toString(QKeySequence::NativeText));
    EXPECT_EQ(words.text({KM::shift, KM::control}, 0x7003A),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1).toString(QKeySequence::NativeText));
}

TEST(ShortcutLabelsTest, KeysReadFromTheTablesThenTheRangesThenAsHex)
{
    // The letters run without a gap from 0x70004 to 0x7001D, but zero follows nine, at 0x70027 and
    // at 0x70062 on the keypad, so a digit is not simply its offset. The function keys come in two
    // runs, with F13 starting at 0x70068 and not right after F12. A usage without a label reads as
    // its hex number.
    const struct
    {
        quint32 usage;
        const char *label;
    } cases[] = {
        {0x70004, "A"},       {0x7001D, "Z"},        {0x7001E, "1"},           {0x70026, "9"},
        {0x70027, "0"},       {0x7003A, "F1"},       {0x70045, "F12"},         {0x70068, "F13"},
        {0x70073, "F24"},     {0x70059, "Num 1"},    {0x70061, "Num 9"},       {0x70062, "Num 0"},
        {0x70064, "0x70064"}, {0x70000, "0x70000"},  {0xC00CD, "Play/Pause"},  {0xC00B6, "Previous Track"},
        {0x7007F, "Mute"},    {0x70031, "\\"},       {0x70035, "`"},           {0x70034, "'"},
        {0x70052, "↑"},       {0x70067, "Num ="},    {0x70029, "⎋"},           {0x7004E, "⇟"},
    };
    const ShortcutLabels glyphs(true);
    for (const auto &c : cases)
        EXPECT_EQ(glyphs.key(c.usage), QString::fromUtf8(c.label)) << std::hex << c.usage;
    // The glyph table shadows the plain one only in the glyph form.
    EXPECT_EQ(ShortcutLabels(false).key(0x70029), "Esc");
    EXPECT_EQ(ShortcutLabels(false).key(0x7004E), "PgDn");
}

TEST(ShortcutLabelsTest, AHotKeyNeedsAKeyAndARealModifier)
{
    // Fn and Caps Lock do not count as real modifiers, alone or together, but they do no harm
    // beside one that does. Shift alone is enough.
    const struct
    {
        Mods modifiers;
        std::optional<qint64> key;
        bool valid;
    } cases[] = {
        {{KM::fn}, usageK, false},
        {{KM::capsLock, KM::fn}, usageK, false},
        {{}, usageK, false},
        {{KM::shift}, usageK, true},
        {{KM::fn, KM::meta}, usageK, true},
        {{KM::control, KM::alt}, std::nullopt, false},
    };
    // A row may lack a key, so the failure text is built with key 0 and only its modifiers mean
    // anything.
    for (const auto &c : cases)
        EXPECT_EQ(isValidHotKey(c.modifiers, c.key), c.valid) << ShortcutLabels(false).text(c.modifiers, 0).toStdString();
}

TEST(ShortcutLabelsTest, ControlActivatorUsesThePrimaryModifierOnly)
{
    // Qt takes its control modifier for Command on macOS, so one sequence serves every desktop.
    const QKeySequence activator = controlSingleActivator(Qt::Key_F);
    ASSERT_EQ(activator.count(), 1);
    EXPECT_EQ(activator[0], QKeyCombination(Qt::ControlModifier, Qt::Key_F));
}

TEST(ShortcutLabelsTest, EveryLabelledUsageMapsToOneQtKeyAndBack)
{
    // Counted so that an entry lost from the mapping shows; the round trip alone would pass over
    // it. A new mapped key has to raise the total below, now 116.
    int mapped = 0;
    // The keyboard page and the consumer page, 256 usages each.
    for (const quint32 page : {0x70000u, 0xC0000u}) {
        for (quint32 usage = page; usage <= page + 0xFF; ++usage) {
            const std::optional<QKeyCombination> key = qtKeyOfUsage(usage);
            if (!key)
                continue;
            ++mapped;
            // Two usages sharing one Qt key would fail here, since the way back can give only one
            // of them.
            EXPECT_EQ(usageOfQtKey(*key), usage) << std::hex << usage;
        }
    }
    // The 46 named keys, 26 letters, 10 digits, 24 function keys and 10
    // numpad digits.
    EXPECT_EQ(mapped, 46 + 26 + 10 + 24 + 10);

    EXPECT_EQ(qtKeyOfUsage(0x70028), QKeyCombination(Qt::Key_Return));
    // The keypad modifier tells this minus from the one in the main block, which is 0x7002D
    // further down.
    EXPECT_EQ(qtKeyOfUsage(0x70056), QKeyCombination(Qt::KeypadModifier, Qt::Key_Minus));
    EXPECT_EQ(qtKeyOfUsage(0x70062), QKeyCombination(Qt::KeypadModifier, Qt::Key_0));
    EXPECT_EQ(qtKeyOfUsage(0x70064), std::nullopt);
    // Modifiers such as Ctrl are ignored on the way back, so Ctrl+F5 gives the usage of F5.
    EXPECT_EQ(usageOfQtKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F5)), 0x7003Eu);
    EXPECT_EQ(usageOfQtKey(QKeyCombination(Qt::Key_Minus)), 0x7002Du);
    // Qt has separate codes for the two Enter keys, so this one means the keypad even without the
    // keypad modifier.
    EXPECT_EQ(usageOfQtKey(QKeyCombination(Qt::Key_Enter)), 0x70058u);
    EXPECT_EQ(usageOfQtKey(QKeyCombination(Qt::Key_Launch0)), std::nullopt);
}

} // namespace
