/*
 * Shared helpers for the tests of the native library: loading it once, reaching its test exports,
 * running a test again in a child process and collecting a stream's events. The exports are found
 * only in a library that is loaded already, so ensureInitialised() has to come first. EventLog
 * gathers events through callbacks, and its waits run a nested event loop that those callbacks
 * end.
 */
#include "tests/packages/tenlow/tenlow_test_support.h"

#include "packages/tenlow/tenlow_lib.h"
#include "tests/support/await_task.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace tenlowtest {

namespace {

constexpr const char *freshChildVariable = "LARKMOOR_TENLOW_FRESH_CHILD";

} // namespace

void ensureInitialised()
{
    // Init throws when it is run twice, so the check lets any test call this in any order.
    if (!isTenlowLibInitialized())
        awaitTask(TenlowLib::init());
}

QString binFolder()
{
    return QCoreApplication::applicationDirPath();
}

void *testExport(const char *name)
{
    // The library is loaded already: this finds the same instance, which
    // stays loaded for the rest of the process.
    void *library = ::dlopen(QFile::encodeName(binFolder() + QStringLiteral("/libtenlow.so")).constData(),
                             RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    // The close gives back only the reference taken by the dlopen above. The symbol stays usable
    // because the library's first load still holds it.
    void *symbol = ::dlsym(library, name);
    ::dlclose(library);
    return symbol;
}

qint64 liveObjects(const char *type)
{
    auto *count = reinterpret_cast<qint64 (*)(const char *)>(testExport("tenlow_test_live_objects"));
    // A missing export gives -2, so a test that expects 0 live objects fails instead of passing by
    // accident.
    return count ? count(type) : -2;
}

QString socketPath(const QString &name)
{
    return testenv::homeDir() + u'/' + name;
}

QByteArray hex(const char *digits)
{
    return QByteArray::fromHex(QByteArray(digits).replace(' ', ""));
}

bool inFreshProcess()
{
    return qEnvironmentVariableIsSet(freshChildVariable);
}

void runInFreshProcess(QProcessEnvironment environment, const QString &workingDirectory)
{
    // Valid only inside a running test: gtest has no current test otherwise. The name becomes
    // "Suite.Test", which as a filter selects just this test in the child.
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
    environment.insert(QString::fromLatin1(freshChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=") + name});
    child.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        child.setWorkingDirectory(workingDirectory);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    // A fatal failure returns from this helper alone, not from the test that called it.
    ASSERT_TRUE(child.waitForFinished(120'000)) << "the fresh process of " << name.toStdString() << " did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A crash is checked apart from the exit code, which means something only after a normal exit.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches nothing passes too: the test must have run.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

EventLog::EventLog(tenlow::TenlowStream<IpcEvent> stream)
{
    // The callbacks keep `this`, so the log must stay at its address while it is subscribed. An
    // error is stored without waking a waiter; the end of the stream does that.
    _subscription = stream.listen(
        [this](const IpcEvent &event) {
            _events.append(event);
            changed();
        },
        [this](std::exception_ptr error) { _error = error; },
        [this] {
            _ended = true;
            changed();
        });
}

void EventLog::changed()
{
    if (_changed)
        _changed();
}

QList<IpcEventKind> EventLog::kinds() const
{
    QList<IpcEventKind> out;
    for (const IpcEvent &event : _events)
        out.append(event.kind);
    return out;
}

bool EventLog::waitFor(qsizetype count)
{
    return wait([&] { return _events.size() >= count; });
}

bool EventLog::waitForEnd()
{
    return wait([&] { return _ended; });
}

bool EventLog::wait(const std::function<bool()> &done)
{
    // What is waited for may have arrived already, and after the end no callback would come to
    // stop the loop.
    if (done() || _ended)
        return done();
    // The guard is against a hang, not a timing check.
    QEventLoop loop;
    // This callback refers to locals of this call, so it is cleared before returning; a later
    // event would otherwise use a loop that is gone.
    _changed = [&] {
        if (done() || _ended)
            loop.quit();
    };
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    loop.exec();
    _changed = {};
    // The loop also stops at the end of the stream or after 30 seconds, so the condition is asked
    // once more: false means that it was not met.
    return done();
}

} // namespace tenlowtest
