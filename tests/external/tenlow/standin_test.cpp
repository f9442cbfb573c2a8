// The stand-in library through its C functions alone: what the bindings rely
// on at the boundary (the interface hash, aborts, argument checks, handle
// ownership, and what binding the socket may and may not touch).

#include "external/tenlow/tenlow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Envelopes the library posts, by port.
struct Posted
{
    // Guards byPort and nextPort. Envelopes can arrive on another thread than the one that waits
    // for them, so every access below holds it.
    std::mutex mutex;
    std::condition_variable arrived;
    // A queue for each port keeps an envelope that arrives before takePosted starts waiting.
    std::map<int64_t, std::deque<Bytes>> byPort;
    // Ports are not reused, so an envelope that arrives after its call timed out can't be taken
    // for the answer to a later call.
    int64_t nextPort = 1;
};

// The post callback is a plain function pointer with no context argument, so its state has to be
// reachable globally. The local static is built on first use, and that is thread-safe.
Posted &posted()
{
    static Posted instance;
    return instance;
}

// Copies the bytes before returning, so nothing here depends on how long the library keeps its
// buffer. All waiters are woken because each one checks its own port.
void collectPost(int64_t port, const uint8_t *data, int32_t length)
{
    auto &p = posted();
    std::lock_guard lock(p.mutex);
    p.byPort[port].emplace_back(data, data + length);
    p.arrived.notify_all();
}

// Takes the oldest envelope of the port. After 30 seconds without one it returns empty bytes,
// which no real envelope equals and which envelopeText turns into "".
Bytes takePosted(int64_t port)
{
    auto &p = posted();
    std::unique_lock lock(p.mutex);
    // A guard against a hang, not a timing check.
    const bool got = p.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return !p.byPort[port].empty(); });
    if (!got)
        return {};
    Bytes out = std::move(p.byPort[port].front());
    p.byPort[port].pop_front();
    return out;
}

void append(Bytes &out, const void *data, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// Writes the value's own bytes in host order. The width comes from the argument's type, so callers
// cast to the exact size the boundary expects, such as uint32_t for a length.
template <class T>
void appendValue(Bytes &out, T value)
{
    append(out, &value, sizeof value);
}

// A text is a 4-byte count of bytes, then the bytes with no terminator: "ab" takes 6 bytes.
Bytes textArg(const std::string &text)
{
    Bytes out;
    appendValue(out, uint32_t(text.size()));
    append(out, text.data(), text.size());
    return out;
}

// Only the 8 bytes of the address; no reference is taken here, so the caller must retain one for
// the call.
Bytes handleArg(uint64_t address)
{
    Bytes out;
    appendValue(out, address);
    return out;
}

Bytes concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

uint8_t *handOver(const Bytes &args)
{
    // The buffer comes from the library's own allocator and goes to it with the call; no helper
    // here frees it. The copy is skipped for empty arguments because memcpy must not be given a
    // null pointer, even for zero bytes.
    uint8_t *buffer = tenlow_alloc(int32_t(args.size()));
    if (!args.empty())
        std::memcpy(buffer, args.data(), args.size());
    return buffer;
}

Bytes callSync(int32_t function, const Bytes &args)
{
    const TenlowBytes result = tenlow_call_sync(function, handOver(args), int32_t(args.size()));
    // The result belongs to the library, so it is copied before it is freed.
    Bytes out(result.data, result.data + result.length);
    tenlow_free(result);
    return out;
}

Bytes callAsync(int32_t function, const Bytes &args)
{
    tenlow_install_post(&collectPost);
    int64_t port;
    {
        // The lock covers only the choice of the port. Holding it across the call would deadlock
        // if the envelope were posted on this thread, since collectPost takes the same mutex.
        std::lock_guard lock(posted().mutex);
        port = posted().nextPort++;
    }
    tenlow_call_async(function, port, handOver(args), int32_t(args.size()));
    return takePosted(port);
}

// The text of an abort (3) or failure (1) envelope; "" for any other.
std::string envelopeText(const Bytes &envelope, uint8_t code)
{
    // The header is one code byte and a 4-byte length. The abort "unknown function 0" has 18
    // characters, so its envelope is 23 bytes long; a shorter or longer one gives "".
    if (envelope.size() < 5 || envelope[0] != code)
        return {};
    uint32_t size;
    std::memcpy(&size, envelope.data() + 1, 4);
    if (envelope.size() != 5 + size)
        return {};
    return std::string(envelope.begin() + 5, envelope.end());
}

// Success is 13 bytes: a 0, the 8-byte address, and 4 more that are not read here. The caller owns
// one reference and must release it; 0 means the bind failed, already reported.
uint64_t bindServer(const std::string &path)
{
    const Bytes envelope = callAsync(1, textArg(path));
    EXPECT_EQ(envelope.size(), 13u) << envelopeText(envelope, 1) << envelopeText(envelope, 3);
    if (envelope.size() != 13 || envelope[0] != 0)
        return 0;
    uint64_t address;
    std::memcpy(&address, envelope.data() + 1, 8);
    return address;
}

std::string privateFolder()
{
    // mkdtemp writes the final name into this array, so it can't be a string literal. The folder
    // is open to its owner only.
    char pattern[] = "/tmp/tenlow-standin-XXXXXX";
    return ::mkdtemp(pattern) ? std::string(pattern) : std::string();
}

} // namespace

