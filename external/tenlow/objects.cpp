/*
 * Keeps the table of live objects and their counts behind one mutex. makeObject() enters an object
 * with a count of one, retainObject() and releaseObject() move the count, and the last release
 * removes and deletes it. Addresses are looked up before anything is read through them.
 */
#include "external/tenlow/objects.h"

#include <mutex>
#include <unordered_map>

namespace tenlowlib {

namespace {

struct Registry
{
    std::mutex mutex;
    // Keyed by the address as an Object pointer; the value is the object and its reference count.
    std::unordered_map<const void *, std::pair<Object *, int64_t>> objects;
};

// Never destroyed: objects may still be released while the process exits.
Registry &registry()
{
    static auto *instance = new Registry;
    return *instance;
}

} // namespace

void registerObject(Object *object)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    r.objects[object] = {object, 1};
}

bool retainObject(HandleType type, const void *address)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.objects.find(address);
    if (it == r.objects.end() || it->second.first->type() != type)
        return false;
    ++it->second.second;
    return true;
}

void releaseObject(HandleType type, const void *address)
{
    Object *dead = nullptr;
    {
        auto &r = registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.objects.find(address);
        if (it == r.objects.end() || it->second.first->type() != type)
            return;
        // The entry goes under the lock, so no later lookup can revive the object. Deleting waits
        // until the lock is free, since a destructor may take long or use the registry.
        if (--it->second.second == 0) {
            dead = it->second.first;
            r.objects.erase(it);
        }
    }
    delete dead;
}

int64_t liveObjects(HandleType type)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    int64_t count = 0;
    for (const auto &entry : r.objects) {
        if (entry.second.first->type() == type)
            ++count;
    }
    return count;
}

Object *adoptObject(HandleType type, const void *address)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.objects.find(address);
    if (it == r.objects.end() || it->second.first->type() != type)
        return nullptr;
    // The count stays as it is: the reference already added passes to the caller.
    return it->second.first;
}

} // namespace tenlowlib
