/*
 * Drives the coordinator that adds a resolver to the DNS list of the default network service and
 * later puts the service's own list back. A fake network answers the route and networksetup
 * commands through the runner's answer function, so a decision shows up as a recorded write, a
 * stored record or a log line. The tests wait for the last queued step to finish before they look
 * at that shared state. The parser tests at the end feed literal tool output to static functions
 * and need neither network nor coordinator.
 */
#include "app/common/system/system_dns_coordinator.h"

#include "app/common/system/macos.h"
#include "tests/common/system/system_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

namespace {

// Printed in place of a list when a service has no servers, so the parser must read it as an empty
// list and not as one odd server.
const QString noServersText = QStringLiteral("There aren't any DNS Servers set on %1.\n");

// The network as the tools show it: the default route's interface, the
// services in order, each service's DNS servers. Writes change the lists and
// are kept, with what the store held at the moment of each write.
class FakeNetwork
{
public:
    struct Service
    {
        QString name;
        QString device;
        QStringList servers;
    };

    explicit FakeNetwork(std::shared_ptr<RecordingProcessRunner> runner, std::shared_ptr<SystemDnsStore> store)
        : _store(std::move(store))
    {
        // The lambda keeps a plain pointer to this object, so the network must stay where it was
        // built and outlive the last run of the runner.
        runner->answer = [this](const QString &tool, const QStringList &arguments) {
            return answer(tool, arguments);
        };
    }

    // An empty name makes the route tool exit with 1, as on a machine without a default route.
    QString defaultInterface = "en0";
    QList<Service> services{{"Wi-Fi", "en0", {"192.168.1.1"}}, {"USB LAN", "en5", {"10.0.0.1", "10.0.0.2"}}};
    // A -setdnsservers for this service exits with 1.
    QString failWritesOf;

    struct Write
    {
        QString service;
        QStringList arguments;
        // Taken when the write command arrives and before the fake list changes, so a test can
        // tell whether the record was saved ahead of the write.
        std::optional<SystemDnsRecord> storedThen;
    };
    QList<Write> writes;

    // Gives a reference into the list, so tests can change a service in place. An unknown name
    // throws, which makes a mistyped service fail the test instead of passing unnoticed.
    Service &service(const QString &name)
    {
        for (Service &s : services)
            if (s.name == name)
                return s;
        throw std::logic_error("no such service");
    }

    std::optional<SystemDnsRecord> stored() const;

private:
    // Plays both tools. A verb not handled here gives nullopt, which the runner turns into a
    // ProcessStartError.
    std::optional<process::ProcessOutcome> answer(const QString &tool, const QStringList &arguments)
    {
        // The runner passes the file name of the mapped path, so the prefixed name is compared
        // here, not the plain "route" the code under test asks for.
        if (tool == "larkmoor-route")
            return defaultInterface.isEmpty()
                ? exited(1, {}, "route: not in table")
                : exited(0, "   route to: default\n  interface: " + defaultInterface + "\n");
        const QString verb = arguments.value(0);
        if (verb == "-listnetworkserviceorder") {
            QString out = "An asterisk (*) denotes that a network service is disabled.\n";
            int n = 0;
            // Counting starts at 1, so the first default service prints "(1) Wi-Fi" and below it
            // "(Hardware Port: Wi-Fi, Device: en0)".
            for (const Service &s : services)
                out += QStringLiteral("(%1) %2\n(Hardware Port: %2, Device: %3)\n\n")
                           .arg(QString::number(++n), s.name, s.device);
            return exited(0, out);
        }
        if (verb == "-getdnsservers") {
            const Service &s = service(arguments.value(1));
            // Having no servers still exits with 0, so only the text tells an empty list from a
            // filled one.
            return exited(0, s.servers.isEmpty() ? noServersText.arg(s.name) : s.servers.join('\n') + '\n');
        }
        if (verb == "-setdnsservers") {
            const QString name = arguments.value(1);
            // Recorded ahead of the failure check, so a refused write counts in `writes` too,
            // although the service's list stays as it was.
            writes.append({name, arguments.mid(2), stored()});
            if (name == failWritesOf)
                return exited(1, {}, "cannot set");
            const QStringList servers = arguments.mid(2);
            // A write replaces the whole list. The single word Empty clears it, because
            // networksetup takes that word where servers would stand.
            service(name).servers = servers == QStringList{"Empty"} ? QStringList() : servers;
            return exited(0);
        }
        return std::nullopt;
    }

