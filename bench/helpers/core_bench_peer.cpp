// The peer of the core channel benchmark, a process of its own.
//
//   core_bench_peer answer <socket>   answers every request at once with
//                                     {"id":<its id>,"result":null,"error":null}
//   core_bench_peer echo <socket>     sends every frame back unchanged
//
// Frames are a 4-byte big-endian length and the bytes, both ways. It ends
// when the other side closes the connection.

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

void putFrame(std::string &out, const std::string &payload)
{
    const auto size = uint32_t(payload.size());
    out += {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    out += payload;
}

std::string answerTo(const std::string &request)
{
    const auto start = request.find("\"id\":\"");
    if (start == std::string::npos)
        return R"({"id":null,"result":null,"error":null})";
    const auto from = start + 6;
    return "{\"id\":\"" + request.substr(from, request.find('"', from) - from) + R"(","result":null,"error":null})";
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
        size_t at = 0;
        while (pending.size() - at >= 4) {
            const auto *p = reinterpret_cast<const uint8_t *>(pending.data() + at);
            const uint32_t size = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
            if (pending.size() - at - 4 < size)
                break;
            const std::string frame = pending.substr(at + 4, size);
            putFrame(out, echo ? frame : answerTo(frame));
            at += 4 + size;
        }
        pending.erase(0, at);
        if (!out.empty() && !writeAll(fd, out))
            return 3;
    }
}
