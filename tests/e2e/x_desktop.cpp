#include "tests/e2e/x_desktop.h"

#include "tests/e2e/e2e_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <cstdlib>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <functional>
#include <mutex>
#include <vector>

namespace userroadtest {

namespace {

constexpr int startDeadlineMs = 60000;


// Windows come and go while the test looks at them; a request about one
// that is gone answers BadWindow, which Xlib's default handler turns into
// an exit of the whole test program.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The buffers of the screen's pictures. A step that waits reads the screen
// every few milliseconds; a fresh 4 MB block per reading cost more than the
// reading itself (the sanitizer's allocator maps each large block anew and
// every page of it faults in). A picture owns its buffer while any copy of
// it lives, so a frame a step keeps never changes; the last copy hands the
// buffer back for a later reading, or frees it once the pool is gone or
// holds enough idle ones.
class FramePool
{
public:
    ~FramePool()
    {
        for (uchar *buffer : _idle)
            delete[] buffer;
    }

    // An RGB32 picture of `size` with a buffer of the pool; its pixels are
    // left as they were.
    static QImage frame(const std::shared_ptr<FramePool> &pool, QSize size)
    {
        const qsizetype bytes = qsizetype(size.width()) * size.height() * 4;
        auto *lease = new Lease{pool, pool->take(bytes), bytes};
        return QImage(lease->buffer, size.width(), size.height(), qsizetype(size.width()) * 4, QImage::Format_RGB32,
                      &FramePool::giveBack, lease);
    }

private:
    // Two pictures compared while a wait polls, a few a step keeps.
    static constexpr std::size_t keptIdle = 6;

    struct Lease
    {
        std::weak_ptr<FramePool> pool;
        uchar *buffer = nullptr;
        qsizetype bytes = 0;
    };

    uchar *take(qsizetype bytes)
    {
        const std::lock_guard lock(_mutex);
        if (bytes != _bytes) {
            for (uchar *buffer : _idle)
                delete[] buffer;
            _idle.clear();
            _bytes = bytes;
        }
        if (_idle.empty())
            return new uchar[std::size_t(bytes)];
        uchar *buffer = _idle.back();
        _idle.pop_back();
        return buffer;
    }

    // Runs when the last copy of a picture goes, on the thread that drops it.
    static void giveBack(void *info)
    {
        auto *lease = static_cast<Lease *>(info);
        if (const std::shared_ptr<FramePool> pool = lease->pool.lock()) {
            const std::lock_guard lock(pool->_mutex);
            if (lease->bytes == pool->_bytes && pool->_idle.size() < keptIdle) {
                pool->_idle.push_back(lease->buffer);
                lease->buffer = nullptr;
            }
        }
        delete[] lease->buffer;
        delete lease;
    }

    std::mutex _mutex;
    qsizetype _bytes = 0;
    std::vector<uchar *> _idle;
};

// The usual 24-bit screen (8 bits per colour in 32 per pixel, red highest,
// least significant byte first): its lines are the picture's lines but for
// the unused top byte, which RGB32 keeps at 0xff.
bool isDirectLayout(const XImage *image)
{
    return image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00
           && image->blue_mask == 0xff && image->byte_order == LSBFirst;
}

// Four pixels, at the alignment of one.
typedef quint32 FourPixels __attribute__((vector_size(16), aligned(4)));

// Copies `count` pixels of a direct-layout line with the top byte set. It
// runs over every pixel of every reading, a million a time in a build
// without optimisation: four pixels a step, without the sanitizers'
// per-access checks (the caller keeps it within both lines).
__attribute__((no_sanitize("address", "undefined"))) void copyOpaque(const quint32 *from, quint32 *to, int count)
{
    const FourPixels opaque = {0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u};
    int x = 0;
    for (; x + 4 <= count; x += 4)
        *reinterpret_cast<FourPixels *>(to + x) = *reinterpret_cast<const FourPixels *>(from + x) | opaque;
    for (; x < count; ++x)
        to[x] = from[x] | 0xff000000u;
}

// `image` (of the screen's size) into a picture of the pool.
QImage pictureOf(const XImage *image, const std::shared_ptr<FramePool> &pool)
{
    QImage shot = FramePool::frame(pool, QSize(image->width, image->height));
    if (isDirectLayout(image)) {
        for (int y = 0; y < image->height; ++y)
            copyOpaque(reinterpret_cast<const quint32 *>(image->data + qsizetype(y) * image->bytes_per_line),
                       reinterpret_cast<quint32 *>(shot.scanLine(y)), image->width);
        return shot;
    }
    struct Channel
    {
        unsigned long mask = 0;
        int shift = 0;
        unsigned long top = 1;
    };
    const auto channelOf = [](unsigned long mask) {
        Channel channel{mask, 0, 1};
        if (mask == 0)
            return channel;
        while (!((mask >> channel.shift) & 1))
            ++channel.shift;
        channel.top = mask >> channel.shift;
        return channel;
    };
    const Channel red = channelOf(image->red_mask);
    const Channel green = channelOf(image->green_mask);
    const Channel blue = channelOf(image->blue_mask);
    const auto value = [](unsigned long pixel, const Channel &channel) {
        return channel.mask == 0 ? 0 : int(((pixel & channel.mask) >> channel.shift) * 255 / channel.top);
    };
    auto *source = const_cast<XImage *>(image);
    for (int y = 0; y < image->height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shot.scanLine(y));
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(source, x, y);
            line[x] = qRgb(value(pixel, red), value(pixel, green), value(pixel, blue));
        }
    }
    return shot;
}

