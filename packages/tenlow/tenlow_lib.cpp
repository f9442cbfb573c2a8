/*
 * Finds the native support library, opens it with dlopen, resolves its entry points by name and
 * hands them to the bridge that later calls go through. `init` does this in one synchronous
 * stretch and then awaits the library's own initialiser; `loadAhead` may run earlier and only gets
 * the loader's work done, storing nothing. The stored bridge is the state the rest depends on: its
 * presence makes a second `init` fail.
 */
#include "packages/tenlow/tenlow_lib.h"

#include "packages/tenlow/evaluate_script.h"
#include "packages/tenlow/tenlow_bridge.h"
#include "packages/tenlow/tenlow_errors.h"
#include "platform/process/executable_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace {

// F is deduced from the field that receives the pointer, so the cast follows that field's declared
// signature. A missing symbol closes the library before the throw; pointers resolved earlier go
// away with the caller's local `api`.
template <class F>
void resolve(void *library, const QString &path, const char *name, F &target)
{
    target = reinterpret_cast<F>(::dlsym(library, name));
    if (!target) {
        ::dlclose(library);
        throw TenlowLoadError(QStringLiteral("the native support library %1 lacks %2").arg(path, QLatin1String(name)));
    }
}

// Opens the library and checks its interface hash; the caller stores it.
tenlow::NativeApi loadLibrary()
{
    const QString path = TenlowLib::libraryPath();
    // An absolute path: the loader searches nowhere else.
    void *library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw TenlowLoadError(QStringLiteral("cannot load the native support library %1: %2")
                                  .arg(path, QString::fromLocal8Bit(::dlerror())));
    tenlow::NativeApi api;
    api.library = library;
    resolve(library, path, "tenlow_interface_hash", api.interfaceHash);
    resolve(library, path, "tenlow_install_post", api.installPost);
    resolve(library, path, "tenlow_alloc", api.alloc);
    resolve(library, path, "tenlow_call_sync", api.callSync);
    resolve(library, path, "tenlow_call_async", api.callAsync);
    resolve(library, path, "tenlow_free", api.free);
    // Called before the other entry points: with differing interfaces, their arguments could no
    // longer be relied on to match.
    const quint32 theirs = api.interfaceHash();
    const quint32 ours = tenlow::interfaceHash();
    if (theirs != ours) {
        ::dlclose(library);
        // Hashes are padded to eight hex digits, so 42 shows as 0x0000002a.
        throw TenlowStateError(
            QStringLiteral("the native support library %1 and its bindings are out of step (interface hash %2, "
                           "expected %3): build the two together")
                .arg(path, QStringLiteral("0x%1").arg(theirs, 8, 16, QChar(u'0')),
                     QStringLiteral("0x%1").arg(ours, 8, 16, QChar(u'0'))));
    }
    return api;
}

} // namespace

void TenlowLib::loadAhead()
{
    // A variable set to an empty text counts as unset, as it does in `libraryPath`.
    if (!qEnvironmentVariableIsEmpty(libraryVariable))
        return;
    // The executable's folder as the application object reads it later.
    std::error_code error;
    const std::filesystem::path folder = process::executableFolder(error);
    if (error)
        return;
    std::string path = (folder / "libtenlow.so").string();
    // Never closed: the library stays loaded for the process, and `init`
    // opening it again only counts a second user. Nothing waits for the
    // thread but the program's end, which joins it.
    static std::jthread loading([path = std::move(path)] { (void)::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); });
}

QString TenlowLib::libraryPath()
{
    const QString named = qEnvironmentVariable(libraryVariable);
    if (!named.isEmpty()) {
        if (!QDir::isAbsolutePath(named))
            throw TenlowLoadError(
                QStringLiteral("%1 must be an absolute path, not \"%2\"").arg(QLatin1String(libraryVariable), named));
        return named;
    }
    // Never from the working directory: only the executable's own folder.
    const QString folder = QCoreApplication::applicationDirPath();
    // Qt gives an empty path while no application object exists; unchecked, the result would be
    // /libtenlow.so in the root folder.
    if (folder.isEmpty())
        throw TenlowLoadError(QStringLiteral("the executable's folder is unknown, so the native support library "
                                             "cannot be found"));
    return folder + QStringLiteral("/libtenlow.so");
}

QCoro::Task<> TenlowLib::init()
{
    // Nothing suspends between this check and the store, so a second call made while `initApp` is
    // still pending is refused too. A failed load stores nothing, so `init` can then be tried
    // again.
    if (tenlow::Bridge::stored())
        throw TenlowStateError(
            QStringLiteral("the native support library is initialised already: TenlowLib.init runs once"));
    tenlow::Bridge::store(loadLibrary());
    installTenlowScriptEvaluator();

    tenlow::Bridge &bridge = tenlow::Bridge::current();
    const QByteArray envelope = co_await bridge.callAsync(tenlow::FunctionId::initApp, QByteArray());
    // The lambda reads nothing because no result is expected; decoding still matters, as it raises
    // the failure of `initApp`.
    tenlow::decodeEnvelope(envelope, tenlow::FailureValue::none, [](tenlow::WireReader &) {});
}

// Already true while `initApp` is pending, and still true after it has failed.
bool isTenlowLibInitialized()
{
    return tenlow::Bridge::stored() != nullptr;
}
