/*
 * Runs a Unix-socket server on one thread of its own and turns what happens there into events
 * posted to a port. bind() prepares the socket file and starts run(), which polls the wake-up
 * descriptor, the listening socket and the current client, and calls accept(), readClient() and
 * writeClient(). Calling threads touch only shared state: send() fills _outgoing under _mutex and
 * wakes the loop, which moves the frames to _writing. Events pass through emit() under _postMutex
 * and wait in _pending until subscribe() names a port. close() must join the thread before it
 * touches the descriptors, which the loop uses without a lock.
 */
#include "external/tenlow/ipc_server.h"

#include "external/tenlow/post.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace tenlowlib {

namespace {

// This relies on the GNU strerror_r, which returns the text and may leave the buffer unused, so
// the returned pointer is what counts.
std::string errorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

// umask is process-wide: binds of this library take turns with it.
std::mutex umaskMutex;

// Errors that concern one connection attempt or an interrupted call, after which the listening
// socket still works. With any other error accept() ends the server through fail().
bool isTransientAcceptError(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED || error == EPROTO;
}

} // namespace

Ref<IpcServer> IpcServer::bind(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // On Linux an address that begins with a zero byte names an abstract socket, which has no file
    // whose owner and mode could be checked.
    if (path.empty())
        throw ServerError("the socket path is empty");
    if (path.find('\0') != std::string::npos)
        throw ServerError("the socket path contains a NUL character");
    // One byte stays free for the terminating zero: sun_path holds 108 bytes on Linux, so 107 is
    // the longest path.
    if (path.size() >= sizeof address.sun_path)
        throw ServerError("the socket path is too long: " + path);
    std::memcpy(address.sun_path, path.data(), path.size());

    // lstat does not follow a link, so a link at the path is judged as a link and not by its
    // target.
    struct stat existing{};
    if (::lstat(path.c_str(), &existing) == 0) {
        // Only a socket of our own user is ours to replace (one left behind
        // by an earlier run); a file, a link or another user's socket stays.
        if (!S_ISSOCK(existing.st_mode) || existing.st_uid != ::geteuid())
            throw ServerError("cannot bind " + path
                              + ": the path exists and is not a socket of this user; it is left in place");
        // ENOENT is no failure here: the file went away between the two calls, which is the wanted
        // state.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw ServerError("cannot remove the old socket " + path + ": " + errorText(errno));
    } else if (errno != ENOENT) {
        throw ServerError("cannot inspect " + path + ": " + errorText(errno));
    }

    // Non-blocking, because one thread serves everything: an accept that waited for a client
    // already gone again would stall the loop.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw ServerError("cannot create a socket: " + errorText(errno));
    int bound;
    int bindError;
    {
        // The socket file is created owner-only (0600).
        std::lock_guard lock(umaskMutex);
        // Masking 0177 out of 0777 leaves 0600. The mask is set before bind, so there is no moment
        // at which the file has wider permissions.
        const mode_t previous = ::umask(0177);
        bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        // Kept at once, since the calls that follow may overwrite errno before the message is
        // built.
        bindError = errno;
        ::umask(previous);
    }
    if (bound != 0) {
        ::close(fd);
        throw ServerError("cannot bind " + path + ": " + errorText(bindError));
    }
    // The device and inode recorded here let close() recognise its own file later.
    struct stat created{};
    if (::listen(fd, 16) != 0 || ::lstat(path.c_str(), &created) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        throw ServerError("cannot listen on " + path + ": " + errorText(error));
    }
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        throw ServerError("cannot create the server's wake-up channel: " + errorText(error));
    }
    auto server = makeObject<IpcServer>(path, fd, wakeFd, created.st_dev, created.st_ino);
    // The thread gets a plain pointer and no reference. With a Ref of its own the count could not
    // reach zero while the loop runs, and the destructor, which stops the loop, would not be
    // reached.
    IpcServer *self = &*server;
    server->_thread = std::thread([self] { self->run(); });
    return server;
}

