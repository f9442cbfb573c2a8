#pragma once

// Switches that make the stand-in misbehave on purpose, read once from
// variables named BRANNOCK_TEST_*. The app's tests use them to drive its core
// channel through slow, silent or dying cores.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace brannock {

struct TestSwitches
{
    bool neverConnect = false;        // BRANNOCK_TEST_NEVER_CONNECT=1
    int connectDelayMs = 0;           // BRANNOCK_TEST_CONNECT_DELAY_MS=N
    bool ignoreSigterm = false;       // BRANNOCK_TEST_IGNORE_SIGTERM=1
    int exitAfterRequests = 0;        // BRANNOCK_TEST_EXIT_AFTER_REQUESTS=N (0: never)
    int answerDelayMs = 0;            // BRANNOCK_TEST_ANSWER_DELAY_MS=N
    QByteArray stderrBytes;           // BRANNOCK_TEST_STDERR: written in two writes
    int stderrSplit = -1;             // BRANNOCK_TEST_STDERR_SPLIT: offset of the second write
    // BRANNOCK_TEST_SERVICE_URLS="id=url;id=url": replaces the service table.
    QHash<QString, QString> serviceUrls;

    [[nodiscard]] static TestSwitches fromEnvironment();
};

// Writes the configured bytes to standard error in two separate writes.
void writeTestStderr(const TestSwitches &switches);

} // namespace brannock
