#pragma once

// A port on 127.0.0.1 for a server that another program opens later (the
// core's mixed port, a WebDAV server, a SOCKS upstream). A port that was
// merely free a moment ago may be handed to any other socket before that
// program binds it; this one stays bound (address reusable, never
// listening) until the test program ends, so the system gives it to no
// other socket, while a listener that also reuses addresses (Qt's, Go's,
// lighttpd's, microsocks') still takes it. 0 when no port could be bound.

#include <QtGlobal>

#include <mutex>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testenv {

inline quint16 reservedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    // Held to the end of the process: the descriptors close with it.
    static std::mutex guard;
    static std::vector<int> held;
    const std::lock_guard lock(guard);
    held.push_back(fd);
    return ntohs(address.sin_port);
}

} // namespace testenv
