// The peer of the core channel benchmark, a process of its own.
//
//   core_bench_peer answer <socket>   answers every request at once with
//                                     {"id":<its id>,"result":null,"error":null}
//   core_bench_peer echo <socket>     sends every frame back unchanged
//
// Frames are a 4-byte big-endian length and the bytes, both ways. It ends
// when the other side closes the connection.

#include "bench/helpers/frames.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string answerTo(std::string_view request)
{
    const auto start = request.find("\"id\":\"");
    if (start == std::string_view::npos)
        return R"({"id":null,"result":null,"error":null})";
    const auto from = start + 6;
    return "{\"id\":\"" + std::string(request.substr(from, request.find('"', from) - from)) +
           R"(","result":null,"error":null})";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 1;
    const bool echo = std::strcmp(argv[1], "echo") == 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[2], sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return 2;
    std::string pending;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        pending.append(buffer, size_t(n));
        std::string out;
        benchframes::takeFrames(pending, [&](std::string_view frame) {
            out += benchframes::framed(echo ? std::string(frame) : answerTo(frame));
        });
        if (!out.empty() && !writeAll(fd, out))
            return 3;
    }
}
