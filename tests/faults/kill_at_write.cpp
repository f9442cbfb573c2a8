// Preloaded into the program under test: SIGKILL at the N-th call of
// fsync, fdatasync, rename, renameat or renameat2, counted only while the
// file named by LARKMOOR_FAULT_ARM exists (so a test arms it for one write
// of its own, after the start), with N from LARKMOOR_FAULT_KILL_AT. With
// LARKMOOR_FAULT_KILL_AFTER set, the kill comes right after that call
// returned instead of before it. The variables are cleared at load, so the
// program's children (the core, the helper tools) run without the shim.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Plain storage, set at load: no initializer of this file may run after it.
char armPath[4096];
long killAt = 0;
bool killAfter = false;
std::atomic<long> counted{0};

__attribute__((constructor)) void load()
{
    if (const char *arm = std::getenv("LARKMOOR_FAULT_ARM"))
        std::snprintf(armPath, sizeof armPath, "%s", arm);
    if (const char *at = std::getenv("LARKMOOR_FAULT_KILL_AT"))
        killAt = std::strtol(at, nullptr, 10);
    killAfter = std::getenv("LARKMOOR_FAULT_KILL_AFTER") != nullptr;
    for (const char *name : {"LD_PRELOAD", "LARKMOOR_FAULT_ARM", "LARKMOOR_FAULT_KILL_AT", "LARKMOOR_FAULT_KILL_AFTER"})
        ::unsetenv(name);
}

// Whether this call is the one to die at.
bool isTheOne()
{
    if (killAt <= 0 || armPath[0] == '\0' || ::access(armPath, F_OK) != 0)
        return false;
    return counted.fetch_add(1) + 1 == killAt;
}

void die()
{
    ::kill(::getpid(), SIGKILL);
    ::pause();
}

template <class F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Runs `call` with the kill before or after it, when it is the one.
template <class Call>
int around(Call call)
{
    const bool one = isTheOne();
    if (one && !killAfter)
        die();
    const int result = call();
    if (one)
        die();
    return result;
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    return around([&] { return next(fd); });
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    return around([&] { return next(fd); });
}

int rename(const char *from, const char *to)
{
    static const auto next = real<int (*)(const char *, const char *)>("rename");
    return around([&] { return next(from, to); });
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    return around([&] { return next(fromDir, from, toDir, to); });
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static const auto next = real<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    return around([&] { return next(fromDir, from, toDir, to, flags); });
}

} // extern "C"
