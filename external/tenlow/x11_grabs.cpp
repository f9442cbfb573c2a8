/*
 * Grabs keys on the root window of an X display and reports presses by id. X11Grabs::open connects
 * and starts the display thread; replace queues a request, wakes that thread through an eventfd
 * and blocks on a future until apply has exchanged the grabs. The mutex guards the queue and the
 * stopping flag, while the grabs and held keys stay with the display thread. The destructor asks
 * the thread to stop and joins it before the state goes away.
 */
#include "external/tenlow/x11_grabs.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tenlowlib {

namespace {

// One waiting replace call; the promise takes one result per grab back to the blocked caller.
struct Request
{
    std::vector<KeyGrab> grabs;
    std::promise<std::vector<std::optional<std::string>>> done;
};

const std::string lostText = "the connection to the X display was lost";

} // namespace

struct X11Grabs::State
{
    Display *display = nullptr;
    int wakeFd = -1;
    // Runs on the display thread, so it must not call replace, which would wait for the very
    // thread it is on.
    Pressed pressed;
    // The modifier bit Num Lock has on this display, or 0 when it has none.
    unsigned numLock = 0;
    std::thread thread;
    // Once set it stays set; atomic because alive reads it from other threads.
    std::atomic<bool> dead{false};

    std::mutex mutex;
    std::deque<Request> requests;
    bool stopping = false;

    // The display thread's own.
    std::vector<KeyGrab> grabs;
    // Key codes seen pressed and not yet released, which tells a first press from a repeat.
    std::set<unsigned> down;
    int lastError = 0;

    void run();
    void handle(const XEvent &event);
    std::vector<std::optional<std::string>> apply(const std::vector<KeyGrab> &wanted);
    void ungrab(const KeyGrab &grab);
    [[nodiscard]] std::set<unsigned> variants(unsigned modifiers) const;
};

namespace {

// Xlib's error handlers are process-wide and the default ones end the
// process. Ours catch what our display causes and pass the rest on. (A
// global, not thread_local: leak checkers misread the dynamic TLS of a
// library loaded with dlopen.)
std::atomic<X11Grabs::State *> displayState{nullptr};
XErrorHandler previousErrorHandler = nullptr;
XIOErrorHandler previousIoHandler = nullptr;

int onXError(Display *display, XErrorEvent *error)
{
    if (X11Grabs::State *state = displayState.load(); state && display == state->display) {
        // X errors arrive later than the request that caused them; apply reads this after an
        // XSync.
        state->lastError = error->error_code;
        return 0;
    }
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

int onIoError(Display *display)
{
    if (X11Grabs::State *state = displayState.load(); state && display == state->display) {
        state->dead = true;
        return 0;
    }
    return previousIoHandler ? previousIoHandler(display) : 0;
}

// Called after the IO error handler; returning keeps the process alive.
void onIoExit(Display *, void *state)
{
    static_cast<X11Grabs::State *>(state)->dead = true;
}

void installHandlers()
{
    // A second installation would save our own handlers as the previous ones, and passing an error
    // on would then recurse without end.
    static std::once_flag once;
    std::call_once(once, [] {
        previousErrorHandler = XSetErrorHandler(&onXError);
        previousIoHandler = XSetIOErrorHandler(&onIoError);
    });
}

unsigned numLockMask(Display *display)
{
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap *map = XGetModifierMapping(display);
    unsigned mask = 0;
    // Unused entries of the map are 0, so a missing Num Lock key code would match them.
    if (map && numLock != 0) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                // The map has max_keypermod entries for each of the eight modifiers. With 4 per
                // modifier, a match at index 17 lies in row 4 and gives the mask 1 << 4 = 16.
                if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                    mask = 1u << modifier;
            }
        }
    }
    if (map)
        XFreeModifiermap(map);
    return mask;
}

bool hasText(const char *variable)
{
    const char *value = std::getenv(variable);
    return value && *value;
}

} // namespace

std::unique_ptr<X11Grabs> X11Grabs::open(Pressed pressed)
{
    // Under Wayland an X11 grab sees keys only while an X11 window has the
    // focus: that is no global hot key.
    if (hasText("WAYLAND_DISPLAY") || !hasText("DISPLAY"))
        return nullptr;
    installHandlers();
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    auto state = std::make_unique<State>();
    state->display = display;
    state->pressed = std::move(pressed);
    state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wakeFd < 0) {
        XCloseDisplay(display);
        return nullptr;
    }
    XSetIOErrorExitHandler(display, &onIoExit, state.get());
    state->numLock = numLockMask(display);
    // Held keys repeat as presses alone, which `handle` drops.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    // The State stays at this address when its unique_ptr moves, and the destructor joins the
    // thread before freeing it.
    State *raw = state.get();
    state->thread = std::thread([raw] { raw->run(); });
    return std::unique_ptr<X11Grabs>(new X11Grabs(std::move(state)));
}

X11Grabs::X11Grabs(std::unique_ptr<State> state) : _state(std::move(state)) {}

