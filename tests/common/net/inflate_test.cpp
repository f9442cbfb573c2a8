/*
 * Inflates bytes that carry no word on their encoding and compares the result: a whole zlib or
 * gzip stream is unpacked, and anything else comes back unchanged, broken streams included. The
 * second test sets a limit on the output, and going past it throws instead of returning a part.
 */
#include "app/common/net/inflate.h"
#include "app/foundation/base/message_exception.h"
#include "tests/common/net/network_test_support.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kText = QByteArrayLiteral("proxies:\n  - name: a\n    type: ss\n").repeated(50);

struct InflateCase
{
    const char *name;
    QByteArray input;
    QByteArray expected;
};

TEST(DecompressUnlabeled, InflatesWhatLooksCompressedAndKeepsTheRest)
{
    const QByteArray zlib = zlibOf(kText);
    const QByteArray gzip = gzipOf(kText);
    // The two zlib header bytes, read as one number, must divide by 31. 0x789c is 30876, or 31
    // times 996, while 0x7800 is 30720 and leaves 30.
    const InflateCase cases[] = {
        {"empty", QByteArray(), QByteArray()},
        {"single gzip byte", QByteArray("\x1f", 1), QByteArray("\x1f", 1)},
        {"plain text", kText, kText},
        {"zlib stream", zlib, kText},
        {"gzip stream", gzip, kText},
        {"two gzip members", gzip + gzipOf("tail"), kText + "tail"},
        {"zlib header then no stream", QByteArray("\x78\x9c", 2) + "not a zlib stream at all",
         QByteArray("\x78\x9c", 2) + "not a zlib stream at all"},
        {"zlib header check fails", QByteArray("\x78\x00", 2) + zlib.mid(2), QByteArray("\x78\x00", 2) + zlib.mid(2)},
        {"gzip cut short", gzip.left(gzip.size() / 2), gzip.left(gzip.size() / 2)},
        {"zlib cut short", zlib.left(zlib.size() - 5), zlib.left(zlib.size() - 5)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decompressUnlabeled(c.input), c.expected) << c.name;
}

TEST(DecompressUnlabeled, OutputPastTheLimitFailsCleanly)
{
    const QByteArray zeros(1024 * 1024, '\0');
    const QByteArray bomb = gzipOf(zeros);
    ASSERT_LT(bomb.size(), 4096);
    // The limit is inclusive: 1048576 bytes pass at exactly that limit and throw at one less.
    EXPECT_EQ(decompressUnlabeled(bomb, zeros.size()), zeros);
    EXPECT_THROW((void)decompressUnlabeled(bomb, zeros.size() - 1), MessageException);
    EXPECT_THROW((void)decompressUnlabeled(zlibOf(zeros), 64 * 1024), MessageException);
}

} // namespace
