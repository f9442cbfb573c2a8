/*
 * Feeds raw envelopes to a stream's core and checks what its listener is told. Each case splits
 * its envelopes into those received before listening and those received after, and records items,
 * errors and the end as strings in one list, so that their order is checked as well. The leading
 * byte of an envelope decides how it is handled, and an error of any kind is followed by the end,
 * after which nothing more is delivered.
 */
#include "packages/tenlow/tenlow_errors.h"
#include "packages/tenlow/tenlow_stream.h"
#include "tests/packages/tenlow/tenlow_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using tenlow::stream_detail::Core;
using tenlowtest::hex;

namespace {

QStringList streamOutcome(const QList<QByteArray> &before, const QList<QByteArray> &after, bool cancelFirst)
{
    auto core = std::make_shared<Core<quint32>>([](tenlow::WireReader &r) { return r.readU32(); });
    tenlow::TenlowStream<quint32> stream(core);
    // These arrive while nobody listens, so the core has to keep them for the listener added
    // below.
    for (const QByteArray &envelope : before)
        core->receive(envelope);
    QStringList seen;
    auto subscription = stream.listen([&](quint32 item) { seen << QString::number(item); },
                                      [&](std::exception_ptr error) {
                                          try {
                                              std::rethrow_exception(error);
                                          } catch (const MessageException &e) {
                                              seen << QStringLiteral("error: ") + e.message();
                                          }
                                      },
                                      [&] { seen << QStringLiteral("done"); });
    // The cancel comes before the event loop has run, so entries still waiting from before must be
    // dropped too, not just later ones.
    if (cancelFirst)
        subscription.cancel();
    for (const QByteArray &envelope : after)
        core->receive(envelope);
    // Buffered entries are flushed by a call queued on the event loop.
    QCoreApplication::sendPostedEvents();
    return seen;
}

} // namespace

TEST(TenlowStream, DeliversInOrderWhatArrivesBeforeAndAfterTheListener)
{
    tenlowtest::ensureInitialised();
    const QByteArray one = hex("00 01000000");
    const QByteArray two = hex("00 02000000");
    const QByteArray three = hex("00 03000000");
    const QByteArray end = hex("02");
    const QByteArray boom = hex("01 04000000 626f6f6d");
    const struct
    {
        // In the first case the live envelopes come in before the posted flush has run, so they
        // must queue behind the buffered ones to give 1, 2, 3. The malformed item has 2 bytes
        // after its leading byte where a 32-bit number needs 4, hence "at byte 1" in its error.
        const char *name;
        QList<QByteArray> before;
        QList<QByteArray> after;
        bool cancelFirst;
        QStringList seen;
    } cases[] = {
        {"buffered, then live", {one, two}, {three, end}, false, {"1", "2", "3", "done"}},
        {"an error text ends it", {one}, {boom, two}, false, {"1", "error: boom", "done"}},
        {"an abort ends it", {}, {hex("03 01000000 78"), one}, false, {"error: the native library aborted: x", "done"}},
        {"a malformed item ends it",
         {hex("00 0100")},
         {one},
         false,
         {"error: cannot decode the native library's answer at byte 1: 4 bytes needed, 2 left", "done"}},
        {"an unknown code ends it", {}, {hex("09"), one}, false,
         {"error: unsupported message from the native library: code 9", "done"}},
        {"nothing after a cancel", {one}, {two, end}, true, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(streamOutcome(c.before, c.after, c.cancelFirst).join(u" | ").toStdString(),
                  c.seen.join(u" | ").toStdString())
            << c.name;
}