// The root window read through shared memory (MIT-SHM): the server copies
// the screen into one segment kept for the connection's life instead of
// writing 4 MB through the socket per reading.
struct SharedScreen
{
    Display *display = nullptr;
    XImage *image = nullptr;
    XShmSegmentInfo segment{};

    SharedScreen(const SharedScreen &) = delete;
    SharedScreen &operator=(const SharedScreen &) = delete;

    // Null when the server has no MIT-SHM or cannot attach the segment.
    static std::unique_ptr<SharedScreen> open(Display *display, int width, int height)
    {
        if (!XShmQueryExtension(display))
            return nullptr;
        std::unique_ptr<SharedScreen> shared(new SharedScreen(display));
        const int screen = DefaultScreen(display);
        shared->image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                        ZPixmap, nullptr, &shared->segment, unsigned(width), unsigned(height));
        if (!shared->image)
            return nullptr;
        shared->segment.shmid =
            shmget(IPC_PRIVATE, std::size_t(shared->image->bytes_per_line) * std::size_t(height), IPC_CREAT | 0600);
        if (shared->segment.shmid < 0)
            return nullptr;
        void *address = shmat(shared->segment.shmid, nullptr, 0);
        // Marked for removal at once: it goes when both sides detach, even
        // if the test dies.
        if (address == reinterpret_cast<void *>(-1)) {
            shmctl(shared->segment.shmid, IPC_RMID, nullptr);
            return nullptr;
        }
        shared->segment.shmaddr = shared->image->data = static_cast<char *>(address);
        shared->segment.readOnly = False;
        const bool attached = XShmAttach(display, &shared->segment);
        XSync(display, False);
        shmctl(shared->segment.shmid, IPC_RMID, nullptr);
        if (!attached)
            return nullptr;
        return shared;
    }

    ~SharedScreen()
    {
        if (segment.shmaddr) {
            XShmDetach(display, &segment);
            XSync(display, False);
        }
        if (image) {
            // The segment is not the image's to free.
            image->data = nullptr;
            XDestroyImage(image);
        }
        if (segment.shmaddr)
            shmdt(segment.shmaddr);
    }

    // False when the server did not fill the segment (an attach it refused
    // shows only here, its error is ignored).
    [[nodiscard]] bool read(Window root) const { return XShmGetImage(display, root, image, 0, 0, AllPlanes); }

private:
    explicit SharedScreen(Display *display)
        : display(display)
    {
    }
};

} // namespace

struct XDesktop::Connection
{
    Display *display = nullptr;
    // Made at the first reading of the screen; left null when the server
    // cannot share memory, and the screen is read through the socket.
    std::unique_ptr<SharedScreen> shared;
    bool sharingTried = false;
    std::shared_ptr<FramePool> frames = std::make_shared<FramePool>();

    ~Connection() { close(); }

    void close()
    {
        shared.reset();
        sharingTried = false;
        if (display)
            XCloseDisplay(display);
        display = nullptr;
    }

    [[nodiscard]] Window root() const { return DefaultRootWindow(display); }
    [[nodiscard]] Atom atom(const char *name) const { return XInternAtom(display, name, False); }

