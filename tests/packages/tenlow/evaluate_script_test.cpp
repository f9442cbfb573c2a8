// Script evaluation in the library, reached the way the profile build does:
// through handleEvaluate and the evaluator TenlowLib.init installs.

#include "app/common/core_config/script_evaluator.h"
#include "app/foundation/base/message_exception.h"
#include "packages/tenlow/evaluate_script.h"
#include "packages/tenlow/tenlow_errors.h"
#include "packages/tenlow/tenlow_lib.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/support/await_task.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Limits of script runs for one case; the defaults come back after it.
class ScriptLimitsForTest
{
public:
    // Looks the setter up by name in the library. When it is not exported the pointer stays null,
    // no limit changes, and applied() tells the test so.
    ScriptLimitsForTest(qint64 timeMs, qint64 heapBytes, qint64 resultBytes)
        : _set(reinterpret_cast<void (*)(qint64, qint64, qint64)>(
              tenlowtest::testExport("tenlow_test_set_script_limits")))
    {
        if (_set)
            _set(timeMs, heapBytes, resultBytes);
    }
    ~ScriptLimitsForTest()
    {
        // Zeros bring the defaults back; the cases below also pass zero for the limits they do not
        // care about.
        if (_set)
            _set(0, 0, 0);
    }
    [[nodiscard]] bool applied() const { return _set != nullptr; }

private:
    void (*_set)(qint64, qint64, qint64);
};

// The text handleEvaluate fails with, or "no failure".
std::string evaluateFailure(const QString &script)
{
    // Only a MessageException becomes text. Another exception type passes through and fails the
    // test by itself.
    try {
        awaitTask(handleEvaluate(script, Json::object()));
        return "no failure";
    } catch (const MessageException &e) {
        return e.message().toStdString();
    }
}

Json evaluated(const QString &script, Json config = Json::object())
{
    return awaitTask(handleEvaluate(script, std::move(config)));
}

} // namespace

TEST(TenlowScript, AModernScriptTransformsTheConfiguration)
{
    tenlowtest::ensureInitialised();
    ASSERT_TRUE(scriptEvaluator()) << "init installs the library's evaluator";
    // Uses a destructuring default, object and array spread, an await and flat(), so both the
    // syntax and the settling of main's promise are covered.
    const QString script = QStringLiteral(R"(
        const extra = [["DOMAIN,ads.example,REJECT"], ["MATCH,DIRECT"]];
        async function main(config) {
            const { rules = [], ...rest } = config;
            await null;
            return {
                ...rest,
                mode: "rule",
                rules: [...rules, ...extra.flat()],
                "proxy-providers": { ...rest["proxy-providers"], p: { type: "file" } },
            };
        }
    )");
    const Json config = {{"mixed-port", 7890}, {"rules", {"DOMAIN,a.example,DIRECT"}}, {"name", "中文 😀"}};
    // Comparing the dumped text also checks key order. "proxy-providers" stands before "mode"
    // although main names it last: a JavaScript object keeps a key where it was first inserted,
    // which fits a configuration that already holds that key when main spreads it. The name checks
    // that text outside ASCII survives both ways.
    EXPECT_EQ(evaluated(script, config).dump(),
              R"({"mixed-port":7890,"name":"中文 😀","proxy-providers":{"p":{"type":"file"}},"mode":"rule",)"
              R"("rules":["DOMAIN,a.example,DIRECT","DOMAIN,ads.example,REJECT","MATCH,DIRECT"]})");
}

TEST(TenlowScript, AFailingScriptGivesTheEnginesText)
{
    tenlowtest::ensureInitialised();
    // Some cases pin down a boundary. "script:2:" shows that line numbers count from the script's
    // own first line, since the throw follows one line break. "const main = 1" defines the name
    // but no function. The toJSON object is an object when main returns it but serialises to [],
    // so what counts is the serialised form.
    const struct
    {
        const char *name;
        QString script;
        std::string failure;
        // The engine's own wording may vary: then the text only contains it.
        bool exact;
    } cases[] = {
        {"a thrown text", QStringLiteral("function main() { throw 'boom'; }"), "boom", false},
        {"a thrown error", QStringLiteral("function main() {\n  throw new Error('boom');\n}"),
         "Error: boom (script:2:", false},
        {"a rejection", QStringLiteral("async function main() { await null; throw new TypeError('late'); }"),
         "TypeError: late", false},
        {"a syntax error", QStringLiteral("function main( {"), "SyntaxError", false},
        {"endless recursion", QStringLiteral("function f() { return f() + 1; } function main() { return f(); }"),
         "too much recursion", false},
        {"no main", QStringLiteral("const main = 1;"), "the script does not define a function main(config)", true},
        {"a promise that never settles", QStringLiteral("async function main() { await new Promise(() => {}); }"),
         "the promise of main(config) never settled", true},
        {"a list", QStringLiteral("function main(config) { return [config]; }"),
         "script did not return a configuration object", true},
        {"a number", QStringLiteral("function main() { return 1; }"), "script did not return a configuration object",
         true},
        {"an object that turns into a list", QStringLiteral("function main() { return { toJSON: () => [] }; }"),
         "script did not return a configuration object", true},
    };
    for (const auto &c : cases) {
        const std::string failure = evaluateFailure(c.script);
        if (c.exact)
            EXPECT_EQ(failure, c.failure) << c.name;
        else
            EXPECT_NE(failure.find(c.failure), std::string::npos) << c.name << ": " << failure;
    }
}

