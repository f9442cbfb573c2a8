#pragma once

// What the families of functions share: taking over a handle, returning one,
// and the refusal of an index out of range. Each family answers its calls
// with an envelope; the dispatcher (exports.cpp) turns what they throw into
// abort envelopes.

#include "external/tenlow/interface.h"
#include "external/tenlow/objects.h"
#include "external/tenlow/wire.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tenlowlib {

// An argument outside what the call accepts; the abort names the value and
// the limit it broke.
class RangeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The handle that a call takes over; released when the Ref goes.
template <class T>
Ref<T> takeHandle(Reader &reader, HandleType type, const char *typeName)
{
    const uint64_t address = reader.u64();
    Object *object = adoptObject(type, reinterpret_cast<const void *>(uintptr_t(address)));
    if (!object)
        throw WireError(std::string("the handle is no live ") + typeName);
    return Ref<T>(static_cast<T *>(object));
}

// A success envelope with a new handle: the address, whose one reference
// goes to the application, and a size hint.
template <class T>
Bytes handleEnvelope(Ref<T> object, uint64_t size)
{
    Writer w = envelope(Code::success);
    w.u64(object.leakAddress());
    w.i32(int32_t(std::min<uint64_t>(size, INT32_MAX)));
    return w.take();
}

// A success envelope with a text.
inline Bytes textEnvelope(std::string_view text)
{
    Writer w = envelope(Code::success);
    w.text(text);
    return w.take();
}

// The port of a stream sink: its decimal digits.
int64_t parsePort(const std::string &sink);

// The families; each reads the arguments after the function id.
Bytes ropeSyncCall(const FunctionInfo &f, Reader &reader);
Bytes ropeAsyncCall(const FunctionInfo &f, Reader &reader);
Bytes hotKeyCall(const FunctionInfo &f, Reader &reader);
Bytes scriptCall(const FunctionInfo &f, Reader &reader);

} // namespace tenlowlib
