// The exported C functions: calls by id, handles, the post callback.

#include "external/tenlow/calls.h"
#include "external/tenlow/hot_keys.h"
#include "external/tenlow/interface.h"
#include "external/tenlow/ipc_server.h"
#include "external/tenlow/objects.h"
#include "external/tenlow/post.h"
#include "external/tenlow/rope_bridge.h"
#include "external/tenlow/script.h"
#include "external/tenlow/tenlow.h"
#include "external/tenlow/wire.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tenlowlib {

int64_t parsePort(const std::string &sink)
{
    // Eighteen digits stay below 10^18, which int64_t holds, so the loop cannot overflow. Signs
    // and blanks are refused below along with every other character that is no digit.
    if (sink.empty() || sink.size() > 18)
        throw WireError("the stream sink \"" + sink + "\" is not a port number");
    int64_t port = 0;
    for (const char c : sink) {
        if (c < '0' || c > '9')
            throw WireError("the stream sink \"" + sink + "\" is not a port number");
        port = port * 10 + (c - '0');
    }
    return port;
}

namespace {

std::string functionName(int32_t id)
{
    return "function " + std::to_string(id);
}

const void *addressOf(uint64_t value)
{
    return reinterpret_cast<const void *>(uintptr_t(value));
}

// A call that is not carried out still takes over and releases the handle
// it was given, so that no reference is lost.
void releaseLeadingHandle(const FunctionInfo &f, const uint8_t *data, size_t size)
{
    // The handle is a 64-bit address in the first eight bytes of the arguments; a shorter buffer
    // holds none.
    if (size < 8 || !(f.takesIpcServer || f.takesRopeBridge))
        return;
    // Copied bytewise, because the argument buffer need not be aligned for a uint64_t.
    uint64_t address;
    std::memcpy(&address, data, sizeof address);
    const HandleType type = f.takesIpcServer ? HandleType::ipcServer : HandleType::ropeBridge;
    // adoptObject() answers null for an address that is no live object of this type, and nothing
    // is released then.
    if (adoptObject(type, addressOf(address)))
        releaseObject(type, addressOf(address));
}

Bytes syncBody(const FunctionInfo &f, Reader &reader)
{
    switch (f.id) {
    case 4: {
        // The Ref holds the call's reference until the case is left, so it is given back on the
        // error paths too.
        auto server = takeHandle<IpcServer>(reader, HandleType::ipcServer, "IpcServer");
        const auto [data, size] = reader.byteSpan();
        reader.end();
        // A ServerError is the failure that the signature declares and becomes a failure envelope.
        // Other exceptions go up to call(), which makes aborts of them.
        try {
            server->send(data, size);
        } catch (const ServerError &error) {
            return failureEnvelope(error.what());
        }
        return successEnvelope();
    }
    default:
        return ropeSyncCall(f, reader);
    }
}

Bytes asyncBody(const FunctionInfo &f, Reader &reader)
{
    switch (f.id) {
    case 1: {
        const std::string path = reader.text();
        reader.end();
        try {
            // The reference that bind() returns is passed on to the application inside the
            // envelope; it is not released here.
            return handleEnvelope(IpcServer::bind(path), sizeof(IpcServer));
        } catch (const ServerError &error) {
            return failureEnvelope(error.what());
        }
    }
    case 2: {
        auto server = takeHandle<IpcServer>(reader, HandleType::ipcServer, "IpcServer");
        reader.end();
        server->close();
        return successEnvelope();
    }
    case 3: {
        auto server = takeHandle<IpcServer>(reader, HandleType::ipcServer, "IpcServer");
        const int64_t port = parsePort(reader.text());
        reader.end();
        server->subscribe(port);
        return successEnvelope();
    }
    case 16:
        return scriptCall(f, reader);
    case 17:
    case 23:
        return ropeAsyncCall(f, reader);
    case 20:
    case 22:
        return hotKeyCall(f, reader);
    case 21:
        // Nothing in the stand-in needs setting up before the first call:
        // the script engine and the display are opened when first used.
        reader.end();
        return successEnvelope();
    // Each async and stream entry of the function table has a case above, so this is reached only
    // when one is added to the table without a body.
    default:
        throw std::logic_error(functionName(f.id) + " has no body");
    }
}

// Runs one call and gives its envelope; every failure becomes an abort
// envelope, so nothing escapes into the caller.
Bytes call(int32_t id, Mode mode, const uint8_t *data, size_t size)
{
    const FunctionInfo *f = functionInfo(id);
    if (!f)
        return abortEnvelope("unknown " + functionName(id));
    const bool asSync = mode == Mode::sync;
    // Only sync or not is compared, because stream functions also come in through
    // tenlow_call_async(): function 3 is Mode::stream in the table but arrives as Mode::async.
    if (asSync != (f->mode == Mode::sync)) {
        releaseLeadingHandle(*f, data, size);
        return abortEnvelope(functionName(id) + (asSync ? " is asynchronous" : " is synchronous"));
    }
    // The special handlers must stand before the one for std::exception. RangeError derives from
    // it and would otherwise be reported as "failed" instead of with its plain message.
    try {
        Reader reader(data, size);
        return asSync ? syncBody(*f, reader) : asyncBody(*f, reader);
    } catch (const WireError &error) {
        return abortEnvelope(functionName(id) + ": bad arguments: " + error.what());
    } catch (const RangeError &error) {
        return abortEnvelope(functionName(id) + ": " + error.what());
    } catch (const std::exception &error) {
        return abortEnvelope(functionName(id) + " failed: " + error.what());
    } catch (...) {
        return abortEnvelope(functionName(id) + " failed");
    }
}

using OwnedBuffer = std::unique_ptr<uint8_t, decltype(&std::free)>;

// A null type matches no name; std::strcmp() must not be given one.
bool isHandleTypeName(const char *type, const char *name)
{
    return type && std::strcmp(type, name) == 0;
}

} // namespace

} // namespace tenlowlib