TEST(TenlowScript, ARunOverALimitStopsWithAClearText)
{
    tenlowtest::ensureInitialised();
    // 64 * mib is 67108864 bytes, which the failure text reports back as 64 MiB.
    const qint64 mib = qint64(1) << 20;
    // Each case sets one limit and leaves the others at zero. The large result is 2000 letters
    // plus the ten characters of {"big":""}, so 2010 bytes against a limit of 1000.
    const struct
    {
        const char *name;
        qint64 timeMs;
        qint64 heapBytes;
        qint64 resultBytes;
        QString script;
        std::string failure;
    } cases[] = {
        {"an endless loop", 300, 0, 0, QStringLiteral("function main() { while (true) {} }"),
         "the script ran longer than 300 ms and was stopped"},
        {"an endless loop after an await", 300, 0, 0,
         QStringLiteral("async function main() { await null; while (true) {} }"),
         "the script ran longer than 300 ms and was stopped"},
        // The second job must not run on once the first is stopped.
        {"endless promise jobs", 300, 0, 0,
         QStringLiteral("function main() { for (let i = 0; i < 2; ++i) Promise.resolve().then(() => { while (true) {} });"
                        " return {}; }"),
         "the script ran longer than 300 ms and was stopped"},
        {"a growing heap", 0, 64 * mib, 0,
         QStringLiteral("function main() { const all = []; for (;;) all.push(new Array(100000).fill(all.length)); }"),
         "the script used more than 64 MiB of memory and was stopped"},
        {"a large result", 0, 0, 1000, QStringLiteral("function main() { return { big: 'x'.repeat(2000) }; }"),
         "the script's result is larger than 1000 bytes"},
    };
    for (const auto &c : cases) {
        // Lives for one pass of the loop, so its destructor restores the defaults before the next
        // case sets its own.
        const ScriptLimitsForTest limits(c.timeMs, c.heapBytes, c.resultBytes);
        // Without the setter the endless loops would run under the default limits, and the texts
        // with 300 ms could not match.
        ASSERT_TRUE(limits.applied());
        EXPECT_EQ(evaluateFailure(c.script), c.failure) << c.name;
    }
    // The defaults are back and a plain run works after each of those.
    EXPECT_EQ(evaluated(QStringLiteral("function main(c) { return { ...c, ok: true }; }"))["ok"], true);
}

TEST(TenlowScript, EachRunHasTheStandardClassesOnlyInARealmOfItsOwn)
{
    tenlowtest::ensureInitialised();
    // The top-level "var leakSeen" is evaluated when the script loads, before main sets
    // globalThis.leak. In a first run it is therefore undefined; if a second run shared the global
    // object, it would hold 1 and leakBefore would read "number". The name "leak" is filtered out
    // of the list because main has just defined it itself.
    const QString probe = QStringLiteral(R"(
        function main() {
            const names = ["require", "fetch", "process", "print", "console", "load", "read", "os",
                           "XMLHttpRequest", "leak"];
            globalThis.leak = 1;
            return { defined: names.filter((n) => n !== "leak" && typeof globalThis[n] !== "undefined"),
                     leakBefore: typeof leakSeen, standard: [typeof JSON, typeof Promise, typeof Map] };
        }
        var leakSeen = globalThis.leak;
    )");
    const std::string expected = R"({"defined":[],"leakBefore":"undefined","standard":["object","function","function"]})";
    EXPECT_EQ(evaluated(probe).dump(), expected);
    // A second run does not see what the first left on its global.
    EXPECT_EQ(evaluated(probe).dump(), expected);
}

TEST(TenlowScript, InitLeavesAnEvaluatorInstalledBeforeIt)
{
    // The evaluator has to be in place before init runs, and another test may already have
    // initialised the library in this process.
    if (!tenlowtest::inFreshProcess())
        return tenlowtest::runInFreshProcess();
    // Ignores the script and the configuration and gives a fixed object. The script below returns
    // an empty one, so "double" in the result shows which evaluator ran.
    scriptEvaluator() = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral(R"({"double":1})"); };
    awaitTask(TenlowLib::init());
    EXPECT_EQ(evaluated(QStringLiteral("function main() { return {}; }")).dump(), R"({"double":1})");
}