X11Grabs::~X11Grabs()
{
    {
        std::lock_guard lock(_state->mutex);
        _state->stopping = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(_state->wakeFd, &one, sizeof one);
    // The thread polls wakeFd until it ends, so the descriptor may be closed only after the join.
    _state->thread.join();
    ::close(_state->wakeFd);
}

std::vector<std::optional<std::string>> X11Grabs::replace(const std::vector<KeyGrab> &grabs)
{
    std::future<std::vector<std::optional<std::string>>> done;
    {
        std::lock_guard lock(_state->mutex);
        _state->requests.push_back(Request{grabs, {}});
        // Taken under the lock: once it is released, the display thread may swap the queue away
        // and back() would no longer be this request.
        done = _state->requests.back().done.get_future();
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(_state->wakeFd, &one, sizeof one);
    return done.get();
}

bool X11Grabs::alive() const
{
    return !_state->dead;
}

void X11Grabs::State::run()
{
    displayState = this;
    for (;;) {
        // Drained before each poll, because an XSync in apply may already have read events into
        // Xlib's queue, for which the socket no longer signals.
        while (!dead && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        // A lost connection is not watched any more; requests still are.
        if (::poll(fds, dead ? 1 : 2, -1) < 0 && errno != EINTR)
            dead = true;
        if (!(fds[0].revents & POLLIN))
            continue;
        // One read resets the counter, however many writes came. It happens before the swap, so a
        // request queued after the swap leaves the descriptor readable for the next round.
        uint64_t count;
        [[maybe_unused]] const ssize_t got = ::read(wakeFd, &count, sizeof count);
        std::deque<Request> taken;
        bool stop;
        {
            std::lock_guard lock(mutex);
            taken.swap(requests);
            stop = stopping;
        }
        // Answered outside the lock and before the stop check, so requests taken together with the
        // stop still get their results.
        for (Request &request : taken)
            request.done.set_value(apply(request.grabs));
        if (stop)
            break;
    }
    if (!dead) {
        apply({});
        XCloseDisplay(display);
    }
    // A display whose connection broke is left as it is: closing it would
    // only report the broken connection again.
    displayState = nullptr;
}

void X11Grabs::State::handle(const XEvent &event)
{
    if (event.type == KeyRelease) {
        down.erase(event.xkey.keycode);
        return;
    }
    if (event.type != KeyPress || !down.insert(event.xkey.keycode).second)
        return;
    // The low eight bits are the modifiers; the mouse button bits above them are dropped. With Num
    // Lock at 16, Control plus both locks is 22, becomes 6 here and 4 without Caps Lock, which
    // matches a ControlMask grab.
    const unsigned held = event.xkey.state & 0xFF & ~numLock;
    for (const KeyGrab &grab : grabs) {
        const unsigned relevant = (grab.modifiers & LockMask) ? held : held & ~unsigned(LockMask);
        if (grab.xKey == event.xkey.keycode && relevant == grab.modifiers) {
            pressed(grab.id);
            return;
        }
    }
}

// X matches a grab's modifiers exactly, so each state of the two locks needs a grab of its own.
// The set merges duplicates: with numLock 0, ControlMask yields just 4 and 6.
std::set<unsigned> X11Grabs::State::variants(unsigned modifiers) const
{
    return {modifiers, modifiers | LockMask, modifiers | numLock, modifiers | LockMask | numLock};
}

void X11Grabs::State::ungrab(const KeyGrab &grab)
{
    for (const unsigned modifiers : variants(grab.modifiers))
        XUngrabKey(display, int(grab.xKey), modifiers, DefaultRootWindow(display));
}

std::vector<std::optional<std::string>> X11Grabs::State::apply(const std::vector<KeyGrab> &wanted)
{
    std::vector<std::optional<std::string>> results;
    if (dead) {
        results.assign(wanted.size(), lostText);
        return results;
    }
    for (const KeyGrab &grab : grabs)
        ungrab(grab);
    grabs.clear();
    // A key whose release is not reported after the ungrab would otherwise count as held, and its
    // next press would be dropped.
    down.clear();
    int minKey = 0;
    int maxKey = 0;
    XDisplayKeycodes(display, &minKey, &maxKey);
    const Window root = DefaultRootWindow(display);
    for (const KeyGrab &grab : wanted) {
        if (int(grab.xKey) < minKey || int(grab.xKey) > maxKey) {
            results.emplace_back("the key has no key code on this display");
            continue;
        }
        lastError = 0;
        for (const unsigned modifiers : variants(grab.modifiers))
            XGrabKey(display, int(grab.xKey), modifiers, root, False, GrabModeAsync, GrabModeAsync);
        // Waits until the server has handled all variants, so lastError belongs to this grab
        // alone.
        XSync(display, False);
        if (dead) {
            results.emplace_back(lostText);
            continue;
        }
        if (lastError != 0) {
            // Kept aside because the clean-up can cause errors of its own. The ungrab removes the
            // variants that did succeed, so a grab is held whole or not at all.
            const int error = lastError;
            ungrab(grab);
            XSync(display, False);
            results.emplace_back(error == BadAccess
                                     ? std::string("the keys are grabbed by another program")
                                     : "the X server refused the grab (error " + std::to_string(error) + ")");
            continue;
        }
        grabs.push_back(grab);
        results.emplace_back(std::nullopt);
    }
    // Sends the ungrabs out even when no new grab was wanted.
    if (!dead)
        XSync(display, False);
    return results;
}

} // namespace tenlowlib
