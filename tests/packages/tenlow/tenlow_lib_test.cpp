/*
 * Checks how the native library is found, loaded and refused, and what the bindings do before and
 * after that. Init succeeds only once in a process, so the tests that need an untouched process
 * run themselves again in a child: the parent prepares the environment and starts it, and
 * inFreshProcess() sends the child into the branch with the real checks. The remaining tests share
 * the library already loaded in the parent.
 */
#include "packages/tenlow/evaluate_script.h"
#include "packages/tenlow/hot_keys.h"
#include "packages/tenlow/ipc_server.h"
#include "packages/tenlow/rope_bridge.h"
#include "packages/tenlow/tenlow_bridge.h"
#include "packages/tenlow/tenlow_errors.h"
#include "packages/tenlow/tenlow_lib.h"
#include "tests/packages/tenlow/tenlow_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Carries the index of the table's case from the parent to the child, which runs the same test
// from its beginning.
constexpr const char *initCaseVariable = "LARKMOOR_TENLOW_INIT_CASE";

// What a failed init gave: the error's type and text.
std::string initFailure()
{
    // The prefix tells a library that could not be loaded from one that was refused for its state.
    // An error of another type is not caught and fails the test.
    try {
        awaitTask(TenlowLib::init());
        return "no failure";
    } catch (const TenlowLoadError &e) {
        return "load: " + e.message().toStdString();
    } catch (const TenlowStateError &e) {
        return "state: " + e.message().toStdString();
    }
}

} // namespace

TEST(TenlowLibInit, ABindingBeforeInitFailsAndLoadsNothing)
{
    // An earlier test may have loaded the library in this process, so the parent only starts the
    // child and returns; everything below runs in the child.
    if (!tenlowtest::inFreshProcess())
        return tenlowtest::runInFreshProcess();

    const QString path = tenlowtest::socketPath(QStringLiteral("never.sock"));
    EXPECT_FALSE(isTenlowLibInitialized());
    try {
        awaitTask(IpcServer::bind(path));
        ADD_FAILURE() << "bind ran before init";
    } catch (const TenlowStateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("the native support library is not initialised: "
                                              "TenlowLib.init must run first"));
    }
    EXPECT_THROW(static_cast<void>(RopeBridge::create(QStringLiteral("x"))), TenlowStateError);
    EXPECT_THROW(awaitTask(setHotKeys({})), TenlowStateError);
    EXPECT_THROW(static_cast<void>(hotKeyEvents()), TenlowStateError);
    EXPECT_THROW(awaitTask(evaluateScript(QStringLiteral("function main(c) { return c; }"), QStringLiteral("{}"))),
                 TenlowStateError);
    // The refused bind must not have created its socket file either.
    EXPECT_FALSE(QFileInfo::exists(path));
    const QByteArray library = QFile::encodeName(tenlowtest::binFolder() + QStringLiteral("/libtenlow.so"));
    // RTLD_NOLOAD gives a handle only if the library is in the process already, so asking does not
    // load it. A null result shows that none of the calls above did.
    EXPECT_EQ(::dlopen(library.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was loaded";
}

TEST(TenlowLibInit, RefusesALibraryThatIsNotTheOneBuiltWithIt)
{
    const QString wrongHash = tenlowtest::binFolder() + QStringLiteral("/libtenlow_wrong_hash.so");
    const struct
    {
        // Each expected text is compared as a prefix. The one for the missing file stops after its
        // colon because the loader's own reason follows there.
        QString library;
        std::string failure;
    } cases[] = {
        {QStringLiteral("libtenlow.so"),
         "load: LARKMOOR_TENLOW_LIBRARY must be an absolute path, not \"libtenlow.so\""},
        {QStringLiteral("/nonexistent/libtenlow.so"), "load: cannot load the native support library "
                                                      "/nonexistent/libtenlow.so: "},
        {wrongHash, "state: the native support library " + wrongHash.toStdString()
                        + " and its bindings are out of step (interface hash 0x0badf00d, expected 0xfce10a39): "
                          "build the two together"},
    };
    if (tenlowtest::inFreshProcess()) {
        // Parent and child both build this table. They run the same executable, so the path of the
        // wrong library is the same in both, and the index alone is enough to pick the case.
        const auto &c = cases[qEnvironmentVariableIntValue(initCaseVariable)];
        EXPECT_EQ(initFailure().substr(0, c.failure.size()), c.failure);
        EXPECT_FALSE(isTenlowLibInitialized());
        return;
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Every case gets a process of its own and starts from the parent's environment, with only
        // the library path and the case index set on top.
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(TenlowLib::libraryVariable), cases[i].library);
        environment.insert(QString::fromLatin1(initCaseVariable), QString::number(i));
        SCOPED_TRACE(cases[i].failure);
        tenlowtest::runInFreshProcess(environment);
    }
}

