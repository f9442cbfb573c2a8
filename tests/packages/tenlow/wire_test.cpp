/*
 * Pins the byte format in which values and records cross to the library, in both directions.
 * WireWriter output is compared with exact hex, records are written and read back through
 * WireReader, and malformed input must end in TenlowWireError. Decoding is complete only after
 * expectEnd, so the record tests and the malformed cases call it last. Integers are little-endian,
 * text and bytes carry a four-byte length, lists a four-byte count, and optionals a one-byte flag.
 */
#include "packages/tenlow/tenlow_arguments.h"
#include "packages/tenlow/tenlow_errors.h"
#include "packages/tenlow/tenlow_records.h"
#include "packages/tenlow/wire.h"
#include "tests/packages/tenlow/tenlow_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using tenlow::WireReader;
using tenlow::WireWriter;
using tenlowtest::hex;

namespace {

// Gives each case a writer of its own, so no bytes of an earlier case can leak into the result.
QByteArray written(const std::function<void(WireWriter &)> &write)
{
    WireWriter w;
    write(w);
    return w.take();
}

} // namespace

TEST(TenlowWire, WritesEachValueKindInItsForm)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *expected;
    } cases[] = {
        {"u64", written([](WireWriter &w) { w.writeU64(5); }), "0500000000000000"},
        {"u32", written([](WireWriter &w) { w.writeU32(0xA1B2C3D4u); }), "d4c3b2a1"},
        {"i32", written([](WireWriter &w) { w.writeI32(-2); }), "feffffff"},
        {"booleans",
         written([](WireWriter &w) {
             w.write(true);
             w.write(false);
         }),
         "01 00"},
        {"text", written([](WireWriter &w) { w.writeText(u"a\u00e9"); }), "03000000 61c3a9"},
        {"bytes", written([](WireWriter &w) { w.writeBytes(hex("00ff")); }), "02000000 00ff"},
        {"list", written([](WireWriter &w) { w.write(QList<quint32>{1, 2}); }), "02000000 01000000 02000000"},
        {"absent", written([](WireWriter &w) { w.write(std::optional<quint64>()); }), "00"},
        {"present", written([](WireWriter &w) { w.write(std::optional<quint64>(7)); }), "01 0700000000000000"},
        {"enumeration", written([](WireWriter &w) { w.write(HotKeyModifier::shift); }), "05000000"},
        {"handle", written([](WireWriter &w) { w.writeHandle(0x1122334455667788ull); }), "8877665544332211"},
        {"sink", written([](WireWriter &w) { w.writeSink(42); }), "02000000 3432"},
    };
    // Both sides go through toHex, so the spaces in the expected strings drop out and a mismatch
    // prints as readable digits.
    for (const auto &c : cases)
        EXPECT_EQ(c.bytes.toHex(), hex(c.expected).toHex()) << c.name;
}

TEST(TenlowWire, RopeInsertSendsTheTwentyTwoBytes)
{
    // The size adds up as 8 bytes of handle, 8 of position, 4 of text length and 2 of text, with
    // no padding or method name between them.
    const QByteArray args = tenlow::arguments::ropeBridgeInsert(0x0102030405060708ull, 5, QStringLiteral("ab"));
    EXPECT_EQ(args.size(), 22);
    EXPECT_EQ(args.toHex(' '), hex("0807060504030201 0500000000000000 02000000 6162").toHex(' '));
}