    [[nodiscard]] bool selectionOwned(const char *name) const
    {
        return XGetSelectionOwner(display, atom(name)) != None;
    }

    // The property's items as 32-bit values (longs in Xlib's interface).
    [[nodiscard]] QList<long> cardinals(Window window, const char *name, Atom type) const
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        QList<long> values;
        if (XGetWindowProperty(display, window, atom(name), 0, 64, False, type, &actualType, &format, &count,
                               &remaining, &data)
                == Success
            && data && format == 32) {
            const auto *items = reinterpret_cast<const long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                values.append(items[i]);
        }
        if (data)
            XFree(data);
        return values;
    }

    [[nodiscard]] bool hasProperty(Window window, const char *name) const
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        const bool found = XGetWindowProperty(display, window, atom(name), 0, 0, False, AnyPropertyType, &actualType,
                                              &format, &count, &remaining, &data)
                               == Success
                           && actualType != None;
        if (data)
            XFree(data);
        return found;
    }

    [[nodiscard]] QString title(Window window) const
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        QString text;
        if (XGetWindowProperty(display, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"),
                               &actualType, &format, &count, &remaining, &data)
                == Success
            && data && format == 8)
            text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
        if (data)
            XFree(data);
        if (!text.isEmpty())
            return text;
        char *name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            text = QString::fromLocal8Bit(name);
            XFree(name);
        }
        return text;
    }

    [[nodiscard]] std::optional<XWindow> describe(Window window) const
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes))
            return std::nullopt;
        int x = 0;
        int y = 0;
        Window child = None;
        if (!XTranslateCoordinates(display, window, root(), 0, 0, &x, &y, &child))
            return std::nullopt;
        XWindow described;
        described.id = window;
        described.title = title(window);
        described.rect = QRect(x, y, attributes.width, attributes.height);
        described.viewable = attributes.map_state == IsViewable;
        described.overrideRedirect = attributes.override_redirect;
        described.depth = attributes.depth;
        return described;
    }

    void collect(Window window, qint64 pid, QList<XWindow> &found) const
    {
        const QList<long> owner = cardinals(window, "_NET_WM_PID", XA_CARDINAL);
        if (!owner.isEmpty() && owner.first() == pid) {
            if (const std::optional<XWindow> described = describe(window))
                found.append(*described);
        }
        Window rootReturn = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i)
            collect(children[i], pid, found);
        if (children)
            XFree(children);
    }
};

XDesktop::XDesktop()
    : _x(std::make_unique<Connection>())
{
}

XDesktop::~XDesktop()
{
    stop();
}