// Takes over both descriptors, which close() closes. The thread is started by bind() once the
// object is complete.
IpcServer::IpcServer(std::string path, int listenFd, int wakeFd, dev_t dev, ino_t ino)
    : Object(HandleType::ipcServer), _path(std::move(path)), _dev(dev), _ino(ino), _listenFd(listenFd),
      _wakeFd(wakeFd)
{
}

IpcServer::~IpcServer()
{
    close();
}

// Posting happens with _postMutex held, so an event that the server thread emits meanwhile waits
// and arrives after the pending ones. On a closed server the port gets just the end of the stream.
void IpcServer::subscribe(int64_t port)
{
    std::unique_lock lock(_postMutex);
    if (_postClosed) {
        lock.unlock();
        post(port, endEnvelope());
        return;
    }
    if (_port)
        post(*_port, endEnvelope());
    _port = port;
    for (const Bytes &envelope : _pending)
        post(port, envelope);
    _pending.clear();
}

// Returning means that the frame is queued, not that the client has it. An empty message is
// allowed and makes a frame of four zero bytes.
void IpcServer::send(const uint8_t *data, size_t size)
{
    if (size > maxFrame)
        throw ServerError("frame too large");
    Bytes frame(4 + size);
    // Big-endian length: a size of 300 (0x12C) gives the bytes 00 00 01 2C.
    frame[0] = uint8_t(size >> 24);
    frame[1] = uint8_t(size >> 16);
    frame[2] = uint8_t(size >> 8);
    frame[3] = uint8_t(size);
    if (size > 0)
        std::memcpy(frame.data() + 4, data, size);
    bool first = false;
    {
        // The client check and the queueing share one lock with dropClient(), which clears the
        // queue, so a frame accepted for one client is not left over for the next.
        std::lock_guard lock(_mutex);
        if (_closed)
            throw ServerError("the server is closed");
        if (_clientId == 0)
            throw ServerError("no client is connected");
        first = _outgoing.empty();
        _outgoing.push_back(std::move(frame));
    }
    // The server thread takes every waiting frame when it wakes, so only the
    // first of a burst needs to wake it.
    if (first)
        wake();
}

// The order matters: refuse new frames, silence events, wake and join the thread, then release
// descriptors and file. It must not run on the server thread, which cannot join itself.
void IpcServer::close()
{
    {
        std::lock_guard lock(_mutex);
        if (_closed)
            return;
        _closed = true;
        _outgoing.clear();
        _clientId = 0;
    }
    std::optional<int64_t> port;
    {
        std::lock_guard lock(_postMutex);
        _postClosed = true;
        // Taking the port out under the lock leaves this call as the one that ends the stream.
        // With _postClosed set, emit() drops whatever the thread still reports before it stops.
        port = std::exchange(_port, std::nullopt);
        _pending.clear();
    }
    wake();
    if (_thread.joinable())
        _thread.join();
    // The thread has ended, so its descriptors can be used here without a lock.
    for (int *fd : {&_clientFd, &_listenFd, &_wakeFd}) {
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
    }
    // Only the file this server created goes; one put there since stays.
    struct stat now{};
    if (::lstat(_path.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) && now.st_dev == _dev && now.st_ino == _ino)
        ::unlink(_path.c_str());
    // Posted last, so that the end of the stream also tells that the listener and its file have
    // been dealt with.
    if (port)
        post(*port, endEnvelope());
}

// An eventfd adds up what is written, so several wakes before the next read count as one. The
// result can be ignored: a write refused because the counter is full leaves it readable anyway.
void IpcServer::wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(_wakeFd, &one, sizeof one);
}