    std::shared_ptr<SystemDnsStore> _store;
};

std::optional<SystemDnsRecord> FakeNetwork::stored() const
{
    // The cast is unchecked, so the store given to the constructor must be a MemorySystemDnsStore.
    // Reading the field directly also works while `failReads` is set.
    return static_cast<MemorySystemDnsStore &>(*_store).record;
}

SystemDnsRecord dnsRecord(const QString &service, const QStringList &servers)
{
    SystemDnsRecord r;
    r.service = service;
    r.servers = servers;
    return r;
}

// The order of the members matters: the network installs its answers on the runner before the
// coordinator exists, and the coordinator is destroyed first, while the MacOS object it was given
// is still alive.
class SystemDnsCoordinatorTest : public ::testing::Test
{
protected:
    // Wraps the future in a coroutine because awaitTask takes a task. The future is a parameter,
    // which is copied into the coroutine frame, so nothing hangs on the lifetime of the temporary
    // lambda.
    void settle(QFuture<void> tail) { awaitTask([](QFuture<void> f) -> QCoro::Task<> { co_await f; }(tail)); }

    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    std::shared_ptr<MemorySystemDnsStore> store = std::make_shared<MemorySystemDnsStore>();
    FakeNetwork network{runner, store};
    std::unique_ptr<MacOS> macOS = fakeMacOS(runner);
    SystemDnsCoordinator coordinator{*macOS, store, "9.9.9.9"};
};

TEST_F(SystemDnsCoordinatorTest, ARecordLeftByAnEarlierRunIsRestoredWhenTheChangeIsNotWanted)
{
    // The state a run leaves when it ends without shutdown: the own list is stored and the
    // resolver is still in the service's list.
    store->record = dnsRecord("Wi-Fi", {"192.168.1.1"});
    network.service("Wi-Fi").servers = {"192.168.1.1", "9.9.9.9"};
    settle(coordinator.sync(false));
    ASSERT_EQ(network.writes.size(), 1);
    EXPECT_EQ(network.writes[0].service, "Wi-Fi");
    EXPECT_EQ(network.writes[0].arguments, QStringList{"192.168.1.1"});
    EXPECT_EQ(store->record, std::nullopt);
}

TEST_F(SystemDnsCoordinatorTest, TheChangeIsStoredBeforeItIsMadeAndWrittenOnce)
{
    settle(coordinator.sync(true));
    ASSERT_EQ(network.writes.size(), 1);
    EXPECT_EQ(network.writes[0].arguments, QStringList({"192.168.1.1", "9.9.9.9"}));
    // A crash during the write would leave the service's own list stored.
    EXPECT_EQ(network.writes[0].storedThen, dnsRecord("Wi-Fi", {"192.168.1.1"}));
    EXPECT_EQ(store->record, dnsRecord("Wi-Fi", {"192.168.1.1"}));

    settle(coordinator.sync(true));
    EXPECT_EQ(network.writes.size(), 1);

    settle(coordinator.shutdown());
    ASSERT_EQ(network.writes.size(), 2);
    EXPECT_EQ(network.writes[1].arguments, QStringList{"192.168.1.1"});
    EXPECT_EQ(store->record, std::nullopt);
}

TEST_F(SystemDnsCoordinatorTest, ABurstConvergesOnTheLatestValue)
{
    // No write at all is expected, not a patch followed by a restore: a step acts on the value
    // wanted when it runs, not on the one wanted when it was queued.
    coordinator.sync(true);
    settle(coordinator.sync(false));
    EXPECT_TRUE(network.writes.isEmpty());
    EXPECT_EQ(store->record, std::nullopt);
}

// The store holds a single record, so Wi-Fi must be restored before the list of USB LAN is saved.
// The other order would overwrite the only copy of the Wi-Fi list.
TEST_F(SystemDnsCoordinatorTest, AServiceChangeRestoresTheFirstThenPatchesTheSecond)
{
    settle(coordinator.sync(true));
    network.defaultInterface = "en5";
    settle(coordinator.resync());
    ASSERT_EQ(network.writes.size(), 3);
    EXPECT_EQ(network.writes[1].service, "Wi-Fi");
    EXPECT_EQ(network.writes[1].arguments, QStringList{"192.168.1.1"});
    EXPECT_EQ(network.writes[2].service, "USB LAN");
    EXPECT_EQ(network.writes[2].arguments, QStringList({"10.0.0.1", "10.0.0.2", "9.9.9.9"}));
    EXPECT_EQ(store->record, dnsRecord("USB LAN", {"10.0.0.1", "10.0.0.2"}));
}

// A record with an empty list is not the same as no record: a restore is still due, and it goes
// out as the word Empty.
TEST_F(SystemDnsCoordinatorTest, AServiceWithoutServersGetsOnlyTheResolverAndEmptyBack)
{
    network.service("Wi-Fi").servers.clear();
    settle(coordinator.sync(true));
    EXPECT_EQ(store->record, dnsRecord("Wi-Fi", {}));
    settle(coordinator.sync(false));
    ASSERT_EQ(network.writes.size(), 2);
    EXPECT_EQ(network.writes[0].arguments, QStringList{"9.9.9.9"});
    EXPECT_EQ(network.writes[1].arguments, QStringList{"Empty"});
    EXPECT_TRUE(network.service("Wi-Fi").servers.isEmpty());
}

// The record is the only copy of the Wi-Fi list, so it has to survive the failed restore. Patching
// USB LAN would replace it, which is why that service is left alone.
TEST_F(SystemDnsCoordinatorTest, AFailedRestoreKeepsTheRecordAndBlocksTheNextService)
{
    settle(coordinator.sync(true));
    network.failWritesOf = "Wi-Fi";
    network.defaultInterface = "en5";
    LogCapture log;
    settle(coordinator.resync());
    EXPECT_EQ(store->record, dnsRecord("Wi-Fi", {"192.168.1.1"}));
    EXPECT_EQ(network.service("USB LAN").servers, QStringList({"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(log.lines(), QStringList({"[APP] networksetup -setdnsservers exited with 1: cannot set",
                                        "[APP] Failed to restore the system DNS of Wi-Fi",
                                        "[APP] Skipped the system DNS update, Wi-Fi still holds it"}));

    // A later step tries again.
    network.failWritesOf.clear();
    // The default interface is still en5 here, so the restore must follow the service named in the
    // record and not the current route.
    settle(coordinator.sync(false));
    EXPECT_EQ(network.service("Wi-Fi").servers, QStringList{"192.168.1.1"});
    EXPECT_EQ(store->record, std::nullopt);
}

// The record is saved ahead of the write, so a refused write has to take it back. Otherwise the
// next sync(false) would restore a list that never changed. The one write counted at the end is
// the refused one.
TEST_F(SystemDnsCoordinatorTest, AFailedPatchLeavesNothingStored)
{
    LogCapture log;
    network.failWritesOf = "Wi-Fi";
    settle(coordinator.sync(true));
    EXPECT_EQ(store->record, std::nullopt);
    network.failWritesOf.clear();
    settle(coordinator.sync(false));
    EXPECT_EQ(network.writes.size(), 1); // nothing to restore
}

TEST_F(SystemDnsCoordinatorTest, AResyncPatchesAListTheSystemReset)
{
    settle(coordinator.sync(true));
    network.service("Wi-Fi").servers = {"192.168.1.254"};
    settle(coordinator.resync());
    ASSERT_EQ(network.writes.size(), 2);
    EXPECT_EQ(network.writes[1].arguments, QStringList({"192.168.1.254", "9.9.9.9"}));
    EXPECT_EQ(store->record, dnsRecord("Wi-Fi", {"192.168.1.254"}));
}

TEST_F(SystemDnsCoordinatorTest, StepsThatCannotSeeTheNetworkChangeNothing)
{
    LogCapture log;
    network.defaultInterface.clear();
    settle(coordinator.sync(true));
    network.defaultInterface = "en9"; // no service has it
    settle(coordinator.resync());
    EXPECT_TRUE(network.writes.isEmpty());
    EXPECT_EQ(store->record, std::nullopt);
    // One line for each step. The filter keeps other lines, such as one about a failed tool run,
    // out of the count.
    EXPECT_EQ(log.lines().filter("Skipped").size(), 2);
    EXPECT_TRUE(log.lines().contains("[APP] Skipped the system DNS update, no default network service"));
}

// The exception from the store must end as a log line inside the step. If it broke the chain, the
// second sync would never reach its write.
TEST_F(SystemDnsCoordinatorTest, AFailingStepIsReportedAndTheQueueGoesOn)
{
    store->failReads = true;
    LogCapture log;
    settle(coordinator.sync(true));
    EXPECT_EQ(log.lines(), QStringList{"[APP] System DNS update failed: the store is locked"});
    store->failReads = false;
    settle(coordinator.sync(true));
    EXPECT_EQ(network.writes.size(), 1);
}

// Runs of all tools are counted, not just writes, so a late step may not even read the network.
// The futures handed out after shutdown must still finish, or settle would not return.
TEST_F(SystemDnsCoordinatorTest, NothingIsQueuedAfterShutdown)
{
    settle(coordinator.sync(true));
    settle(coordinator.shutdown());
    const qsizetype runsAtShutdown = runner->runs.size();
    settle(coordinator.sync(true));
    settle(coordinator.resync());
    EXPECT_EQ(runner->runs.size(), runsAtShutdown);
    EXPECT_EQ(network.service("Wi-Fi").servers, QStringList{"192.168.1.1"});
}

// Leading blanks do not matter, but the rest of the line must be exactly two pieces parted by one
// blank. "interface: en0 extra" has three and gives nothing.
TEST(SystemDnsParsersTest, DefaultInterface)
{
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"   route to: default\ndestination: default\n  interface: en0\n      flags: <UP>\n", "en0"},
        {"interface: eth0", "eth0"},
        {"   route to: default\n", std::nullopt},
        {"", std::nullopt},
        {"  interface: en0 extra\n", std::nullopt},
        {"interface:  en0", std::nullopt}, // two blanks make three pieces
    };
    for (const auto &[output, interface] : cases)
        EXPECT_EQ(MacOS::parseDefaultInterface(output), interface) << output.toStdString();
}