QStringList XDesktop::missingPrograms()
{
    QStringList missing;
    for (const char *program : {"Xvfb", "openbox", "trayer", "xdotool", "xprop"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            missing.append(QLatin1String(program));
    }
    return missing;
}

bool XDesktop::start(const QProcessEnvironment &environment, QString &why)
{
    XSetErrorHandler(&ignoreErrors);
    // The server picks a free display itself and writes its number once it
    // takes connections; no other test's display is ever met.
    _server.setProcessChannelMode(QProcess::SeparateChannels);
    _server.setStandardErrorFile(QProcess::nullDevice());
    _server.setProcessEnvironment(environment);
    _server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1280x800x24")});
    QByteArray number;
    if (!e2e::waitUntil(
            [&] {
                number += _server.readAllStandardOutput();
                return number.endsWith('\n') || _server.state() == QProcess::NotRunning;
            },
            startDeadlineMs)
        || !number.endsWith('\n')) {
        why = QStringLiteral("Xvfb gave no display number");
        return false;
    }
    _display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    _x->display = XOpenDisplay(_display.toLatin1().constData());
    if (!_x->display) {
        why = QStringLiteral("cannot connect to Xvfb on ") + _display;
        return false;
    }
    _environment = environment;
    _environment.insert(QStringLiteral("DISPLAY"), _display);

    // The tray first, on the bare server: a GTK window that asks for its
    // size while openbox is still starting can wait for an answer forever.
    // Icons can be docked once the tray owns the system-tray selection and
    // shows its panel.
    _tray.setProcessEnvironment(_environment);
    _tray.setProcessChannelMode(QProcess::MergedChannels);
    _tray.setStandardOutputFile(QProcess::nullDevice());
    _tray.start(QStringLiteral("trayer"),
                {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                 QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                 QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                 QStringLiteral("--transparent"), QStringLiteral("false")});
    if (!e2e::waitUntil(
            [this] {
                return (_x->selectionOwned("_NET_SYSTEM_TRAY_S0") && trayWindow())
                       || _tray.state() == QProcess::NotRunning;
            },
            startDeadlineMs)
        || _tray.state() == QProcess::NotRunning) {
        why = QStringLiteral("trayer did not start");
        return false;
    }

    // The window manager takes over the windows already shown; it has
    // started once it names its check window and lists its clients.
    _windowManager.setProcessEnvironment(_environment);
    _windowManager.setProcessChannelMode(QProcess::MergedChannels);
    _windowManager.setStandardOutputFile(QProcess::nullDevice());
    _windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!e2e::waitUntil(
            [this] {
                return (!_x->cardinals(_x->root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty()
                        && _x->hasProperty(_x->root(), "_NET_CLIENT_LIST"))
                       || _windowManager.state() == QProcess::NotRunning;
            },
            startDeadlineMs)
        || _windowManager.state() == QProcess::NotRunning) {
        why = QStringLiteral("openbox did not start");
        return false;
    }
    // On a new server openbox can let the first presses of a key binding
    // through to the focused window instead of acting on them; they are
    // spent here, while no window of the program is on screen.
    for (int press = 0; press < 2; ++press) {
        if (!keys(QStringLiteral("alt+F4"))) {
            why = QStringLiteral("xdotool could not press keys");
            return false;
        }
    }
    return true;
}

void XDesktop::stop()
{
    stopProcess(_tray);
    stopProcess(_windowManager);
    _x->close();
    stopProcess(_server);
}

QProcessEnvironment XDesktop::environment() const
{
    return _environment;
}

QList<XWindow> XDesktop::windowsOf(qint64 pid) const
{
    QList<XWindow> found;
    if (_x->display)
        _x->collect(_x->root(), pid, found);
    return found;
}

std::optional<XWindow> XDesktop::window(unsigned long id) const
{
    return _x->display ? _x->describe(Window(id)) : std::nullopt;
}

std::optional<FrameExtents> XDesktop::frameExtents(unsigned long id) const
{
    QProcess xprop;
    xprop.setProcessEnvironment(_environment);
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QStringLiteral("0x%1").arg(id, 0, 16), QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!xprop.waitForFinished(startDeadlineMs) || xprop.exitCode() != 0)
        return std::nullopt;
    // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 4", or "…:  not found."
    const QByteArray said = xprop.readAllStandardOutput();
    const qsizetype equals = said.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    const QList<QByteArray> values = said.mid(equals + 1).trimmed().split(',');
    if (values.size() != 4)
        return std::nullopt;
    return FrameExtents{values[0].trimmed().toLong(), values[1].trimmed().toLong(), values[2].trimmed().toLong(),
                        values[3].trimmed().toLong()};
}

std::optional<XWindow> XDesktop::trayWindow() const
{
    std::optional<XWindow> largest;
    for (const XWindow &candidate : windowsOf(_tray.processId())) {
        if (candidate.viewable && (!largest || candidate.rect.width() * candidate.rect.height()
                                                   > largest->rect.width() * largest->rect.height()))
            largest = candidate;
    }
    return largest;
}

bool XDesktop::isInside(unsigned long id, unsigned long ancestor) const
{
    if (!_x->display)
        return false;
    Window window = Window(id);
    while (window != None && window != _x->root()) {
        Window rootReturn = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(_x->display, window, &rootReturn, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == Window(ancestor))
            return true;
        window = parent;
    }
    return false;
}

bool XDesktop::compositorRunning() const
{
    return _x->display && _x->selectionOwned("_NET_WM_CM_S0");
}

QStringList XDesktop::states(unsigned long id) const
{
    QStringList names;
    if (!_x->display)
        return names;
    for (const long atom : _x->cardinals(Window(id), "_NET_WM_STATE", XA_ATOM)) {
        if (char *name = XGetAtomName(_x->display, Atom(atom))) {
            names.append(QString::fromLatin1(name));
            XFree(name);
        }
    }
    return names;
}

