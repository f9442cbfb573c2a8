#pragma once

// The Unix-socket message server. One client at a time: a new client
// replaces the old one, which is closed without a `disconnected` event. A
// frame on the socket is a 4-byte big-endian length, then the message.

#include "external/tenlow/objects.h"
#include "external/tenlow/wire.h"

#include <sys/types.h>

#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace tenlowlib {

// A failure with a text for the application (bind, send).
class ServerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class IpcServer final : public Object
{
public:
    // The largest message a frame may carry.
    static constexpr uint32_t maxFrame = 64u << 20;

    // Binds and listens at `path`, owner-only. A stale socket of this user at
    // the path is replaced; anything else there is left alone and fails.
    static Ref<IpcServer> bind(const std::string &path);

    IpcServer(std::string path, int listenFd, int wakeFd, dev_t dev, ino_t ino);
    ~IpcServer() override;

    // Events go to this port from now on; those from before are delivered
    // first. A previous port gets the end of its stream.
    void subscribe(int64_t port);
    // Queues one message for the connected client.
    void send(const uint8_t *data, size_t size);
    // Stops listening, drops the client, ends the event stream and removes
    // the socket file. Later calls do nothing.
    void close();

private:
    enum class Kind : int32_t { connected = 0, message = 1, disconnected = 2, failed = 3 };

    void run();
    void accept();
    void readClient();
    void writeClient();
    void dropClient();
    void fail(const std::string &text);
    void emit(Kind kind, std::optional<uint32_t> id, const Bytes *data, std::optional<std::string> message);
    void wake();

    const std::string _path;
    const dev_t _dev;
    const ino_t _ino;
    int _listenFd;
    int _wakeFd;
    std::thread _thread;

    // The writing side, shared with the calling threads.
    std::mutex _mutex;
    bool _closed = false;
    uint32_t _clientId = 0; // 0: no client
    std::deque<Bytes> _outgoing;

    // The event stream, shared with the calling threads under a lock of its
    // own, so that a send does not wait while the server thread posts.
    std::mutex _postMutex;
    bool _postClosed = false;
    std::optional<int64_t> _port;
    std::deque<Bytes> _pending;

    // The server thread's own.
    int _clientFd = -1;
    uint32_t _lastId = 0;
    uint8_t _header[4] = {};
    size_t _headerFill = 0;
    uint32_t _need = 0;
    Bytes _frame;
    std::deque<Bytes> _writing;
    size_t _written = 0;
};

} // namespace tenlowlib
