// Decryption of age-encrypted profiles through Debian's age tool.

#include "tests/external/brannock-core/core_harness.h"
#include "tests/external/brannock-core/local_servers.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace brannocktest {
namespace {

// Gives each test a connected core, two key pairs and a profile encrypted for the first pair. Keys
// and profile live in the harness's temporary folder.
class BrannockAge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so a missing tool shows up
        // as this message and not as a decryption failure.
        for (const char *name : {"age", "age-keygen"})
            ASSERT_FALSE(tool(QString::fromLatin1(name)).isEmpty()) << name << " is missing: run scripts/install-deps.sh";
        ASSERT_TRUE(core.waitConnected());
        // Order matters: makeKey stores the recipient of the first key it makes, so the profile
        // opens with key.txt and not with other.txt.
        secretKey = makeKey(QStringLiteral("key.txt"));
        otherKey = makeKey(QStringLiteral("other.txt"));
        const QString plain = QDir(core.folder()).filePath(QStringLiteral("plain.yaml"));
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(plainText);
        // Closing flushes the text to disk before the age process reads the file.
        file.close();
        encrypted = QDir(core.folder()).filePath(QStringLiteral("profile.age"));
        // Starts at -1 so that a run which never reports an exit code fails the check below.
        int code = -1;
        run(tool(QStringLiteral("age")), {QStringLiteral("--encrypt"), QStringLiteral("--recipient"), recipient,
                                          QStringLiteral("--output"), encrypted, plain},
            &code);
        ASSERT_EQ(code, 0);
    }

    QString makeKey(const QString &name)
    {
        const QString path = QDir(core.folder()).filePath(name);
        int code = -1;
        run(tool(QStringLiteral("age-keygen")), {QStringLiteral("--output"), path}, &code);
        EXPECT_EQ(code, 0);
        // Derives the public recipient from the key file just once; a second call must not replace
        // it, or otherKey would become the right key.
        if (recipient.isEmpty())
            recipient = QString::fromUtf8(run(tool(QStringLiteral("age-keygen")), {QStringLiteral("-y"), path})).trimmed();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The key file can hold other lines beside the key, so the line is picked by its prefix.
        // Splitting has already removed the newline.
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("AGE-SECRET-KEY-"))
                return QString::fromUtf8(line);
        }
        return {};
    }

    // Looks in the folder the harness hands the core as TMPDIR. Hidden entries count, so a
    // leftover dot file is noticed too.
    [[nodiscard]] bool temporaryFolderEmpty() const
    {
        return QDir(QDir(core.folder()).filePath(QStringLiteral("tmp")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .isEmpty();
    }

    CoreHarness core;
    QString secretKey;
    QString otherKey;
    QString recipient;
    QString encrypted;
    const QByteArray plainText = "mixed-port: 7890\nmode: rule\n";
};

TEST_F(BrannockAge, DecryptsWithTheRightKeyAndLeavesNoKeyFileBehind)
{
    const Json text = core.result("decryptConfig", {{"path", encrypted.toStdString()},
                                                    {"age-secret-key", secretKey.toStdString()}});
    EXPECT_EQ(text, plainText.toStdString());
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(BrannockAge, FailuresAreErrorObjectsThatNeverShowTheKey)
{
    struct Case
    {
        const char *name;
        QString path;
        QString key;
    };
    const std::vector<Case> cases = {
        {"the wrong key", encrypted, otherKey},
        {"not an age key", encrypted, QStringLiteral("hunter2-not-a-key")},
        {"an empty key", encrypted, QString()},
        {"a missing file", encrypted + QStringLiteral(".gone"), secretKey},
    };
    for (const Case &c : cases) {
        // Uses call, because result would record a test failure for an error answer, which is what
        // is wanted here.
        const Json answer = core.call("decryptConfig", {{"path", c.path.toStdString()},
                                                        {"age-secret-key", c.key.toStdString()}});
        ASSERT_TRUE(answer["error"].is_object()) << c.name;
        EXPECT_EQ(answer["error"]["code"], "decrypt_failed") << c.name;
        const std::string message = answer["error"]["message"];
        // Searching for an empty string succeeds at position 0, so the empty key would fail this
        // check whatever the message said.
        if (!c.key.isEmpty()) {
            EXPECT_EQ(message.find(c.key.toStdString()), std::string::npos) << c.name;
        }
        EXPECT_TRUE(temporaryFolderEmpty()) << c.name;
    }
    // Covers the standard error gathered over all the cases, for the right key as well as the
    // wrong one.
    for (const QString &key : {secretKey, otherKey})
        EXPECT_FALSE(core.standardError().contains(key.toUtf8()));
}

} // namespace
} // namespace brannocktest