unsigned long XDesktop::activeWindow() const
{
    if (!_x->display)
        return 0;
    const QList<long> active = _x->cardinals(_x->root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.isEmpty() ? 0 : (unsigned long)(active.first());
}

QImage XDesktop::screen() const
{
    if (!_x->display)
        return QImage();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(_x->display, _x->root(), &attributes))
        return QImage();
    if (_x->shared
        && (_x->shared->image->width != attributes.width || _x->shared->image->height != attributes.height)) {
        _x->shared.reset();
        _x->sharingTried = false;
    }
    if (!_x->sharingTried) {
        _x->sharingTried = true;
        _x->shared = SharedScreen::open(_x->display, attributes.width, attributes.height);
    }
    if (_x->shared) {
        if (_x->shared->read(_x->root()))
            return pictureOf(_x->shared->image, _x->frames);
        _x->shared.reset();
    }
    XImage *image =
        XGetImage(_x->display, _x->root(), 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return QImage();
    QImage shot = pictureOf(image, _x->frames);
    XDestroyImage(image);
    return shot;
}

bool XDesktop::click(QPoint at) const
{
    return runXdotool(moveTo(at) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
}

bool XDesktop::rightClick(QPoint at) const
{
    return runXdotool(moveTo(at) + QStringList{QStringLiteral("click"), QStringLiteral("3")});
}

bool XDesktop::keys(const QString &combination) const
{
    return runXdotool({QStringLiteral("key"), combination});
}

std::optional<XWindow> XDesktop::mainWindowOf(qint64 pid) const
{
    const std::optional<XWindow> tray = trayWindow();
    std::optional<XWindow> largest;
    for (const XWindow &window : windowsOf(pid)) {
        if (!window.viewable || window.overrideRedirect || (tray && isInside(window.id, tray->id)))
            continue;
        if (!largest || window.rect.width() * window.rect.height() > largest->rect.width() * largest->rect.height())
            largest = window;
    }
    return largest;
}

StepShots::StepShots(const XDesktop *desktop, QString folder)
    : _desktop(desktop)
    , _folder(std::move(folder))
{
    QDir(_folder).removeRecursively();
    QDir().mkpath(_folder);
}

QImage StepShots::save(const char *step)
{
    const QImage screen = _desktop->screen();
    screen.save(QStringLiteral("%1/%2-%3.png")
                    .arg(_folder, QStringLiteral("%1").arg(++_count, 2, 10, QLatin1Char('0')), QLatin1String(step)));
    return screen;
}

QStringList XDesktop::moveTo(QPoint at) const
{
    // --sync waits for the motion to arrive, so that the program sees the
    // pointer there before the button; a pointer already there makes no
    // motion and would wait for ever.
    Window root = 0;
    Window child = 0;
    int x = -1;
    int y = -1;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(_x->display, _x->root(), &root, &child, &x, &y, &windowX, &windowY, &mask);
    QStringList move{QStringLiteral("mousemove")};
    if (QPoint(x, y) != at)
        move.append(QStringLiteral("--sync"));
    return move + QStringList{QString::number(at.x()), QString::number(at.y())};
}

bool XDesktop::type(const QString &text) const
{
    return runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool XDesktop::wheel(QPoint at, int notches) const
{
    if (notches == 0)
        return true;
    return runXdotool(moveTo(at) + QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                                               QString::number(std::abs(notches)), QStringLiteral("--delay"),
                                               QStringLiteral("30"),
                                               notches > 0 ? QStringLiteral("5") : QStringLiteral("4")});
}

bool XDesktop::resize(unsigned long id, QSize size) const
{
    return runXdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), QString::number(id),
                       QString::number(size.width()), QString::number(size.height())});
}

bool XDesktop::move(unsigned long id, QPoint at) const
{
    return runXdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), QString::number(id),
                       QString::number(at.x()), QString::number(at.y())});
}

bool XDesktop::hover(QPoint at) const
{
    return runXdotool(moveTo(at));
}

bool XDesktop::drag(QPoint from, QPoint to) const
{
    if (!runXdotool(moveTo(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    constexpr int steps = 4;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        if (!runXdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}))
            return false;
    }
    return runXdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool XDesktop::runXdotool(const QStringList &arguments) const
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(_environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(startDeadlineMs) && xdotool.exitStatus() == QProcess::NormalExit
           && xdotool.exitCode() == 0;
}

} // namespace userroadtest
