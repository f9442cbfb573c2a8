/*
 * Pins down the set arithmetic on address blocks, its variant that returns a future, and the
 * strict syntax check for a single block. The subtraction tables compare whole lists, so the order
 * of the result counts as well as its content: IPv4 blocks come first, then IPv6, each rising by
 * address. An address family with no valid routed entry counts as fully routed, which is why many
 * IPv4 rows also expect "::/0".
 */
#include "app/foundation/text/cidr.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QList<QString> texts(std::initializer_list<const char *> items)
{
    QList<QString> out;
    for (const char *item : items)
        out.append(QString::fromLatin1(item));
    return out;
}

TEST(SubtractCidrs, Table)
{
    struct Case
    {
        const char *name;
        QList<QString> routed;
        QList<QString> excluded;
        QList<QString> expected;
    };
    const Case cases[] = {
        {"whole IPv4 minus 10/8", texts({"0.0.0.0/0"}), texts({"10.0.0.0/8"}),
         texts({"0.0.0.0/5", "8.0.0.0/7", "11.0.0.0/8", "12.0.0.0/6", "16.0.0.0/4", "32.0.0.0/3", "64.0.0.0/2",
                "128.0.0.0/1", "::/0"})},
        {"host bits are ignored", texts({"10.1.2.3/8"}), {}, texts({"10.0.0.0/8", "::/0"})},
        {"adjacent ranges fuse", texts({"192.168.1.0/24", "192.168.0.0/24"}), {}, texts({"192.168.0.0/23", "::/0"})},
        {"overlapping ranges fuse",
         texts({"10.0.0.0/8", "10.128.0.0/9", "11.0.0.0/8"}),
         {},
         texts({"10.0.0.0/7", "::/0"})},
        {"whole routed range excluded", texts({"10.0.0.0/8"}), texts({"0.0.0.0/0"}), texts({"::/0"})},
        {"exclusion equal to the route", texts({"10.0.0.0/8", "fd00::/8"}), texts({"10.0.0.0/8", "fd00::/8"}), {}},
        {"exclusion at both edges", texts({"10.0.0.0/30"}), texts({"10.0.0.0/32", "10.0.0.3/32"}),
         texts({"10.0.0.1/32", "10.0.0.2/32", "::/0"})},
        {"exclusion adjacent outside", texts({"10.0.0.0/24"}), texts({"10.0.1.0/24", "9.255.255.255/32"}),
         texts({"10.0.0.0/24", "::/0"})},
        {"invalid entries ignored", texts({"10.0.0.0", "10.0.0.0/33", "example.com/8", "10.0.0.0/8", "fe80::/129"}),
         texts({"bogus", "10.0.0.0/x"}), texts({"10.0.0.0/8", "::/0"})},
        {"IPv6 minus a block", texts({"2001:db8::/32"}), texts({"2001:db8::/33"}),
         texts({"0.0.0.0/0", "2001:db8:8000::/33"})},
        {"whole IPv6 minus its top half", texts({"::/0"}), texts({"8000::/1"}), texts({"0.0.0.0/0", "::/1"})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(subtractCidrs(c.routed, c.excluded), c.expected) << c.name;
}

TEST(SubtractCidrs, WholeSpacesMinusTheirLastAddress)
{
    const QList<QString> v4 = subtractCidrs(
        texts({"0.0.0.0/0"}), texts({"255.255.255.255/32", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128"}));
    // Taking one address out of a whole space leaves one block for each prefix length, so 32 for
    // IPv4 and 128 for IPv6. Index 31 is thus the last IPv4 block and index 32 the first IPv6 one.
    // The assertion stops the test before a shorter list could be indexed out of range.
    ASSERT_EQ(v4.size(), 32 + 128);
    EXPECT_EQ(v4.first(), QStringLiteral("0.0.0.0/1"));
    EXPECT_EQ(v4.at(31), QStringLiteral("255.255.255.254/32"));
    EXPECT_EQ(v4.at(32), QStringLiteral("::/1"));
    EXPECT_EQ(v4.last(), QStringLiteral("ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/128"));
}

TEST(SubtractCidrsTask, RunsOnAWorker)
{
    QFuture<QList<QString>> future = subtractCidrsTask(texts({"10.0.0.0/8"}), texts({"10.0.0.0/9"}));
    future.waitForFinished();
    EXPECT_EQ(future.result(), texts({"10.128.0.0/9", "::/0"}));
}

TEST(IsCidr, StrictForm)
{
    for (const char *text : {"10.0.0.1/32", "0.0.0.0/0", "2001:db8::/32", "::/0", "255.255.255.255/32", "::1/128"})
        EXPECT_TRUE(isCidr(QString::fromLatin1(text))) << text;
    // Zero-padded octets or prefixes, scope ids, stray spaces, host names and a missing prefix all
    // fail here; nothing is trimmed or repaired first.
    for (const char *text :
         {"10.0.0.1", "10.0.0.1/33", "10.0.0.01/8", "10.0.0.1/08", "fe80::1%en0/64", " 10.0.0.1/8", "10.0.0.1 /8",
          "10.0.0.256/8", "10.0.0/8", "::/129", "2001:db8::/-1", "host/8", "10.0.0.1/", " ::1/128"})
        EXPECT_FALSE(isCidr(QString::fromLatin1(text))) << text;
}

} // namespace