TEST(TenlowStandIn, InterfaceHashIsTheOneOfItsFunctionList)
{
    // The bindings hold the same list and test their hash against this value.
    EXPECT_EQ(tenlow_interface_hash(), 0xfce10a39u);
}

TEST(TenlowStandIn, CallsThatCannotRunAbortWithAText)
{
    // Announces 100 bytes but carries 3.
    Bytes pastEnd;
    appendValue(pastEnd, uint32_t(100));
    append(pastEnd, "abc", 3);
    Bytes negative;
    appendValue(negative, int32_t(-1));
    // The async field picks the way of calling, not the function's kind: the rows for function 1
    // without it and function 4 with it use the wrong way on purpose. In the UTF-8 row, C3 opens a
    // two-byte sequence that 28 can't continue.
    const struct
    {
        int32_t function;
        bool async;
        Bytes args;
        std::string abort;
    } cases[] = {
        {0, false, {}, "unknown function 0"},
        {24, true, {}, "unknown function 24"},
        {1, false, textArg("/tmp/x.sock"), "function 1 is asynchronous"},
        {4, true, {}, "function 4 is synchronous"},
        {4, false, {1, 2, 3}, "function 4: bad arguments: the arguments end early at byte 0"},
        {4, false, concat(handleArg(0x1234), textArg("x")),
         "function 4: bad arguments: the handle is no live IpcServer"},
        {1, true, textArg("\xC3\x28"), "function 1: bad arguments: the text at byte 0 is not valid UTF-8"},
        {1, true, concat(textArg("/tmp/y.sock"), {0}),
         "function 1: bad arguments: 1 bytes are left over after the arguments"},
        {1, true, negative, "function 1: bad arguments: a negative length at byte 0"},
        {1, true, pastEnd, "function 1: bad arguments: a length of 100 at byte 0 runs past the end"},
    };
    for (const auto &c : cases) {
        const Bytes envelope = c.async ? callAsync(c.function, c.args) : callSync(c.function, c.args);
        // Only code 3 yields a text here, so an ordinary failure with the same words would not
        // pass.
        EXPECT_EQ(envelopeText(envelope, 3), c.abort) << "function " << c.function;
    }
}

TEST(TenlowStandIn, EveryFunctionRefusesArgumentsThatDoNotDecode)
{
    const int32_t syncFunctions[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19};
    const int32_t asyncFunctions[] = {1, 2, 3, 16, 17, 20, 22, 23};
    const auto refusal = [](int32_t f) {
        return "function " + std::to_string(f) + ": bad arguments: the arguments end early at byte 0";
    };
    for (const int32_t f : syncFunctions)
        EXPECT_EQ(envelopeText(callSync(f, {}), 3), refusal(f));
    for (const int32_t f : asyncFunctions)
        EXPECT_EQ(envelopeText(callAsync(f, {}), 3), refusal(f));
}

TEST(TenlowStandIn, RopeInsertAnswersTheSingleByteZero)
{
    Bytes created = callSync(7, textArg("hello"));
    ASSERT_EQ(created.size(), 13u);
    ASSERT_EQ(created[0], 0);
    uint64_t rope;
    std::memcpy(&rope, created.data() + 1, 8);
    const auto *address = reinterpret_cast<const void *>(uintptr_t(rope));

    // The call of the worked example: the handle, index 5, then "ab".
    Bytes insert = handleArg(rope);
    appendValue(insert, uint64_t(5));
    insert = concat(insert, textArg("ab"));
    // 8 bytes of handle, 8 of index, 4 of text length and 2 of text.
    ASSERT_EQ(insert.size(), 22u);
    // A call uses up one reference to its handle, so one is added before each call and the test
    // keeps the one from creation.
    tenlow_rope_bridge_retain(address);
    EXPECT_EQ(callSync(9, insert), Bytes{0});
    tenlow_rope_bridge_retain(address);
    const Bytes text = callSync(8, handleArg(rope));
    // The text follows the code byte and the 4-byte length.
    EXPECT_EQ(std::string(text.begin() + 5, text.end()), "helloab");

    EXPECT_EQ(tenlow_test_live_objects("RopeBridge"), 1);
    tenlow_rope_bridge_release(address);
    EXPECT_EQ(tenlow_test_live_objects("RopeBridge"), 0);
}

