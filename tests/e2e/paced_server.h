#pragma once

// An HTTP server of the test's own that answers every request with a body of
// a given size sent at a fixed rate: a throttled download whose speed the
// test knows. It serves on its own thread with plain sockets, so that the
// test's waits, screen reads and input do not disturb the pace.

#include <QByteArray>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace e2e {

class PacedServer
{
public:
    // `bytes` per answer at `bytesPerSecond`.
    PacedServer(qint64 bytes, qint64 bytesPerSecond)
        : _bytes(bytes)
        , _rate(bytesPerSecond)
    {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(_listener, 4) != 0
            || ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { run(); });
    }

    ~PacedServer()
    {
        _stop = true;
        if (_thread.joinable())
            _thread.join();
        if (_listener >= 0)
            ::close(_listener);
    }

    PacedServer(const PacedServer &) = delete;
    PacedServer &operator=(const PacedServer &) = delete;

    // 0 when it could not listen.
    [[nodiscard]] quint16 port() const { return _port; }
    [[nodiscard]] qint64 bytes() const { return _bytes; }
    [[nodiscard]] qint64 rate() const { return _rate; }
    // Answers whose whole body was written.
    [[nodiscard]] int finished() const { return _finished; }

private:
    // Waits up to 50 ms for `fd` to be ready for `events`; false when the
    // server is stopping.
    bool ready(int fd, short events)
    {
        while (!_stop) {
            pollfd entry{fd, events, 0};
            const int polled = ::poll(&entry, 1, 50);
            if (polled > 0)
                return true;
            if (polled < 0)
                return false;
        }
        return false;
    }

    void run()
    {
        while (ready(_listener, POLLIN)) {
            const int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            serve(client);
            ::close(client);
        }
    }

    void serve(int client)
    {
        QByteArray head;
        char buffer[4096];
        while (!head.contains("\r\n\r\n")) {
            if (!ready(client, POLLIN))
                return;
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            head.append(buffer, got);
        }
        const QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(_bytes) + "\r\nConnection: close\r\n\r\n";
        if (!sendAll(client, header.constData(), header.size()))
            return;
        // Every 25 ms the body is brought up to what the rate allows since
        // the first byte.
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const QByteArray chunk(64 * 1024, 'p');
        qint64 sent = 0;
        while (sent < _bytes && !_stop) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const qint64 due = std::min(_bytes, qint64(elapsed * double(_rate)));
            while (sent < due) {
                const qint64 part = std::min<qint64>(due - sent, chunk.size());
                if (!sendAll(client, chunk.constData(), part))
                    return;
                sent += part;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (sent == _bytes)
            ++_finished;
    }

    bool sendAll(int client, const char *data, qint64 size)
    {
        while (size > 0) {
            if (!ready(client, POLLOUT))
                return false;
            const ssize_t wrote = ::send(client, data, size_t(size), MSG_NOSIGNAL);
            if (wrote <= 0)
                return false;
            data += wrote;
            size -= wrote;
        }
        return true;
    }

    const qint64 _bytes;
    const qint64 _rate;
    int _listener = -1;
    quint16 _port = 0;
    std::atomic<bool> _stop = false;
    std::atomic<int> _finished = 0;
    std::thread _thread;
};

} // namespace e2e