// The device stands on the line below the name, so a match on the device leads back to the
// numbered line above it. A disabled service has "(*)" there, so en6 gives nothing although its
// device line matches, and "(3)" has no name to give.
TEST(SystemDnsParsersTest, ServiceName)
{
    const QString order = "An asterisk (*) denotes that a network service is disabled.\n"
                          "(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n\n"
                          "(2) USB 10/100 LAN\n(Hardware Port: USB 10/100 LAN, Device: en5)\n\n"
                          "(*) Bluetooth PAN\n(Hardware Port: Bluetooth PAN, Device: en6)\n";
    EXPECT_EQ(MacOS::parseServiceName("(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)", "en0"), "Wi-Fi");
    EXPECT_EQ(MacOS::parseServiceName(order, "en0"), "Wi-Fi");
    EXPECT_EQ(MacOS::parseServiceName(order, "en5"), "USB 10/100 LAN");
    EXPECT_EQ(MacOS::parseServiceName(order, "en6"), std::nullopt); // no numbered line
    EXPECT_EQ(MacOS::parseServiceName(order, "en9"), std::nullopt);
    EXPECT_EQ(MacOS::parseServiceName("(3)\n(Hardware Port: x, Device: en1)", "en1"), std::nullopt);
}

TEST(SystemDnsParsersTest, DnsServers)
{
    EXPECT_EQ(MacOS::parseDnsServers("There aren't any DNS Servers set on Wi-Fi.\n"), QStringList());
    EXPECT_EQ(MacOS::parseDnsServers("1.1.1.1\n8.8.8.8\n"), QStringList({"1.1.1.1", "8.8.8.8"}));
    // The zone after the percent sign belongs to the address and must come through whole.
    EXPECT_EQ(MacOS::parseDnsServers("fe80::1%en0"), QStringList{"fe80::1%en0"});
}

} // namespace