void IpcServer::run()
{
    // fail() sets _listenFd to -1, which ends the loop when the failure came from accept().
    while (_listenFd >= 0) {
        {
            std::lock_guard lock(_mutex);
            if (_closed)
                return;
            // Moving the frames out lets the socket be written without the lock, and it leaves
            // _outgoing empty, so the next send() sees itself as the first and wakes the thread
            // again.
            while (!_outgoing.empty()) {
                _writing.push_back(std::move(_outgoing.front()));
                _outgoing.pop_front();
            }
        }
        pollfd fds[3] = {{_wakeFd, POLLIN, 0}, {_listenFd, POLLIN, 0}, {-1, 0, 0}};
        nfds_t count = 2;
        const int clientFd = _clientFd;
        if (clientFd >= 0) {
            // POLLOUT is asked for only while frames wait. An idle socket is nearly always
            // writable, and poll would return at once each time.
            fds[2] = {clientFd, short(POLLIN | (_writing.empty() ? 0 : POLLOUT)), 0};
            count = 3;
        }
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            fail("the server stopped: " + errorText(errno));
            return;
        }
        if (fds[0].revents) {
            // Reading resets the counter; otherwise the descriptor would stay readable and the
            // loop would spin.
            uint64_t value;
            [[maybe_unused]] const ssize_t n = ::read(_wakeFd, &value, sizeof value);
        }
        // A hang-up or an error is also handled by reading: recv first yields the data still
        // waiting, then the end or the error that becomes the event.
        if (count == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)))
            readClient();
        // readClient() may have dropped the client and set _clientFd to -1, so the descriptor is
        // compared before it is written to.
        if (count == 3 && _clientFd == clientFd && (fds[2].revents & POLLOUT))
            writeClient();
        if (fds[1].revents & (POLLERR | POLLNVAL)) {
            fail("the listening socket failed");
            return;
        }
        // Accepting comes last, so that the poll results above are not applied to a new client,
        // which may get the same descriptor number.
        if (fds[1].revents & POLLIN)
            accept();
    }
}

void IpcServer::accept()
{
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        // The listening socket would stay readable after a lasting error and poll would return
        // without pause, so such an error stops the server.
        if (!isTransientAcceptError(errno))
            fail("cannot accept a client: " + errorText(errno));
        return;
    }
    // Only a process of our own user may talk to the server; another one is
    // closed before it is announced or read.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    // The new client replaces the old one, silently: the application follows
    // the latest `connected` event.
    if (_clientFd >= 0)
        dropClient();
    _clientFd = fd;
    // Ids wrap from 4294967295 to 1, because 0 in _clientId means that no client is there.
    if (++_lastId == 0)
        _lastId = 1;
    {
        // Set before the event goes out, so an application that answers `connected` at once finds
        // send() open.
        std::lock_guard lock(_mutex);
        _clientId = _lastId;
    }
    emit(Kind::connected, _lastId, nullptr, std::nullopt);
}

// Reads until the socket is empty and emits one message per complete frame. Frames need not match
// reads, so the progress lives in members: after a header announcing 5 bytes and 3 of them, the
// next call goes on with the missing 2.
void IpcServer::readClient()
{
    uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::recv(_clientFd, buffer, sizeof buffer, 0);
        if (n == 0) {
            // _headerFill stays at 4 while the body arrives and returns to 0 with the complete
            // frame, so any other value means a frame was begun.
            const bool midFrame = _headerFill > 0;
            emit(Kind::disconnected, _lastId, nullptr,
                 midFrame ? std::optional<std::string>("the connection closed in the middle of a frame")
                          : std::nullopt);
            dropClient();
            return;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            emit(Kind::disconnected, _lastId, nullptr, errorText(errno));
            dropClient();
            return;
        }
        size_t at = 0;
        while (at < size_t(n)) {
            if (_headerFill < 4) {
                const size_t take = std::min(4 - _headerFill, size_t(n) - at);
                std::memcpy(_header + _headerFill, buffer + at, take);
                _headerFill += take;
                at += take;
                if (_headerFill < 4)
                    break;
                _need = uint32_t(_header[0]) << 24 | uint32_t(_header[1]) << 16 | uint32_t(_header[2]) << 8
                        | uint32_t(_header[3]);
                // Checked before the reserve, so that a header announcing up to 4 GiB does not
                // lead to such an allocation.
                if (_need > maxFrame) {
                    emit(Kind::disconnected, _lastId, nullptr, std::string("frame too large"));
                    dropClient();
                    return;
                }
                _frame.clear();
                _frame.reserve(_need);
            }
            const size_t take = std::min(size_t(_need) - _frame.size(), size_t(n) - at);
            _frame.insert(_frame.end(), buffer + at, buffer + at + take);
            at += take;
            // A length of 0 is complete right after the header, even at the end of the buffer, and
            // gives an empty message.
            if (_frame.size() == _need) {
                emit(Kind::message, _lastId, &_frame, std::nullopt);
                _frame = Bytes();
                _headerFill = 0;
            }
        }
    }
}

