/*
 * Checks where a failure ends up when a build, a listener or a guarded callback throws. A failed
 * build throws to whoever reads the cell, and failureOf turns that into text to compare. Listeners
 * and guarded callbacks must not throw into the code that set them off, so their tests gather the
 * failures with a ReportCapture instead. Tests share no cells, and each declares its cells before
 * the container, so that they outlive what was built from them.
 */
#include "tests/platform/cells/cells_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using cells::ProviderContainer;
using cells::Ref;

// Gives the message of the std::exception that read throws, or an empty string when it returns
// normally. Anything else that is thrown passes through and fails the test.
template <class F>
QString failureOf(F &&read)
{
    try {
        read();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(Cycle, ACycleOfWatchesFailsWithTheCycleNamed)
{
    struct Case
    {
        const char *name;
        int length;
        QString message;
    };
    const Case cases[] = {
        {"a cell watching itself", 1, "Cycle of cell watches: c0 -> c0"},
        {"two cells", 2, "Cycle of cell watches: c0 -> c1 -> c0"},
        {"three cells", 3, "Cycle of cell watches: c0 -> c1 -> c2 -> c0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<cells::Provider<int>>> ring;
        for (int i = 0; i < c.length; ++i) {
            // The builder looks up its neighbour when it runs, not here, so ring is captured by
            // reference: by the first read it is full and its size is final. For length 3, c2
            // watches (2 + 1) % 3 = 0, which closes the ring; for length 1, c0 watches (0 + 1) % 1
            // = 0, itself.
            ring.push_back(std::make_unique<cells::Provider<int>>(QStringLiteral("c%1").arg(i), [&ring, i](Ref &ref) {
                return ref.watch(*ring[size_t((i + 1) % ring.size())]) + 1;
            }));
        }
        ProviderContainer container;
        EXPECT_EQ(failureOf([&] { (void)container.read(*ring[0]); }), c.message);
        // A second read must fail too: the first failure may not leave a half-built cell that
        // passes for a value.
        EXPECT_THROW((void)container.read(*ring[0]), cells::CycleError);
    }
}

// A failed build puts its cell in error: reading it or anything built on it
// rethrows, and it recovers when what it watches changes.
TEST(BuildFailure, ACellInErrorRethrowsThroughItsWatchersUntilItRecovers)
{
    const SettableProvider<int> input{"input"};
    const cells::Provider<int> checked{"checked", [&](Ref &ref) {
                                           const int n = ref.watch(input);
                                           if (n < 0)
                                               throw std::invalid_argument("negative");
                                           return n;
                                       }};
    const cells::Provider<int> derived{"derived", [&](Ref &ref) { return ref.watch(checked) * 2; }};
    // Starting from -1 makes the very first build fail, so the listener begins with an error and
    // no value.
    ProviderContainer container({input.overrideWithValue(-1)});
    QStringList errors;
    QList<int> values;
    auto watching = container.listen(derived, [&](int v) { values.append(v); },
                                     {.fireImmediately = true, .onError = [&](const std::exception_ptr &e) {
                                          errors.append(cells::errorText(e));
                                      }});
    EXPECT_EQ(failureOf([&] { (void)container.read(checked); }), "negative");
    EXPECT_EQ(failureOf([&] { (void)container.read(derived); }), "negative");
    container.notifier(input).setValue(3);
    EXPECT_EQ(container.read(derived), 6);
    // Only the listener's own failure is counted: the two reads threw to their callers without
    // calling onError again.
    EXPECT_EQ(errors, QStringList{"negative"});
    EXPECT_EQ(values, QList<int>{6});
}

TEST(Writes, ABuildMustNotChangeOtherCells)
{
    const SettableProvider<int> other{"other", cells::Lifetime::keepAlive};
    const cells::Provider<int> meddling{"meddling", [&](Ref &ref) {
                                            // The write throws out of the build, so the return
                                            // below is not reached and read rethrows the error.
                                            ref.container().notifier(other).setValue(1);
                                            return 0;
                                        }};
    ProviderContainer container;
    EXPECT_EQ(failureOf([&] { (void)container.read(meddling); }),
              "other was changed while a cell was being built; a build must not change other cells");
    EXPECT_EQ(container.read(other), 0);
}

TEST(Listeners, AFailingListenerIsReportedAndTheOthersStillHear)
{
    ReportCapture reports;
    const SettableProvider<int> source{"source"};
    ProviderContainer container;
    QList<int> heard;
    // Registered first, so it throws before the healthy listener has had its turn.
    auto failing = container.listen(source, [](int) { throw std::runtime_error("listener broke"); });
    auto healthy = container.listen(source, [&](int v) { heard.append(v); });
    EXPECT_NO_THROW(container.notifier(source).setValue(1));
    EXPECT_EQ(heard, QList<int>{1});
    EXPECT_EQ(reports.reports(), QStringList{"listener of source: listener broke"});
}

TEST(Guarded, ACallbackNeverThrows)
{
    ReportCapture reports;
    int calls = 0;
    auto slot = cells::guarded("tray update", [&](int n) {
        ++calls;
        if (n > 1)
            throw std::runtime_error("tray gone");
    });
    slot(1);
    // This call throws inside the callback; the count of 2 shows it was entered, and the name
    // given to guarded starts the report.
    slot(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(reports.reports(), QStringList{"tray update: tray gone"});
}

} // namespace