TEST(TenlowWire, RecordsTravelAsTheirFieldsInOrder)
{
    // Reads as kind 1, flag 01 with id 7, length 2 with "hi", then flag 00 for the message that
    // was left out.
    const IpcEvent event{.kind = IpcEventKind::message, .connectionId = 7, .data = "hi"};
    EXPECT_EQ(written([&](WireWriter &w) { w.write(event); }).toHex(' '),
              hex("01000000 01 07000000 02000000 6869 00").toHex(' '));

    // A round trip cannot notice a mistake made alike in writing and reading, so the exact bytes
    // above are checked as well. expectEnd catches a reader that stops short of what was written.
    const auto roundTrip = [](const auto &record) {
        using R = std::decay_t<decltype(record)>;
        const QByteArray bytes = written([&](WireWriter &w) { w.write(record); });
        WireReader reader(bytes);
        const R back = reader.read<R>();
        reader.expectEnd();
        EXPECT_EQ(back, record) << record.toString().toStdString();
    };
    roundTrip(IpcEvent{
        .kind = IpcEventKind::disconnected, .connectionId = 0xFFFFFFFFu, .message = QStringLiteral("gone")});
    // The message here is present but empty and must not come back as absent; the data shows that
    // zero bytes do not end a value.
    roundTrip(IpcEvent{.kind = IpcEventKind::failed, .data = QByteArray(300, '\0'), .message = QString()});
    roundTrip(HotKeySpec{.id = 11,
                         .keyCode = 0x0007'0004u,
                         .modifiers = {HotKeyModifier::control, HotKeyModifier::alt, HotKeyModifier::fn}});
    // The last character needs a surrogate pair in UTF-16 and four bytes in UTF-8, so both
    // conversions have to treat the pair as one.
    roundTrip(HotKeyFailure{.id = 3, .message = QStringLiteral("in use by another program \U0001F600")});
    roundTrip(TenlowFoldRange{.startLine = -1, .endLine = 2'000'000'000});
    roundTrip(GuideBlock{.startLine = 1, .endLine = 9, .indentLevel = 2, .leadingColumns = 4});
}

TEST(TenlowWire, ConnectedWithoutAnIdDecodesWithTheIdAbsent)
{
    // Ten bytes: kind 0, flag 00 for the id, an empty data length, flag 00 for the message. Absent
    // fields still take their flag byte.
    const QByteArray bytes = hex("00000000 00 00000000 00");
    WireReader reader(bytes);
    const auto event = reader.read<IpcEvent>();
    reader.expectEnd();
    EXPECT_EQ(event, (IpcEvent{.kind = IpcEventKind::connected}));
    EXPECT_FALSE(event.connectionId.has_value());
}

TEST(TenlowWire, TextKeepsALeadingByteOrderMark)
{
    // The length 6 covers the three bytes of the mark and "abc"; a decoder that strips the mark
    // would return three characters instead of four.
    const QByteArray bytes = hex("06000000 efbbbf 616263");
    WireReader reader(bytes);
    EXPECT_EQ(reader.readText(), QStringView(u"\uFEFFabc"));
}

TEST(TenlowWire, MalformedBytesFailToDecode)
{
    const auto text = [](WireReader &r) { r.readText(); };
    // Lengths and enumeration positions are tried both as ffffffff, which is -1 when signed, and
    // as positive values just out of reach. HotKeyModifier::shift is position 5, so 6 is the first
    // unknown one. The list promises two blocks but only sixteen bytes follow.
    const struct
    {
        const char *name;
        const char *bytes;
        std::function<void(WireReader &)> read;
    } cases[] = {
        {"truncated integer", "050000", [](WireReader &r) { r.readU64(); }},
        {"negative length", "ffffffff", text},
        {"length past the end", "05000000 6162", text},
        {"invalid UTF-8", "02000000 c328", text},
        {"encoded surrogate", "03000000 eda080", text},
        {"overlong encoding", "02000000 c0af", text},
        {"cut-off sequence", "01000000 e2", text},
        {"count past the end", "02000000 00000000 00000000 00000000 00000000",
         [](WireReader &r) { r.read<QList<GuideBlock>>(); }},
        {"unknown enumeration position", "06000000", [](WireReader &r) { r.readEnum<HotKeyModifier>(); }},
        {"negative enumeration position", "ffffffff", [](WireReader &r) { r.readEnum<IpcEventKind>(); }},
        {"optional flag other than 0 or 1", "02 07000000", [](WireReader &r) { r.read<std::optional<quint32>>(); }},
        {"trailing bytes", "01000000 00", [](WireReader &r) { r.readU32(); }},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = hex(c.bytes);
        WireReader reader(bytes);
        // The read alone succeeds for "trailing bytes": readU32 takes four of five bytes, and
        // expectEnd is what throws.
        EXPECT_THROW(
            {
                c.read(reader);
                reader.expectEnd();
            },
            TenlowWireError)
            << c.name;
    }
}