void IpcServer::writeClient()
{
    // The waiting frames go in one call, as many as fit the socket.
    constexpr size_t batch = 64;
    while (!_writing.empty()) {
        iovec parts[batch];
        size_t count = 0;
        for (auto it = _writing.begin(); it != _writing.end() && count < batch; ++it, ++count) {
            // Only the front frame can be partly sent; _written counts its bytes that are already
            // out.
            const size_t skip = count == 0 ? _written : 0;
            parts[count] = {const_cast<uint8_t *>(it->data()) + skip, it->size() - skip};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        // Without MSG_NOSIGNAL a write to a closed connection raises SIGPIPE, which by default
        // ends the process.
        const ssize_t n = ::sendmsg(_clientFd, &message, MSG_NOSIGNAL);
        if (n >= 0) {
            size_t sent = size_t(n);
            // With frames of 10 and 20 bytes, _written at 4 and 16 bytes sent, the first frame
            // takes 6 and is removed, and _written becomes 10 for the second.
            while (sent > 0) {
                const size_t left = _writing.front().size() - _written;
                if (sent < left) {
                    _written += sent;
                    break;
                }
                sent -= left;
                _writing.pop_front();
                _written = 0;
            }
            continue;
        }
        if (errno == EINTR)
            continue;
        // The socket is full. The rest stays in _writing, which makes run() ask for POLLOUT.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        emit(Kind::disconnected, _lastId, nullptr, errorText(errno));
        dropClient();
        return;
    }
}

// Emits nothing itself; a caller that wants the application to know emits first. _clientFd must be
// open.
void IpcServer::dropClient()
{
    ::close(std::exchange(_clientFd, -1));
    // A half-read or half-written frame must not carry over, or the next client's stream would be
    // cut at the wrong places.
    _headerFill = 0;
    _need = 0;
    _frame = Bytes();
    _writing.clear();
    _written = 0;
    std::lock_guard lock(_mutex);
    _clientId = 0;
    _outgoing.clear();
}

// Reports the failure, drops the client without a further event and stops listening. The wake-up
// descriptor and the socket file stay until close().
void IpcServer::fail(const std::string &text)
{
    emit(Kind::failed, std::nullopt, nullptr, text);
    if (_clientFd >= 0)
        dropClient();
    ::close(std::exchange(_listenFd, -1));
}

// The envelope holds the kind, an optional id, the data and an optional text, in that order. It is
// built before the lock is taken, to hold the lock briefly.
void IpcServer::emit(Kind kind, std::optional<uint32_t> id, const Bytes *data, std::optional<std::string> message)
{
    Writer w = envelope(Code::success);
    w.i32(int32_t(kind));
    w.boolean(id.has_value());
    if (id)
        w.u32(*id);
    if (data)
        w.bytes(data->data(), data->size());
    else
        w.length(0);
    w.boolean(message.has_value());
    if (message)
        w.text(*message);
    Bytes event = w.take();

    // Held while posting too: close() needs this lock to set _postClosed, so no event can follow
    // the end of the stream.
    std::lock_guard lock(_postMutex);
    if (_postClosed)
        return;
    if (_port)
        post(*_port, event);
    else
        _pending.push_back(std::move(event));
}

} // namespace tenlowlib
