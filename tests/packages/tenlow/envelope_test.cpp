/*
 * Checks how reply envelopes from the native library are decoded. The first byte is a code: 0
 * carries a result, 1 a failure read the way the caller's FailureValue says, 3 an abort text, and
 * the other codes tried here are unsupported. Missing or left-over bytes give a wire error. The
 * first test turns each thrown type into a string it can compare, the second counts frees to show
 * that a SyncResult gives its buffer back after a decoding error, and the last ties FunctionId
 * values to positions in the interface list.
 */
#include "packages/tenlow/tenlow_bridge.h"
#include "packages/tenlow/tenlow_errors.h"
#include "packages/tenlow/tenlow_interface.h"
#include "tests/packages/tenlow/tenlow_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using tenlow::FailureValue;
using tenlow::NativeBytes;
using tenlow::WireReader;
using tenlowtest::hex;

namespace {

// What decoding an envelope of a function without a result gives: "ok", or
// the error's type and text.
std::string envelopeOutcome(const QByteArray &envelope, FailureValue failure)
{
    try {
        // The callback reads nothing, so a byte after the success code stays unread; that is how
        // "00 01" ends as a wire error.
        tenlow::decodeEnvelope(envelope, failure, [](WireReader &) {});
        return "ok";
    } catch (const TenlowFailure &e) {
        return "failure: " + e.message().toStdString();
    } catch (const TenlowUndecodableFailure &e) {
        return "undecodable: " + e.message().toStdString();
    } catch (const TenlowAbortError &e) {
        return "abort: " + e.text().toStdString() + " | " + e.message().toStdString();
    } catch (const TenlowUnsupportedMessage &e) {
        return "unsupported " + std::to_string(e.code()) + ": " + e.message().toStdString();
    } catch (const TenlowWireError &) {
        return "wire error";
    }
}

// Lives outside countingFree because SyncResult takes a plain function pointer, which can carry no
// state. Each case resets it.
int freedResults = 0;

void countingFree(NativeBytes bytes)
{
    ++freedResults;
    delete[] bytes.data;
}

// The length reported is the caller's and need not match the buffer, so a case can claim -5 for a
// block of five bytes.
NativeBytes nativeCopy(const QByteArray &bytes, qint32 length)
{
    auto *data = new quint8[size_t(std::max<qsizetype>(bytes.size(), 1))];
    std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    return NativeBytes{data, length};
}

} // namespace

TEST(TenlowEnvelope, EachCodeGivesItsOutcome)
{
    // Lengths are little-endian: 02000000 announces the two bytes 6869, "hi", while 05000000
    // before the same two bytes runs past the end. The bytes c3 28 are not valid UTF-8.
    const struct
    {
        const char *envelope;
        FailureValue failure;
        std::string outcome;
    } cases[] = {
        {"00", FailureValue::none, "ok"},
        {"01 02000000 6869", FailureValue::text, "failure: hi"},
        {"01 0102", FailureValue::none,
         "undecodable: the native library sent an error that could not be decoded: 01 02"},
        {"03 04000000 6f6f7073", FailureValue::text, "abort: oops | the native library aborted: oops"},
        {"07", FailureValue::none, "unsupported 7: unsupported message from the native library: code 7"},
        {"02", FailureValue::none, "unsupported 2: unsupported message from the native library: code 2"},
        {"", FailureValue::none, "wire error"},
        {"00 01", FailureValue::none, "wire error"},
        {"01 05000000 6869", FailureValue::text, "wire error"},
        {"03 02000000 c328", FailureValue::none, "wire error"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(envelopeOutcome(hex(c.envelope), c.failure), c.outcome) << c.envelope;
}

TEST(TenlowEnvelope, ATruncatedResultFailsAndItsBytesAreStillFreed)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        qint32 length;
    } cases[] = {
        {"truncated u32", hex("00 0100"), 3},
        {"trailing byte", hex("00 01000000 ff"), 6},
        {"negative length", hex("00 01000000"), -5},
        {"no bytes", QByteArray(), 0},
    };
    for (const auto &c : cases) {
        freedResults = 0;
        {
            // Lives in a block of its own so that its destructor has run before the frees are
            // counted.
            const tenlow::SyncResult result(nativeCopy(c.bytes, c.length), &countingFree);
            EXPECT_THROW(tenlow::decodeEnvelope(result.envelope(), FailureValue::none,
                                                [](WireReader &r) { return r.readU32(); }),
                         TenlowWireError)
                << c.name;
        }
        EXPECT_EQ(freedResults, 1) << c.name;
    }
}

TEST(TenlowInterface, HashIsTheOneOfTheFunctionList)
{
    // The stand-in library keeps the same list; its test checks the same value.
    EXPECT_EQ(tenlow::interfaceHash(), 0xfce10a39u);
    const auto lines = tenlow::interfaceLines();
    for (int id = 1; id <= 23; ++id)
        EXPECT_TRUE(lines[size_t(id - 1)].starts_with(std::to_string(id) + ' ')) << id;
    const auto idOf = [](tenlow::FunctionId id) { return std::to_string(qint32(id)); };
    // Index 22 holds function 23, as the loop above has checked, so a renumbered enum value fails
    // here.
    EXPECT_TRUE(lines[22].starts_with(idOf(tenlow::FunctionId::wordsExtract) + " wordsExtract"));
    EXPECT_TRUE(lines[8].starts_with(idOf(tenlow::FunctionId::ropeBridgeInsert) + " RopeBridge.insert"));
}