TEST(TenlowLibInit, LoadsFromTheExecutablesFolderNeverTheWorkingDirectory)
{
    if (tenlowtest::inFreshProcess()) {
        EXPECT_EQ(TenlowLib::libraryPath(), tenlowtest::binFolder() + QStringLiteral("/libtenlow.so"));
        EXPECT_NO_THROW(awaitTask(TenlowLib::init()));
        EXPECT_TRUE(isTenlowLibInitialized());
        return;
    }
    // A library of another interface where a search of the working folder
    // would find one: loading it would fail init.
    const QTemporaryDir workdir(testenv::homeDir() + QStringLiteral("/workdir-XXXXXX"));
    const QString folder = workdir.path();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/build/debug")));
    const QString wrongHash = tenlowtest::binFolder() + QStringLiteral("/libtenlow_wrong_hash.so");
    // Two places are baited: the working folder itself and a build folder below it.
    for (const QString &copy :
         {folder + QStringLiteral("/libtenlow.so"), folder + QStringLiteral("/build/debug/libtenlow.so")})
        ASSERT_TRUE(QFile::copy(wrongHash, copy));
    auto environment = QProcessEnvironment::systemEnvironment();
    // A library path inherited from the parent would decide the outcome before the default
    // location was tried.
    environment.remove(QString::fromLatin1(TenlowLib::libraryVariable));
    tenlowtest::runInFreshProcess(environment, folder);
}

TEST(TenlowLibInit, ASecondInitFailsAndLeavesTheFirstInForce)
{
    tenlowtest::ensureInitialised();
    try {
        // The first init may have been run by ensureInitialised() just now or by an earlier test;
        // either way this one must be refused.
        awaitTask(TenlowLib::init());
        ADD_FAILURE() << "a second init ran";
    } catch (const TenlowStateError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("the native support library is initialised already: TenlowLib.init runs once"));
    }
    EXPECT_TRUE(isTenlowLibInitialized());
    // A bind that still works shows that the refused init did not disturb the library in use.
    IpcServer server = awaitTask(IpcServer::bind(tenlowtest::socketPath(QStringLiteral("second-init.sock"))));
    awaitTask(server.close());
    server.dispose();
}

TEST(TenlowLibInit, AnAbortOfTheLibraryArrivesWithItsText)
{
    tenlowtest::ensureInitialised();
    // The call itself returns normally even for an unknown function. The abort travels in the
    // envelope and is thrown when that is decoded, so the decoder for the value, which reads
    // nothing, is there only to complete the call.
    const tenlow::SyncResult result = tenlow::Bridge::current().callSync(tenlow::FunctionId(99), QByteArray());
    try {
        tenlow::decodeEnvelope(result.envelope(), tenlow::FailureValue::none, [](tenlow::WireReader &) {});
        ADD_FAILURE() << "function 99 answered";
    } catch (const TenlowAbortError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("unknown function 99"));
    }
}
