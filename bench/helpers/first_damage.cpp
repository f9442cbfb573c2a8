/*
 * Records when new top-level windows on an X display are first drawn, over an xcb connection of
 * its own. open() sets up the connection and starts a thread, which puts a damage object on each
 * window created under the root and notes the first drawing with its time, size and process.
 * begin() sets the zero of the clock and forgets earlier drawings; wait() blocks until a fitting
 * one is noted. Both use the watch that a successful open() stores, so open() must come first.
 */
#include "bench/helpers/first_damage.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <X11/Xproto.h>
#include <X11/extensions/damageproto.h>

#include <poll.h>
#include <sys/uio.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace firstdamage {

// The extension's requests go out through xcb's generic path: the library
// fills in the major opcode it looked up for this name.
xcb_extension_t damageExtension = {DAMAGE_NAME, 0};

// Returns the sequence number that xcb_wait_for_reply() takes. With `reply` set, an error goes to
// that waiter; without it, an error arrives as an event of type 0, which run() frees and ignores.
unsigned int sendDamageRequest(xcb_connection_t *connection, void *request, size_t size, uint8_t minor, bool reply)
{
    // xcb needs two spare slots before the request's own.
    struct iovec parts[4] = {};
    parts[2].iov_base = request;
    parts[2].iov_len = size;
    xcb_protocol_request_t header = {};
    // Counts only the request's own slot, not the two spare ones before it.
    header.count = 1;
    header.ext = &damageExtension;
    header.opcode = minor;
    header.isvoid = reply ? 0 : 1;
    return xcb_send_request(connection, reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &header);
}

// One drawing into a window: when, how large the window, whose.
struct Drawn
{
    double ms = 0;
    int width = 0;
    int height = 0;
    long pid = 0;
};

} // namespace firstdamage

using namespace firstdamage;

struct FirstDamage::Watch
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = 0;
    // The server assigns the extension's event numbers, so they are known only at run time.
    uint8_t firstEvent = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};

    // Guards `origin` and `drawn`, which the thread and the callers share. The connection, root,
    // atom and event number are set before the thread starts and only read afterwards.
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    std::vector<Drawn> drawn;

    ~Watch()
    {
        // The thread must have ended before the connection is closed, because run() uses it. After
        // a failed open() there is no thread to join, but the connection still has to be released.
        stopping = true;
        if (thread.joinable())
            thread.join();
        if (connection)
            xcb_disconnect(connection);
    }

    // The process that made the window, from its _NET_WM_PID; 0 when none.
    long pidOf(xcb_window_t window)
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
        long pid = 0;
        // A missing property or one of another format leaves the pid at 0.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            pid = long(*static_cast<const uint32_t *>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }

    void watchWindow(xcb_window_t window)
    {
        xDamageCreateReq request = {};
        request.damage = xcb_generate_id(connection);
        request.drawable = window;
        // One event, at the first drawing: the damage is never repaired.
        request.level = XDamageReportNonEmpty;
        request.length = sz_xDamageCreateReq / 4;
        sendDamageRequest(connection, &request, sizeof request, X_DamageCreate, false);
        // xcb buffers requests, so without the flush the damage object could be created too late
        // for the first drawing.
        xcb_flush(connection);
    }

    void noteDamage(const xDamageNotifyEvent &event)
    {
        // The time is taken before pidOf(), whose round trip to the server would otherwise count
        // as drawing time. That round trip also stays outside the lock.
        const auto now = std::chrono::steady_clock::now();
        const long pid = pidOf(event.drawable);
        const std::lock_guard lock(mutex);
        Drawn entry;
        entry.ms = std::chrono::duration<double, std::milli>(now - origin).count();
        // The geometry is that of the whole window, not of the damaged part.
        entry.width = event.geometry.width;
        entry.height = event.geometry.height;
        entry.pid = pid;
        drawn.push_back(entry);
        changed.notify_all();
    }

    void run()
    {
        const int fd = xcb_get_file_descriptor(connection);
        while (!stopping) {
            pollfd ready = {fd, POLLIN, 0};
            // The stop flag is seen within a tenth of a second.
            (void)::poll(&ready, 1, 100);
            // Empties the queue each time: while pidOf() waits for its reply, xcb may read further
            // events from the socket, and poll() would not report those.
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                // The top bit only marks events sent by another client.
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto *created = reinterpret_cast<const xcb_create_notify_event_t *>(event);
                    if (created->parent == root)
                        watchWindow(created->window);
                } else if (type == uint8_t(firstEvent + XDamageNotify)) {
                    xDamageNotifyEvent damage;
                    std::memcpy(&damage, event, sizeof damage);
                    noteDamage(damage);
                }
                std::free(event);
            }
            // After a lost connection nothing more is noted, and a wait() with no match runs to
            // its timeout.
            if (xcb_connection_has_error(connection))
                return;
        }
    }
};

