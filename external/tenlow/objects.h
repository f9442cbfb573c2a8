#pragma once

// Reference-counted objects behind the handles. Every live object is in the
// registry with its count, so a handle that names no live object of its type
// is refused instead of followed, and tests can count what is alive.

#include <cstdint>
#include <memory>
#include <utility>

namespace tenlowlib {

enum class HandleType { ipcServer, ropeBridge };

class Object
{
public:
    explicit Object(HandleType type) : _type(type) {}
    virtual ~Object() = default;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    [[nodiscard]] HandleType type() const { return _type; }

private:
    HandleType _type;
};

// Adds a new object with one reference, which the caller holds.
void registerObject(Object *object);
// False when the address is no live object of that type.
bool retainObject(HandleType type, const void *address);
// Drops one reference; the last one deletes the object (outside the lock).
void releaseObject(HandleType type, const void *address);
// The live objects of a type.
int64_t liveObjects(HandleType type);

// One strong reference, released when the Ref goes.
template <class T>
class Ref
{
public:
    Ref() = default;
    explicit Ref(T *object) : _object(object) {}
    Ref(Ref &&other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    Ref &operator=(Ref &&other) noexcept
    {
        if (this != &other) {
            reset();
            _object = std::exchange(other._object, nullptr);
        }
        return *this;
    }
    ~Ref() { reset(); }

    T *operator->() const { return _object; }
    T &operator*() const { return *_object; }
    explicit operator bool() const { return _object != nullptr; }

    // Hands the reference over: to the application, as a returned handle.
    [[nodiscard]] uint64_t leakAddress()
    {
        return uint64_t(reinterpret_cast<uintptr_t>(static_cast<Object *>(std::exchange(_object, nullptr))));
    }

    void reset()
    {
        if (T *object = std::exchange(_object, nullptr))
            releaseObject(object->type(), static_cast<Object *>(object));
    }

private:
    T *_object = nullptr;
};

template <class T, class... Args>
Ref<T> makeObject(Args &&...args)
{
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    registerObject(object.get());
    return Ref<T>(object.release());
}

// The object at a handle address, taking over the reference that the
// application added for the call. Null when no such object lives.
Object *adoptObject(HandleType type, const void *address);

} // namespace tenlowlib