using namespace tenlowlib;

extern "C" {

uint32_t tenlow_interface_hash(void)
{
    return interfaceHash();
}

void tenlow_install_post(TenlowPost post)
{
    installPost(post);
}

// A length of zero or less gives null. The memory has to come from malloc(), because the calls
// that take over the buffer release it with free().
uint8_t *tenlow_alloc(int32_t length)
{
    return length > 0 ? static_cast<uint8_t *>(std::malloc(size_t(length))) : nullptr;
}

TenlowBytes tenlow_call_sync(int32_t function, uint8_t *arguments, int32_t length)
{
    // The call owns the arguments from here on and frees them on every return, including the one
    // for a negative length.
    OwnedBuffer owned(arguments, &std::free);
    // The sign is checked before the conversion to size_t, which would turn -1 into a huge size.
    const Bytes result = length < 0 ? abortEnvelope("a negative argument length")
                                    : call(function, Mode::sync, arguments, size_t(length));
    // The caller owns this copy and gives it back through tenlow_free(). Without memory there is
    // no buffer to report the failure in, so the process ends.
    auto *out = static_cast<uint8_t *>(std::malloc(result.size()));
    if (!out)
        std::abort();
    std::memcpy(out, result.data(), result.size());
    return TenlowBytes{out, int32_t(result.size())};
}

void tenlow_call_async(int32_t function, int64_t port, uint8_t *arguments, int32_t length)
{
    // The work may outlive this function, so it shares ownership of the buffer. A shared_ptr keeps
    // the lambda copyable, which a captured unique_ptr would not; the buffer is freed with the
    // last copy.
    auto owned = std::make_shared<OwnedBuffer>(arguments, &std::free);
    if (length < 0) {
        post(port, abortEnvelope("a negative argument length"));
        return;
    }
    auto work = [function, port, owned, length] {
        post(port, call(function, Mode::async, owned->get(), size_t(length)));
    };
    // Scripts run on their own thread, so that a long one holds up no other
    // call; the hot-key calls (the stream and setting the keys) run in the
    // order they were made.
    if (function == 16)
        runOnScriptThread(std::move(work));
    else if (function == 20 || function == 22)
        runInOrder(std::move(work));
    else
        tenlowlib::runAsync(std::move(work));
}

// Takes the result of tenlow_call_sync(), which was allocated with malloc(). A null pointer is
// accepted, as free() ignores it.
void tenlow_free(TenlowBytes bytes)
{
    std::free(bytes.data);
}

void tenlow_ipc_server_retain(const void *object)
{
    retainObject(HandleType::ipcServer, object);
}

void tenlow_ipc_server_release(const void *object)
{
    releaseObject(HandleType::ipcServer, object);
}

void tenlow_rope_bridge_retain(const void *object)
{
    retainObject(HandleType::ropeBridge, object);
}

void tenlow_rope_bridge_release(const void *object)
{
    releaseObject(HandleType::ropeBridge, object);
}

// -1 marks an unknown type name, so that it differs from a count of 0.
int64_t tenlow_test_live_objects(const char *type)
{
    if (isHandleTypeName(type, "IpcServer"))
        return liveObjects(HandleType::ipcServer);
    if (isHandleTypeName(type, "RopeBridge"))
        return liveObjects(HandleType::ropeBridge);
    return -1;
}

int32_t tenlow_test_rope_well_formed(const void *rope)
{
    // The test keeps its own reference: one is added here, and the Ref below adopts and releases
    // just that one. If the address is no live rope, the retain fails and nothing is touched.
    if (!retainObject(HandleType::ropeBridge, rope))
        return -1;
    Ref<RopeBridge> held(static_cast<RopeBridge *>(adoptObject(HandleType::ropeBridge, rope)));
    return held->snapshot().isWellFormed() ? 1 : 0;
}

int64_t tenlow_test_press_hot_key(uint32_t key_code, uint32_t modifiers)
{
    return HotKeys::instance().press(key_code, modifiers);
}

void tenlow_test_set_script_limits(int64_t time_ms, int64_t heap_bytes, int64_t result_bytes)
{
    // The limits are passed by position and have the same type, so reordering the fields of
    // ScriptLimits would compile and swap them silently.
    setScriptLimits(ScriptLimits{time_ms, heap_bytes, result_bytes});
}

} // extern "C"