FirstDamage::FirstDamage() = default;

// Defined here, where Watch is complete; destroying it joins the thread, which can take about a
// tenth of a second.
FirstDamage::~FirstDamage() = default;

bool FirstDamage::open(const std::string &display, std::string &why)
{
    // Stays local until all steps succeed, so each early return closes the connection and leaves
    // `_watch` as it was.
    auto watch = std::make_unique<Watch>();
    int screenNumber = 0;
    watch->connection = xcb_connect(display.c_str(), &screenNumber);
    if (xcb_connection_has_error(watch->connection)) {
        why = "cannot connect to " + display;
        return false;
    }
    // xcb owns this reply, so unlike the others it is not freed.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(watch->connection, &damageExtension);
    if (!extension || !extension->present) {
        why = display + " has no DAMAGE extension";
        return false;
    }
    watch->firstEvent = extension->first_event;

    // The server answers damage requests only after the version is agreed.
    xDamageQueryVersionReq version = {};
    version.majorVersion = DAMAGE_MAJOR;
    version.minorVersion = DAMAGE_MINOR;
    version.length = sz_xDamageQueryVersionReq / 4;
    const unsigned int sequence =
        sendDamageRequest(watch->connection, &version, sizeof version, X_DamageQueryVersion, true);
    xcb_generic_error_t *error = nullptr;
    void *answer = xcb_wait_for_reply(watch->connection, sequence, &error);
    const bool agreed = answer && !error;
    std::free(answer);
    std::free(error);
    if (!agreed) {
        why = display + " refused the DAMAGE version";
        return false;
    }

    // The 0 asks the server to create the atom if it does not exist yet; 11 is the length of the
    // name.
    const xcb_intern_atom_cookie_t atom = xcb_intern_atom(watch->connection, 0, 11, "_NET_WM_PID");
    xcb_intern_atom_reply_t *atomReply = xcb_intern_atom_reply(watch->connection, atom, nullptr);
    if (!atomReply) {
        why = "no _NET_WM_PID atom on " + display;
        return false;
    }
    watch->pidAtom = atomReply->atom;
    std::free(atomReply);

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(watch->connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    watch->root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Only windows created from now on are reported, so the watched process has to start after
    // open().
    xcb_change_window_attributes(watch->connection, watch->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(watch->connection);

    // Moving the unique_ptr below does not move the Watch, so the thread's pointer stays valid.
    Watch *running = watch.get();
    watch->thread = std::thread([running] { running->run(); });
    _watch = std::move(watch);
    return true;
}

// Call it before the watched process draws: a window reports only once, so a drawing cleared here
// does not come back.
void FirstDamage::begin(std::chrono::steady_clock::time_point origin)
{
    const std::lock_guard lock(_watch->mutex);
    _watch->origin = origin;
    _watch->drawn.clear();
}

// Returns the milliseconds from `origin` to the first noted match, or -1 on timeout. Both sides
// must reach `minSide`: with 100, a 1x1 window of the same process is passed over.
double FirstDamage::wait(long pid, int minSide, int timeoutMs)
{
    std::unique_lock lock(_watch->mutex);
    double first = -1;
    const auto found = [&] {
        for (const Drawn &entry : _watch->drawn) {
            if (entry.pid == pid && entry.width >= minSide && entry.height >= minSide) {
                first = entry.ms;
                return true;
            }
        }
        return false;
    };
    // The condition is checked before sleeping too, so a drawing noted before the call counts.
    _watch->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), found);
    return first;
}
