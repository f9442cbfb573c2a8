#include "external/tenlow/script.h"

#include "external/tenlow/calls.h"
#include "external/tenlow/post.h"
#include "external/tenlow/rope.h"

#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/JSON.h>
#include <js/Promise.h>
#include <js/PropertyAndElement.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tenlowlib {

namespace {

const ScriptLimits defaults;
std::atomic<int64_t> timeLimit{defaults.timeMs};
std::atomic<int64_t> heapLimit{defaults.heapBytes};
std::atomic<int64_t> resultLimit{defaults.resultBytes};

constexpr size_t threadStack = size_t(16) << 20;
// Below the thread's stack, with room for the engine's own frames.
constexpr size_t stackQuota = size_t(8) << 20;

const std::string notAnObject = "script did not return a configuration object";

// The one script thread, started when first needed and never stopped.
WorkerThreads &scriptThread()
{
    static auto *thread = new WorkerThreads(1, threadStack);
    return *thread;
}

// The memory the process holds in RAM now, from /proc.
int64_t residentBytes()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    // "size resident shared …", in pages.
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (std::sscanf(text, "%llu %llu", &size, &resident) != 2)
        return 0;
    return int64_t(resident) * int64_t(::sysconf(_SC_PAGESIZE));
}

// Stops a run that passes a limit. The engine caps its garbage-collected
// heap itself, but what objects hold besides (the elements of arrays, the
// characters of strings) comes from malloc and has no cap there: so the
// watchdog also stops a run once the process has grown by the heap cap
// since the run began. Once fired, it keeps asking for the interrupt until
// the run is over, so that promise jobs still queued cannot go on in its
// place.
class Watchdog
{
public:
    enum class Limit { none, time, memory };

