/*
 * Logs invocations in place of acting on the system, and supplies service names taken from the
 * environment. A run first gets its settings from recordingFromEnvironment, then appendToLog
 * writes its line and returns the number that the caller compares with failAt. One log line stands
 * for one invocation, so counting line breaks gives that number without a separate counter.
 */
#include "platform/networksetup/recording.h"

#include "platform/networksetup/tool_error.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace networksetup {
namespace {

// Closes the descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : _fd(fd)
    {
    }
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    [[nodiscard]] int get() const { return _fd; }

private:
    int _fd;
};

// Takes the reason from errno, so it must directly follow the failed call.
[[noreturn]] void failOnLog(const std::string &what, const std::string &path)
{
    throw ToolError("cannot " + what + " the recording log " + quoted(path) + ": " + std::strerror(errno));
}

long countLines(int fd, const std::string &path)
{
    if (::lseek(fd, 0, SEEK_SET) < 0)
        failOnLog("read", path);
    long lines = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failOnLog("read", path);
        if (got == 0)
            return lines;
        lines += std::count(buffer, buffer + got, '\n');
    }
}

void writeAll(int fd, const std::string &text, const std::string &path)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            failOnLog("write", path);
        // write may take fewer bytes than asked; the loop goes on from where it stopped.
        done += size_t(wrote);
    }
}

std::string trimmed(const std::string &text)
{
    const auto space = [](unsigned char c) { return g_ascii_isspace(c); };
    auto begin = std::find_if_not(text.begin(), text.end(), space);
    // The backward search stops at `begin`, so text of blanks alone gives an empty string.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), space).base();
    return std::string(begin, end);
}

} // namespace

std::optional<Recording> recordingFromEnvironment()
{
    const char *log = std::getenv("LARKMOOR_NETWORKSETUP_LOG");
    if (!log || !*log)
        return std::nullopt;
    Recording recording;
    recording.logPath = log;
    if (const char *services = std::getenv("LARKMOOR_NETWORKSETUP_SERVICES"))
        recording.services = services;
    if (const char *failAt = std::getenv("LARKMOOR_NETWORKSETUP_FAIL_AT"); failAt && *failAt) {
        char *end = nullptr;
        errno = 0;
        const long n = std::strtol(failAt, &end, 10);
        // strtol itself takes leading blanks and a sign, so the first character is tested as well:
        // "3" passes, while "+3", "3x" and "0" do not. Overflow shows in errno, which is why it is
        // cleared before the call.
        if (errno != 0 || *end != '\0' || n < 1 || !g_ascii_isdigit(failAt[0]))
            throw ToolError("LARKMOOR_NETWORKSETUP_FAIL_AT is not a positive whole number: " + quoted(failAt));
        recording.failAt = n;
    }
    return recording;
}

long appendToLog(const Recording &recording, const std::vector<std::string> &arguments)
{
    const std::string &path = recording.logPath;
    Descriptor log(::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (log.get() < 0)
        failOnLog("open", path);
    // The lock is held until `log` closes on return, so two runs cannot count the same lines and
    // get the same number.
    if (::flock(log.get(), LOCK_EX) != 0)
        failOnLog("lock", path);
    const long number = countLines(log.get(), path) + 1;
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += '\t';
        // Escaping turns line breaks and tabs inside an argument into text; raw ones would add to
        // the count or split a field.
        line += escaped(arguments[i]);
    }
    writeAll(log.get(), line + '\n', path);
    return number;
}

std::vector<std::string> recordedServiceNames(const Recording &recording)
{
    std::vector<std::string> names;
    size_t start = 0;
    // For "A\n*B" start goes 0, 2, 5 and ends past the size of 4, giving A and B; the last line
    // needs no line break.
    while (start <= recording.services.size()) {
        size_t end = recording.services.find('\n', start);
        if (end == std::string::npos)
            end = recording.services.size();
        std::string name = trimmed(recording.services.substr(start, end - start));
        if (!name.empty() && name[0] == '*')
            name = trimmed(name.substr(1));
        if (!name.empty())
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

} // namespace networksetup
