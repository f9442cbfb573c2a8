#pragma once

// Handles: objects that live inside the native library, reference-counted.
// A handle holds one strong reference, released once: by `dispose` or when
// the last copy of the handle goes.

#include <QtGlobal>

#include <memory>

namespace tenlow {

enum class HandleType { ipcServer, ropeBridge };

// One reference added for a call. The call hands it to the library, which
// releases it when done; a lease that is never handed over releases it
// itself, so a call that fails before it reaches the library loses nothing.
class HandleLease
{
public:
    HandleLease(HandleType type, quint64 address);
    ~HandleLease();
    HandleLease(HandleLease &&other) noexcept;
    HandleLease(const HandleLease &) = delete;
    HandleLease &operator=(const HandleLease &) = delete;
    HandleLease &operator=(HandleLease &&) = delete;

    [[nodiscard]] quint64 address() const { return _address; }
    void handOver() { _held = false; }

private:
    HandleType _type;
    quint64 _address;
    bool _held = true;
};

class TenlowHandle
{
public:
    TenlowHandle() = default;

    // Takes over the one reference of a handle that a call returned.
    [[nodiscard]] static TenlowHandle adopt(HandleType type, quint64 address);

    // A reference for one call; fails on a disposed or empty handle.
    [[nodiscard]] HandleLease lease() const;
    // Releases the handle's reference now; every copy is disposed of with it.
    void dispose();
    [[nodiscard]] bool isDisposed() const;

private:
    struct Owner
    {
        HandleType type = HandleType::ipcServer;
        quint64 address = 0;
        bool released = false;

        Owner() = default;
        Owner(const Owner &) = delete;
        Owner &operator=(const Owner &) = delete;
        ~Owner();
        void release();
    };

    std::shared_ptr<Owner> _owner;
};

} // namespace tenlow
