/*
 * Counts references to objects inside the library. A TenlowHandle shares one Owner among its
 * copies and gives up one reference in total, while each lease adds another for a single call. An
 * object in use by a call therefore outlasts a dispose made meanwhile.
 */
#include "packages/tenlow/tenlow_handle.h"

#include "packages/tenlow/tenlow_bridge.h"
#include "packages/tenlow/tenlow_errors.h"

namespace tenlow {

namespace {

QString typeName(HandleType type)
{
    return type == HandleType::ipcServer ? QStringLiteral("IpcServer") : QStringLiteral("RopeBridge");
}

} // namespace

// If retain throws, the object was never constructed and its destructor does not run, so no
// reference is released that was not added.
HandleLease::HandleLease(HandleType type, quint64 address) : _type(type), _address(address)
{
    Bridge::current().retain(type, address);
}

HandleLease::~HandleLease()
{
    if (!_held)
        return;
    // Uses stored() because current() can throw, which a destructor must not do.
    if (Bridge *bridge = Bridge::stored())
        bridge->release(_type, _address);
}

// The source gives up its claim, so the one reference is released once.
HandleLease::HandleLease(HandleLease &&other) noexcept
    : _type(other._type), _address(other._address), _held(std::exchange(other._held, false))
{
}

TenlowHandle TenlowHandle::adopt(HandleType type, quint64 address)
{
    TenlowHandle handle;
    handle._owner = std::make_shared<Owner>();
    handle._owner->type = type;
    handle._owner->address = address;
    return handle;
}

HandleLease TenlowHandle::lease() const
{
    if (!_owner)
        throw TenlowStateError(QStringLiteral("the handle names no native object"));
    if (_owner->released)
        throw TenlowStateError(
            QStringLiteral("the %1 was used after it was disposed of").arg(typeName(_owner->type)));
    return HandleLease(_owner->type, _owner->address);
}

void TenlowHandle::dispose()
{
    if (_owner)
        _owner->release();
}

bool TenlowHandle::isDisposed() const
{
    return !_owner || _owner->released;
}

TenlowHandle::Owner::~Owner()
{
    release();
}

void TenlowHandle::Owner::release()
{
    // The flag is set first, so a dispose followed by the destructor releases only once.
    if (std::exchange(released, true))
        return;
    if (Bridge *bridge = Bridge::stored())
        bridge->release(type, address);
}

} // namespace tenlow