TEST(TenlowStandIn, ACallReleasesTheHandleItWasGivenOnEveryPath)
{
    const std::string folder = privateFolder();
    const uint64_t server = bindServer(folder + "/s.sock");
    ASSERT_NE(server, 0u);
    ASSERT_EQ(tenlow_test_live_objects("IpcServer"), 1);
    const auto *address = reinterpret_cast<const void *>(uintptr_t(server));

    // Each call gets a reference of its own; none of them runs to its end.
    tenlow_ipc_server_retain(address);
    EXPECT_EQ(envelopeText(callAsync(4, handleArg(server)), 3), "function 4 is synchronous");
    tenlow_ipc_server_retain(address);
    // The handle decodes, but the single byte 9 is too short for a text length, so the call aborts
    // with the handle already read.
    EXPECT_NE(envelopeText(callSync(4, concat(handleArg(server), {9})), 3), "");
    tenlow_ipc_server_retain(address);
    // Code 1, not 3: the arguments decoded and the function itself failed.
    EXPECT_EQ(envelopeText(callSync(4, concat(handleArg(server), textArg("x"))), 1), "no client is connected");
    tenlow_ipc_server_retain(address);
    EXPECT_EQ(callAsync(2, handleArg(server)), Bytes{0});

    // This counts objects, not references. One release too many above would already show 0 here;
    // one too few would show only after the test's own release below, as a 1.
    EXPECT_EQ(tenlow_test_live_objects("IpcServer"), 1);
    tenlow_ipc_server_release(address);
    EXPECT_EQ(tenlow_test_live_objects("IpcServer"), 0);
    // An unknown type name gives -1, so the 0 above can't come from a misspelt name.
    EXPECT_EQ(tenlow_test_live_objects("Nothing"), -1);
    ::rmdir(folder.c_str());
}

TEST(TenlowStandIn, BindLeavesAloneWhatIsNotItsOwnSocket)
{
    const std::string folder = privateFolder();
    const std::string file = folder + "/file";
    std::ofstream(file) << "keep me";
    const std::string link = folder + "/link";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    const std::string directory = folder + "/dir";
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    std::vector<std::string> paths{file, link, directory};
    // A socket of another user (root can make one).
    const std::string foreign = folder + "/foreign.sock";
    // Giving a file to another user needs root; for other users this case is left out and the
    // three paths above are still tested.
    if (::geteuid() == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, foreign.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_EQ(::lchown(foreign.c_str(), 65534, 65534), 0);
        paths.push_back(foreign);
    }

    for (const std::string &path : paths) {
        struct stat before{};
        // lstat looks at the link itself, so replacing the link would be noticed even with its
        // target untouched.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        EXPECT_EQ(envelopeText(callAsync(1, textArg(path)), 1),
                  "cannot bind " + path + ": the path exists and is not a socket of this user; it is left in place");
        struct stat after{};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << path;
        EXPECT_EQ(after.st_ino, before.st_ino) << path;
    }
    // The inode stays the same when a file is truncated or overwritten, so the content is checked
    // as well.
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep me");
    EXPECT_EQ(tenlow_test_live_objects("IpcServer"), 0);
    ::unlink(foreign.c_str());
    ::unlink(link.c_str());
    ::unlink(file.c_str());
    ::rmdir(directory.c_str());
    ::rmdir(folder.c_str());
}

TEST(TenlowStandIn, BindReplacesAStaleSocketOwnerOnlyAndCloseRemovesIt)
{
    const std::string folder = privateFolder();
    const std::string path = folder + "/stale.sock";
    // A socket left behind by an earlier run: bound, never unlinked.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    // Closing the descriptor leaves the socket's path in place, and a plain bind to an existing
    // path fails. The library has to remove it first.
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(stale);

    const uint64_t server = bindServer(path);
    ASSERT_NE(server, 0u);
    struct stat st{};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    tenlow_ipc_server_retain(reinterpret_cast<const void *>(uintptr_t(server)));
    EXPECT_EQ(callAsync(2, handleArg(server)), Bytes{0});
    // The path must be gone while the test still holds its reference, which shows that function 2
    // removes it and not the last release.
    EXPECT_NE(::lstat(path.c_str(), &st), 0);
    tenlow_ipc_server_release(reinterpret_cast<const void *>(uintptr_t(server)));
    EXPECT_EQ(tenlow_test_live_objects("IpcServer"), 0);
    ::rmdir(folder.c_str());
}

TEST(TenlowStandIn, BindRefusesAPathItCannotUse)
{
    // 130 characters, more than the 108 bytes sun_path has on Linux.
    const std::string tooLong = "/tmp/" + std::string(120, 'x') + ".sock";
    EXPECT_EQ(envelopeText(callAsync(1, textArg("")), 1), "the socket path is empty");
    EXPECT_EQ(envelopeText(callAsync(1, textArg(tooLong)), 1), "the socket path is too long: " + tooLong);
    // The explicit length 8 keeps the NUL and the "b" after it; without it the string would end at
    // "/tmp/a", a usable path.
    EXPECT_EQ(envelopeText(callAsync(1, textArg(std::string("/tmp/a\0b", 8))), 1),
              "the socket path contains a NUL character");
}