    Watchdog(JSContext *cx, const ScriptLimits &limits)
        : _thread([this, cx, limits, deadline = std::chrono::steady_clock::now()
                                                + std::chrono::milliseconds(limits.timeMs)] {
              const int64_t baseline = residentBytes();
              std::unique_lock lock(_mutex);
              while (!_stop.wait_for(lock, std::chrono::milliseconds(10), [this] { return _done; })) {
                  if (_fired == Limit::none) {
                      if (std::chrono::steady_clock::now() >= deadline)
                          _fired = Limit::time;
                      else if (residentBytes() - baseline > limits.heapBytes)
                          _fired = Limit::memory;
                  }
                  if (_fired != Limit::none)
                      JS_RequestInterruptCallback(cx);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _stop.notify_one();
        _thread.join();
    }

    [[nodiscard]] Limit fired() const { return _fired; }

private:
    std::mutex _mutex;
    std::condition_variable _stop;
    bool _done = false;
    std::atomic<Limit> _fired{Limit::none};
    std::thread _thread;
};

// The run in progress on the script thread; its interrupt callback reads
// it. (A global, not thread_local: leak checkers misread the dynamic TLS of
// a library loaded with dlopen.)
std::atomic<const Watchdog *> currentWatchdog{nullptr};

bool onInterrupt(JSContext *cx)
{
    if (const Watchdog *watchdog = currentWatchdog.load(); watchdog && watchdog->fired() != Watchdog::Limit::none) {
        js::StopDrainingJobQueue(cx);
        return false;
    }
    return true;
}

const JSClass globalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::u16string utf16Of(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const char32_t cp = utf8::next(text, at);
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// Collects the JSON text as UTF-8 and refuses to grow past the cap.
struct JsonSink
{
    uint64_t limit;
    std::string out;
    char16_t high = 0;
    bool tooLarge = false;
};

bool appendJson(const char16_t *chars, uint32_t length, void *data)
{
    auto &sink = *static_cast<JsonSink *>(data);
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = chars[i];
        if (sink.high && c >= 0xDC00 && c <= 0xDFFF) {
            appendUtf8(sink.out, 0x10000 + ((char32_t(sink.high) - 0xD800) << 10) + (c - 0xDC00));
            sink.high = 0;
            continue;
        }
        if (sink.high) {
            appendUtf8(sink.out, 0xFFFD);
            sink.high = 0;
        }
        if (c >= 0xD800 && c <= 0xDBFF)
            sink.high = c;
        else
            appendUtf8(sink.out, (c >= 0xDC00 && c <= 0xDFFF) ? 0xFFFD : c);
    }
    if (sink.out.size() > sink.limit) {
        sink.tooLarge = true;
        return false;
    }
    return true;
}

std::string sizeText(int64_t bytes)
{
    return bytes % (int64_t(1) << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

std::string duration(int64_t ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// The text of a thrown value: its message and where it was thrown.
std::string describe(JSContext *cx, const JS::ExceptionStack &thrown)
{
    JS::ErrorReportBuilder report(cx);
    if (!report.init(cx, thrown, JS::ErrorReportBuilder::NoSideEffects)) {
        JS_ClearPendingException(cx);
        return "the script failed with an error that cannot be described";
    }
    const char *message = report.toStringResult().c_str();
    std::string text = message ? message : "the script failed";
    if (const JSErrorReport *where = report.report(); where && where->filename && where->lineno > 0)
        text += " (" + std::string(where->filename) + ":" + std::to_string(where->lineno) + ":"
                + std::to_string(where->column + 1) + ")";
    return text;
}

class Run
{
public:
    Run(JSContext *cx, const ScriptLimits &limits)
        : _cx(cx), _limits(limits), _watchdog(cx, limits)
    {
        currentWatchdog = &_watchdog;
    }
    ~Run() { currentWatchdog = nullptr; }

    ScriptOutcome evaluate(const std::string &script, const std::string &config);

private:
    // Why the last call into the engine failed.
    ScriptOutcome failed()
    {
        if (_watchdog.fired() == Watchdog::Limit::time) {
            JS_ClearPendingException(_cx);
            return {false, "the script ran longer than " + duration(_limits.timeMs) + " and was stopped"};
        }
        if (_watchdog.fired() == Watchdog::Limit::memory || JS_IsThrowingOutOfMemory(_cx)) {
            JS_ClearPendingException(_cx);
            return {false, "the script used more than " + sizeText(_limits.heapBytes) + " of memory and was stopped"};
        }
        JS::ExceptionStack thrown(_cx);
        if (!JS_IsExceptionPending(_cx) || !JS::StealPendingExceptionStack(_cx, &thrown))
            return {false, "the script was stopped"};
        return {false, describe(_cx, thrown)};
    }

    JSContext *_cx;
    ScriptLimits _limits;
    Watchdog _watchdog;
};

ScriptOutcome Run::evaluate(const std::string &script, const std::string &config)
{
    JSContext *cx = _cx;
    JS::RealmOptions realmOptions;
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &globalClass, nullptr, JS::FireOnNewGlobalHook, realmOptions));
    if (!global)
        return failed();
    JSAutoRealm realm(cx, global);
    if (!JS::InitRealmStandardClasses(cx))
        return failed();

    JS::CompileOptions options(cx);
    options.setFileAndLine("script", 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(cx, script.data(), script.size(), JS::SourceOwnership::Borrowed))
        return failed();
    JS::RootedValue ignored(cx);
    if (!JS::Evaluate(cx, options, source, &ignored))
        return failed();
    JS::RootedValue main(cx);
    if (!JS_GetProperty(cx, global, "main", &main))
        return failed();
    if (!main.isObject() || !JS::IsCallable(&main.toObject()))
        return {false, "the script does not define a function main(config)"};

    const std::u16string configText = utf16Of(config);
    JS::RootedValueArray<1> arguments(cx);
    if (!JS_ParseJSON(cx, configText.data(), uint32_t(configText.size()), arguments[0])) {
        ScriptOutcome outcome = failed();
        outcome.text = "the configuration is not JSON: " + outcome.text;
        return outcome;
    }
    JS::RootedValue result(cx);
    const bool called = JS_CallFunctionValue(cx, global, main, arguments, &result);
    if (called)
        js::RunJobs(cx);
    if (!called || _watchdog.fired() != Watchdog::Limit::none)
        return failed();

    if (result.isObject()) {
        JS::RootedObject promise(cx, &result.toObject());
        if (JS::IsPromiseObject(promise)) {
            switch (JS::GetPromiseState(promise)) {
            case JS::PromiseState::Pending:
                // No timers or events exist here: nothing could settle it.
                return {false, "the promise of main(config) never settled"};
            case JS::PromiseState::Rejected: {
                JS::RootedValue reason(cx, JS::GetPromiseResult(promise));
                const JS::ExceptionStack thrown(cx, reason, nullptr);
                return {false, describe(cx, thrown)};
            }
            case JS::PromiseState::Fulfilled:
                result.set(JS::GetPromiseResult(promise));
                break;
            }
        }
    }
    bool isArray = false;
    if (!result.isObject())
        return {false, notAnObject};
    if (!JS::IsArrayObject(cx, result, &isArray))
        return failed();
    if (isArray)
        return {false, notAnObject};

    JsonSink sink{uint64_t(_limits.resultBytes)};
    if (!JS_Stringify(cx, &result, nullptr, JS::NullHandleValue, &appendJson, &sink)) {
        if (sink.tooLarge) {
            JS_ClearPendingException(cx);
            return {false, "the script's result is larger than " + sizeText(_limits.resultBytes)};
        }
        return failed();
    }
    // toJSON may have made something else of the object.
    if (sink.out.empty() || sink.out.front() != '{')
        return {false, notAnObject};
    return {true, std::move(sink.out)};
}

ScriptLimits currentLimits()
{
    return ScriptLimits{timeLimit.load(), heapLimit.load(), resultLimit.load()};
}

// A context of its own for each run: its heap, its job queue and its cap
// go with it, so nothing of one script reaches the next.
class Context
{
public:
    explicit Context(uint64_t heapBytes) : _cx(JS_NewContext(uint32_t(std::min<uint64_t>(heapBytes, UINT32_MAX))))
    {
        // The internal job queue must be chosen before the self-hosted code.
        _ready = _cx && js::UseInternalJobQueues(_cx) && JS::InitSelfHostedCode(_cx);
        if (_ready) {
            JS_SetNativeStackQuota(_cx, stackQuota);
            JS_AddInterruptCallback(_cx, &onInterrupt);
        }
    }
    ~Context()
    {
        if (_cx)
            JS_DestroyContext(_cx);
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    [[nodiscard]] JSContext *get() const { return _ready ? _cx : nullptr; }

private:
    JSContext *_cx;
    bool _ready = false;
};

// Set on the script thread once the engine is shut down at exit.
bool engineShutDown = false;

// The engine's helper threads wait on its own locks, which its static
// destructors would then find busy: the engine is shut down before them,
// on the script thread, after a run in progress.
void shutDownEngine()
{
    std::promise<void> done;
    std::future<void> shutDown = done.get_future();
    scriptThread().run([&done] {
        engineShutDown = true;
        JS_ShutDown();
        done.set_value();
    });
    shutDown.wait();
}

bool startEngine()
{
    if (!JS_Init())
        return false;
    std::atexit(&shutDownEngine);
    return true;
}

} // namespace

void setScriptLimits(ScriptLimits limits)
{
    timeLimit = limits.timeMs > 0 ? limits.timeMs : defaults.timeMs;
    heapLimit = limits.heapBytes > 0 ? limits.heapBytes : defaults.heapBytes;
    resultLimit = limits.resultBytes > 0 ? limits.resultBytes : defaults.resultBytes;
}

ScriptOutcome evaluateScript(const std::string &script, const std::string &config)
{
    // Once per process, on the thread that runs every script.
    static const bool started = startEngine();
    if (!started || engineShutDown)
        return {false, "the script engine could not start"};
    const ScriptLimits limits = currentLimits();
    const Context context(uint64_t(limits.heapBytes));
    if (!context.get())
        return {false, "the script engine could not start"};
    Run run(context.get(), limits);
    return run.evaluate(script, config);
}

void runOnScriptThread(std::function<void()> work)
{
    scriptThread().run(std::move(work));
}

Bytes scriptCall(const FunctionInfo &, Reader &reader)
{
    const std::string script = reader.text();
    const std::string config = reader.text();
    reader.end();
    const ScriptOutcome outcome = evaluateScript(script, config);
    return outcome.ok ? textEnvelope(outcome.text) : failureEnvelope(outcome.text);
}

} // namespace tenlowlib
