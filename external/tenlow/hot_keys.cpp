/*
 * Registers global hot keys and streams the ids of those pressed. A replacement first refuses the
 * keys that can be judged without the display, hands the rest to X11Grabs and records the ones
 * that were grabbed. Presses come back through the callback given to X11Grabs::open() and are
 * posted to the subscribed port. One mutex makes replacements take turns; the other guards the
 * registered list and the port, and is taken second where both are held.
 */
#include "external/tenlow/hot_keys.h"

#include "external/tenlow/calls.h"
#include "external/tenlow/key_codes.h"
#include "external/tenlow/post.h"

#include <X11/X.h>

#include <cstdio>

namespace tenlowlib {

namespace {

// Has to equal the number of bits in ModifierBit, since a position p becomes the bit 1 << p.
constexpr uint32_t modifierCount = 6;

const std::string unavailableText = "global hot keys are not available on this display";

// The fn bit has no mask here; refusal() turns such keys away before their modifiers are
// converted.
unsigned xModifiers(uint32_t bits)
{
    unsigned mask = 0;
    if (bits & altBit)
        mask |= Mod1Mask;
    if (bits & capsLockBit)
        mask |= LockMask;
    if (bits & controlBit)
        mask |= ControlMask;
    if (bits & metaBit)
        mask |= Mod4Mask;
    if (bits & shiftBit)
        mask |= ShiftMask;
    return mask;
}

std::string hexCode(uint32_t keyCode)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", keyCode);
    return text;
}

// Why a hot key cannot be grabbed before the display is asked, if it cannot.
std::optional<std::string> refusal(const HotKey &key, const std::vector<HotKey> &accepted)
{
    if (key.modifiers & fnBit)
        return "the fn key cannot be grabbed";
    if (key.modifiers == 0)
        return "a global hot key needs a modifier";
    // replace() dereferences the same lookup for accepted keys without a further check and relies
    // on this refusal.
    if (!inputKeyOfHidUsage(key.keyCode))
        return "the key " + hexCode(key.keyCode) + " has no key code here";
    // Only accepted keys are compared, so the first of two equal keys wins and the second is
    // refused with the first one's id.
    for (const HotKey &other : accepted) {
        if (other.keyCode == key.keyCode && other.modifiers == key.modifiers)
            return "the same keys are bound to hot key " + std::to_string(other.id);
    }
    return std::nullopt;
}

HotKey readHotKey(Reader &reader)
{
    HotKey key;
    key.id = reader.u32();
    key.keyCode = reader.u32();
    const size_t count = reader.length(4);
    for (size_t i = 0; i < count; ++i) {
        const int32_t position = reader.i32();
        if (position < 0 || uint32_t(position) >= modifierCount)
            throw WireError(std::to_string(position) + " is no position of HotKeyModifier");
        // Positions 2 and 5 give 4 | 32 = 36, control and shift. A repeated position changes
        // nothing.
        key.modifiers |= 1u << uint32_t(position);
    }
    return key;
}

} // namespace

HotKeys &HotKeys::instance()
{
    // Never destroyed: the display thread may still report a press while
    // the process exits.
    static auto *keys = new HotKeys;
    return *keys;
}

std::vector<HotKeyFailure> HotKeys::replace(const std::vector<HotKey> &keys)
{
    std::lock_guard turn(_replacing);
    {
        // Held only for the clearing: pressed() needs this mutex when the display reports a key,
        // so it stays free during the work with the grabs.
        std::lock_guard lock(_mutex);
        _registered.clear();
    }
    // Grabs that are no longer alive are dropped, so that the next step can open the display anew.
    // An empty list opens nothing and, without grabs, returns no failures.
    if (_grabs && !_grabs->alive())
        _grabs.reset();
    if (!_grabs && !keys.empty())
        _grabs = X11Grabs::open([this](uint32_t id) { pressed(id); });

    std::vector<HotKeyFailure> failures;
    if (!_grabs) {
        for (const HotKey &key : keys)
            failures.push_back(HotKeyFailure{key.id, unavailableText});
        return failures;
    }
    // Each key's refusal, or the place of its grab.
    std::vector<std::optional<std::string>> refused;
    std::vector<HotKey> accepted;
    std::vector<KeyGrab> grabs;
    for (const HotKey &key : keys) {
        refused.push_back(refusal(key, accepted));
        if (refused.back())
            continue;
        accepted.push_back(key);
        grabs.push_back(KeyGrab{key.id, xKeyOfInputKey(*inputKeyOfHidUsage(key.keyCode)), xModifiers(key.modifiers)});
    }
    const std::vector<std::optional<std::string>> grabbed = _grabs->replace(grabs);
    std::vector<HotKey> registered;
    // `grabbed` has entries for accepted keys only. With the second of three keys refused,
    // grabbed[0] belongs to keys[0] and grabbed[1] to keys[2].
    size_t next = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (refused[i]) {
            failures.push_back(HotKeyFailure{keys[i].id, *refused[i]});
            continue;
        }
        if (const std::optional<std::string> &failure = grabbed[next++]) {
            failures.push_back(HotKeyFailure{keys[i].id, *failure});
            continue;
        }
        registered.push_back(keys[i]);
    }
    std::lock_guard lock(_mutex);
    _registered = std::move(registered);
    return failures;
}

void HotKeys::subscribe(int64_t port)
{
    // pressed() posts under the same lock, so no id can follow the end envelope on the old port.
    std::lock_guard lock(_mutex);
    if (_port)
        post(*_port, endEnvelope());
    _port = port;
}

void HotKeys::pressed(uint32_t id)
{
    std::lock_guard lock(_mutex);
    if (!_port)
        return;
    Writer w = envelope(Code::success);
    w.u32(id);
    post(*_port, w.take());
}

int64_t HotKeys::press(uint32_t keyCode, uint32_t modifiers)
{
    // The id is carried out of the locked block because pressed() locks the same mutex, which is
    // not recursive.
    std::optional<uint32_t> id;
    {
        std::lock_guard lock(_mutex);
        for (const HotKey &key : _registered) {
            if (key.keyCode == keyCode && key.modifiers == modifiers) {
                id = key.id;
                break;
            }
        }
    }
    if (!id)
        return -1;
    pressed(*id);
    return *id;
}

Bytes hotKeyCall(const FunctionInfo &f, Reader &reader)
{
    if (f.id == 20) {
        const int64_t port = parsePort(reader.text());
        reader.end();
        HotKeys::instance().subscribe(port);
        return successEnvelope();
    }
    // asyncBody() passes only 20 and 22 here, so this is the replacement of the keys.
    std::vector<HotKey> keys(reader.length(12));
    for (HotKey &key : keys)
        key = readHotKey(reader);
    // The whole list has been read before replace() runs; a WireError on the way leaves the
    // registered keys as they were.
    reader.end();
    const std::vector<HotKeyFailure> failures = HotKeys::instance().replace(keys);
    Writer w = envelope(Code::success);
    w.length(failures.size());
    for (const HotKeyFailure &failure : failures) {
        w.u32(failure.id);
        w.text(failure.message);
    }
    return w.take();
}

} // namespace tenlowlib
