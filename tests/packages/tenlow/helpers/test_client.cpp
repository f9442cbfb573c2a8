// A client of the native library's socket server, run by the tests as a
// process of its own.
//
//   tenlow_test_client echo <socket>        sends every message back; the
//                                           message "bye", or the server
//                                           closing the connection, ends it
//   tenlow_test_client header <n> <socket>  sends a frame header announcing
//                                           n bytes, then closes
//
// Exit codes: 0 done, 1 usage, 2 cannot connect, 3 an I/O error.

#include "tests/support/socket_client.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int connectTo(const char *path)
{
    const int fd = socketclient::connectTo(path);
    if (fd < 0)
        std::exit(2);
    return fd;
}

// 1: read whole, 0: the peer closed before the first byte, -1: failed.
int readExact(int fd, uint8_t *data, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n == 0)
            return got == 0 ? 0 : -1;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return got == 0 && errno == ECONNRESET ? 0 : -1;
        }
        got += size_t(n);
    }
    return 1;
}

bool writeAll(int fd, const uint8_t *data, size_t size)
{
    return socketclient::writeAll(fd, data, size);
}

void putHeader(uint8_t *out, uint32_t size)
{
    out[0] = uint8_t(size >> 24);
    out[1] = uint8_t(size >> 16);
    out[2] = uint8_t(size >> 8);
    out[3] = uint8_t(size);
}

int echo(const char *path)
{
    const int fd = connectTo(path);
    for (;;) {
        uint8_t header[4];
        const int got = readExact(fd, header, 4);
        if (got == 0)
            return 0;
        if (got < 0)
            return 3;
        const uint32_t size = uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8
                              | uint32_t(header[3]);
        std::vector<uint8_t> frame(4 + size);
        std::memcpy(frame.data(), header, 4);
        if (size > 0 && readExact(fd, frame.data() + 4, size) != 1)
            return 3;
        if (size == 3 && std::memcmp(frame.data() + 4, "bye", 3) == 0) {
            ::close(fd);
            return 0;
        }
        if (!writeAll(fd, frame.data(), frame.size()))
            return 3;
    }
}

int announce(const char *count, const char *path)
{
    const int fd = connectTo(path);
    uint8_t header[4];
    putHeader(header, uint32_t(std::strtoul(count, nullptr, 10)));
    if (!writeAll(fd, header, 4))
        return 3;
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "echo" && argc == 3)
        return echo(argv[2]);
    if (mode == "header" && argc == 4)
        return announce(argv[2], argv[3]);
    std::fprintf(stderr, "usage: tenlow_test_client echo <socket> | header <n> <socket>\n");
    return 1;
}
