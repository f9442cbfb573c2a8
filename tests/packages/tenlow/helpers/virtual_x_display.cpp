/*
 * Gives the hot-key tests an X server of their own and a second client on it. start() spawns the
 * server, learns its display number through a pipe and returns the name; stop() ends and reaps the
 * process. OtherXClient connects to the display named in the process's environment, so DISPLAY
 * must be set before it is constructed, and connected() must hold before a grab. A grab reports
 * refusal through an error handler and a variable shared by the whole process.
 */
#include "tests/packages/tenlow/helpers/virtual_x_display.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tenlowtest {

// The program must be a path, since posix_spawn does not search PATH. Call it only while no server
// of this object runs, because _pid is overwritten.
std::optional<std::string> VirtualXDisplay::start(const std::string &program, std::string &why)
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the server; the copy made at descriptor 3 lacks
    // that flag and is the one it inherits for -displayfd.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = "no pipe: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string arguments[] = {program, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "320x240x24"};
    // One slot more than the arguments, zeroed, gives the null pointer that ends argv.
    char *argv[std::size(arguments) + 1] = {};
    for (size_t i = 0; i < std::size(arguments); ++i)
        argv[i] = arguments[i].data();
    const int spawned = ::posix_spawn(&_pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        // After a failed spawn the pid has no defined value; zero keeps stop() from signalling a
        // stranger.
        _pid = 0;
        why = "Xvfb did not start: " + std::string(std::strerror(spawned));
        return std::nullopt;
    }
    // Xvfb writes its display number once it takes connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((number.empty() || number.back() != '\n') && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{fds[0], POLLIN, 0};
        if (::poll(&fd, 1, 1000) <= 0)
            continue;
        char buffer[16];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        // End of file means the server has gone: the parent closed its own write end above, so no
        // other writer holds the pipe open.
        if (got <= 0)
            break;
        number.append(buffer, size_t(got));
    }
    ::close(fds[0]);
    if (number.empty() || number.back() != '\n') {
        stop();
        why = "Xvfb gave no display number";
        return std::nullopt;
    }
    // The newline marks the number as complete, as it may arrive in pieces: "9" and then "9\n"
    // give ":99".
    number.pop_back();
    return ":" + number;
}

void VirtualXDisplay::stop()
{
    if (_pid <= 0)
        return;
    ::kill(_pid, SIGTERM);
    // Waits up to 100 times 50 ms, about five seconds, before it turns to SIGKILL. Setting _pid to
    // zero makes a later call, such as the destructor's, return at once.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(_pid, nullptr, WNOHANG) == _pid) {
            _pid = 0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(_pid, SIGKILL);
    ::waitpid(_pid, nullptr, 0);
    _pid = 0;
}

namespace {

int lastGrabError = 0;

int recordGrabError(Display *, XErrorEvent *error)
{
    lastGrabError = error->error_code;
    return 0;
}

// The modifier bit that Num Lock sets, from the server's modifier map.
unsigned numLockMask(Display *display)
{
    const KeyCode numLock = XKeysymToKeycode(display, XStringToKeysym("Num_Lock"));
    XModifierKeymap *map = XGetModifierMapping(display);
    unsigned mask = 0;
    for (int modifier = 0; map && numLock && modifier < 8; ++modifier) {
        // The map has eight rows of max_keypermod key codes, one row per modifier. Num Lock found
        // in row 4 gives 1 << 4, which is Mod2Mask. Without such a key the mask stays 0.
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = 1u << modifier;
        }
    }
    if (map)
        XFreeModifiermap(map);
    return mask;
}

} // namespace

struct OtherXClient::State
{
    Display *display = nullptr;
};

OtherXClient::OtherXClient() : _state(std::make_unique<State>())
{
    _state->display = XOpenDisplay(nullptr);
}

OtherXClient::~OtherXClient()
{
    if (_state->display)
        XCloseDisplay(_state->display);
}

bool OtherXClient::connected() const
{
    return _state->display != nullptr;
}

bool OtherXClient::grabControlAlt(const char *keySymbol, unsigned locks)
{
    Display *display = _state->display;
    const int keycode = XKeysymToKeycode(display, XStringToKeysym(keySymbol));
    unsigned modifiers = ControlMask | Mod1Mask;
    if (locks & capsLock)
        modifiers |= LockMask;
    if (locks & numLock)
        modifiers |= numLockMask(display);
    lastGrabError = 0;
    // The handler is the process's; it is ours only for this request.
    XSync(display, False);
    // The sync before this lets errors of earlier requests reach the previous handler. XGrabKey
    // has no reply, so the sync after it is what brings a refusal in before the handler is put
    // back.
    const XErrorHandler previous = XSetErrorHandler(&recordGrabError);
    XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    return lastGrabError == 0;
}

} // namespace tenlowtest
