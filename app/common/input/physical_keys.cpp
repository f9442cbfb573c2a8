#include "app/common/input/physical_keys.h"

#include "app/enum/key_enums.h"

#include <QtCore/qnamespace.h>

#include <array>

namespace {

// Linux input codes (KEY_*) with their keyboard-page usages, written from
// the two published code lists.
struct CodeUsage
{
    quint16 input;
    quint16 usage;
};

constexpr std::array kTable = std::to_array<CodeUsage>({
    {1, 0x29},   // Escape
    {2, 0x1E},   {3, 0x1F},   {4, 0x20},   {5, 0x21},   {6, 0x22}, // 1 … 5
    {7, 0x23},   {8, 0x24},   {9, 0x25},   {10, 0x26},  {11, 0x27}, // 6 … 0
    {12, 0x2D},  // minus
    {13, 0x2E},  // equal
    {14, 0x2A},  // backspace
    {15, 0x2B},  // tab
    {16, 0x14},  {17, 0x1A},  {18, 0x08},  {19, 0x15},  {20, 0x17}, // Q W E R T
    {21, 0x1C},  {22, 0x18},  {23, 0x0C},  {24, 0x12},  {25, 0x13}, // Y U I O P
    {26, 0x2F},  // left brace
    {27, 0x30},  // right brace
    {28, 0x28},  // enter
    {29, 0xE0},  // left control
    {30, 0x04},  {31, 0x16},  {32, 0x07},  {33, 0x09},  {34, 0x0A}, // A S D F G
    {35, 0x0B},  {36, 0x0D},  {37, 0x0E},  {38, 0x0F},              // H J K L
    {39, 0x33},  // semicolon
    {40, 0x34},  // apostrophe
    {41, 0x35},  // grave
    {42, 0xE1},  // left shift
    {43, 0x31},  // backslash
    {44, 0x1D},  {45, 0x1B},  {46, 0x06},  {47, 0x19},  {48, 0x05}, // Z X C V B
    {49, 0x11},  {50, 0x10},                                        // N M
    {51, 0x36},  // comma
    {52, 0x37},  // dot
    {53, 0x38},  // slash
    {54, 0xE5},  // right shift
    {55, 0x55},  // keypad *
    {56, 0xE2},  // left alt
    {57, 0x2C},  // space
    {58, 0x39},  // caps lock
    {59, 0x3A},  {60, 0x3B},  {61, 0x3C},  {62, 0x3D},  {63, 0x3E}, // F1 … F5
    {64, 0x3F},  {65, 0x40},  {66, 0x41},  {67, 0x42},  {68, 0x43}, // F6 … F10
    {69, 0x53},  // num lock
    {70, 0x47},  // scroll lock
    {71, 0x5F},  {72, 0x60},  {73, 0x61},  // keypad 7 8 9
    {74, 0x56},  // keypad -
    {75, 0x5C},  {76, 0x5D},  {77, 0x5E},  // keypad 4 5 6
    {78, 0x57},  // keypad +
    {79, 0x59},  {80, 0x5A},  {81, 0x5B},  // keypad 1 2 3
    {82, 0x62},  // keypad 0
    {83, 0x63},  // keypad .
    {86, 0x64},  // the key between left shift and Z on ISO keyboards
    {87, 0x44},  {88, 0x45},  // F11 F12
    {96, 0x58},  // keypad enter
    {97, 0xE4},  // right control
    {98, 0x54},  // keypad /
    {99, 0x46},  // print screen
    {100, 0xE6}, // right alt
    {102, 0x4A}, // home
    {103, 0x52}, // up
    {104, 0x4B}, // page up
    {105, 0x50}, // left
    {106, 0x4F}, // right
    {107, 0x4D}, // end
    {108, 0x51}, // down
    {109, 0x4E}, // page down
    {110, 0x49}, // insert
    {111, 0x4C}, // delete
    {117, 0x67}, // keypad =
    {119, 0x48}, // pause
    {121, 0x85}, // keypad ,
    {125, 0xE3}, // left meta
    {126, 0xE7}, // right meta
    {127, 0x65}, // compose (the menu key)
    {183, 0x68}, {184, 0x69}, {185, 0x6A}, {186, 0x6B}, {187, 0x6C}, // F13 … F17
    {188, 0x6D}, {189, 0x6E}, {190, 0x6F}, {191, 0x70}, {192, 0x71}, // F18 … F22
    {193, 0x72}, {194, 0x73},                                        // F23 F24
});

// X11 adds 8 to the input code so that no key code is below 8.
constexpr quint32 kX11Offset = 8;

} // namespace

std::optional<quint32> hidUsageOfScanCode(quint32 nativeScanCode)
{
    if (nativeScanCode <= kX11Offset)
        return std::nullopt;
    const quint32 input = nativeScanCode - kX11Offset;
    for (const CodeUsage &entry : kTable) {
        if (entry.input == input)
            return (quint32(0x07) << 16) | entry.usage;
    }
    return std::nullopt;
}

std::optional<quint32> usageOfModifierQtKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Control:
        return PhysicalKey::controlLeft;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return PhysicalKey::altLeft;
    case Qt::Key_Shift:
        return PhysicalKey::shiftLeft;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return PhysicalKey::metaLeft;
    case Qt::Key_Super_R:
        return PhysicalKey::metaRight;
    case Qt::Key_CapsLock:
        return PhysicalKey::capsLock;
    default:
        return std::nullopt;
    }
}
