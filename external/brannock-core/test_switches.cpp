/*
 * Reads the test variables into a TestSwitches value and, from its stderr fields, writes a
 * prepared text in two pieces. fromEnvironment() takes the variables as they stand at the call, so
 * later changes need another call. writeTestStderr() works from the value passed in and blocks its
 * thread during the pause.
 */
#include "external/brannock-core/test_switches.h"

#include <QThread>

#include <unistd.h>

namespace brannock {

namespace {

// Unset, unreadable, zero and negative values all give 0.
int envNumber(const char *name)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : 0;
}

// Other text counts as on, even "off".
bool envFlag(const char *name)
{
    const QByteArray value = qgetenv(name).trimmed().toLower();
    return !value.isEmpty() && value != "0" && value != "false" && value != "no";
}

void writeAll(const char *data, qsizetype size)
{
    while (size > 0) {
        // write() may take fewer bytes than asked, so the loop continues after the part written.
        const ssize_t written = ::write(STDERR_FILENO, data, size_t(size));
        if (written <= 0)
            return;
        data += written;
        size -= written;
    }
}

} // namespace

TestSwitches TestSwitches::fromEnvironment()
{
    TestSwitches s;
    s.neverConnect = envFlag("BRANNOCK_TEST_NEVER_CONNECT");
    s.connectDelayMs = envNumber("BRANNOCK_TEST_CONNECT_DELAY_MS");
    s.ignoreSigterm = envFlag("BRANNOCK_TEST_IGNORE_SIGTERM");
    s.exitAfterRequests = envNumber("BRANNOCK_TEST_EXIT_AFTER_REQUESTS");
    s.answerDelayMs = envNumber("BRANNOCK_TEST_ANSWER_DELAY_MS");
    s.stderrBytes = qgetenv("BRANNOCK_TEST_STDERR");
    // 0 is a valid offset, so an unset variable must stay distinct as -1.
    if (qEnvironmentVariableIsSet("BRANNOCK_TEST_STDERR_SPLIT"))
        s.stderrSplit = qEnvironmentVariableIntValue("BRANNOCK_TEST_STDERR_SPLIT");
    const QString table = qEnvironmentVariable("BRANNOCK_TEST_SERVICE_URLS");
    for (const QString &entry : table.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(u'=');
        // The first '=' splits, so a URL may hold more of them.
        if (eq > 0)
            s.serviceUrls.insert(entry.left(eq).trimmed(), entry.mid(eq + 1).trimmed());
    }
    return s;
}

void writeTestStderr(const TestSwitches &switches)
{
    const QByteArray &bytes = switches.stderrBytes;
    if (bytes.isEmpty())
        return;
    // By default seven bytes split into 3 and 4.
    qsizetype split = switches.stderrSplit >= 0 ? switches.stderrSplit : bytes.size() / 2;
    split = std::clamp<qsizetype>(split, 0, bytes.size());
    writeAll(bytes.constData(), split);
    // A pause, so that the reader sees two chunks rather than one.
    QThread::msleep(100);
    writeAll(bytes.constData() + split, bytes.size() - split);
}

} // namespace brannock
