// A core stand-in driven line by line by a test, run as a process of its own.
//
//   core_test_peer <socket>
//
// It connects to the socket, writes every frame it receives to standard
// output as one line ("frame " and the bytes; the app's frames are compact
// JSON, so they hold no newline), and takes commands from standard input:
//
//   send <text>   sends the text as one frame
//   hex <digits>  sends the bytes given in hex as one frame
//   raw <digits>  writes the bytes as they are, with no frame header
//   close         closes the connection and exits
//
// It prints "closed" and exits when the server ends the connection, and
// exits when its standard input ends. Exit codes: 0 done, 1 usage, 2 cannot
// connect, 3 an I/O error.

#include "tests/support/socket_client.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const std::string &bytes)
{
    return socketclient::writeAll(fd, bytes.data(), bytes.size());
}

std::string framed(const std::string &payload)
{
    const auto size = uint32_t(payload.size());
    std::string out{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return out + payload;
}

std::string fromHex(const std::string &digits)
{
    std::string out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(char(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

void emit(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Splits the socket's bytes into frames.
void takeFrames(std::string &pending)
{
    while (pending.size() >= 4) {
        const auto *p = reinterpret_cast<const uint8_t *>(pending.data());
        const uint32_t size = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        if (pending.size() < 4 + size_t(size))
            return;
        emit("frame " + pending.substr(4, size));
        pending.erase(0, 4 + size_t(size));
    }
}

// 1 go on, 0 done, -1 failed.
int runCommand(int fd, const std::string &line)
{
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "send")
        return writeAll(fd, framed(rest)) ? 1 : -1;
    if (verb == "hex")
        return writeAll(fd, framed(fromHex(rest))) ? 1 : -1;
    if (verb == "raw")
        return writeAll(fd, fromHex(rest)) ? 1 : -1;
    if (verb == "close") {
        ::close(fd);
        return 0;
    }
    std::fprintf(stderr, "unknown command: %s\n", verb.c_str());
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: core_test_peer <socket>\n");
        return 1;
    }
    const int fd = socketclient::connectTo(argv[1]);
    if (fd < 0)
        return 2;
    std::string fromSocket;
    std::string fromInput;
    char buffer[65536];
    for (;;) {
        pollfd watched[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 3;
        }
        if (watched[0].revents != 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                emit("closed");
                return 0;
            }
            fromSocket.append(buffer, size_t(n));
            takeFrames(fromSocket);
        }
        if (watched[1].revents != 0) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                return 0;
            fromInput.append(buffer, size_t(n));
            for (auto end = fromInput.find('\n'); end != std::string::npos; end = fromInput.find('\n')) {
                const std::string line = fromInput.substr(0, end);
                fromInput.erase(0, end + 1);
                const int outcome = runCommand(fd, line);
                if (outcome <= 0)
                    return outcome == 0 ? 0 : 3;
            }
        }
    }
}
