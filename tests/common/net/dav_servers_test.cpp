/*
 * Checks the client's round trip and its handling of a refusal against independent server programs
 * instead of scripted replies. SetUp calls the start function of the current DavServerKind, which
 * yields a base address, a reason to skip or a failure. The tests build their DAVProps from that
 * address, so the same bodies run for each kind of server. Directory and process belong to the
 * fixture, so each test starts its own server on empty storage.
 */
#include "app/common/net/dav_client.h"
#include "app/common/net/network_errors.h"
#include "app/models/dav_props.h"
#include "tests/common/net/dav_test_servers.h"
#include "tests/common/net/network_test_support.h"
#include "tests/support/file_test_support.h"
#include "tests/support/test_env.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Uploads and downloads through real WebDAV servers on 127.0.0.1: rclone
// (Basic authorization) and lighttpd (Digest). Each is skipped when its
// program is missing.
namespace {

using davtest::kDavPassword;
using davtest::kDavUser;
using davtest::ServerProcess;

struct DavServerKind
{
    // Becomes part of the test name, so it must be unique and made of characters GoogleTest
    // accepts there, such as letters and digits.
    const char *name;
    // Starts the server for user "alice" with `password` below `root`;
    // gives the base address, or sets `skip` or `failure`.
    std::function<QString(ServerProcess &, const QString &root, QString &skip, QString &failure)> start;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DavServerKind; otherwise a parameter is printed as raw bytes.
void PrintTo(const DavServerKind &kind, std::ostream *out)
{
    *out << kind.name;
}

QByteArray randomBytes(qsizetype size)
{
    // May stay uninitialized because the loop writes each byte. bounded(256) excludes its limit
    // and gives 0 to 255.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

class RealDavServerTest : public ::testing::TestWithParam<DavServerKind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString skip;
        QString failure;
        base = GetParam().start(server, dir.path(), skip, failure);
        // A skip comes before the failure check: a program that is not installed must not count as
        // a failed test.
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    DAVProps props(const char *password) const
    {
        DAVProps p;
        p.uri = base;
        p.user = QString::fromUtf8(kDavUser);
        p.password = QString::fromUtf8(password);
        return p;
    }

    // Members are destroyed in reverse order, so the server stops before the directory it works in
    // is removed. Keep this one declared before the server.
    QTemporaryDir dir{testenv::homeDir() + QStringLiteral("/davserver-XXXXXX")};
    ServerProcess server;
    QString base;
};

TEST_P(RealDavServerTest, UploadAndDownloadKeepEveryByte)
{
    const DAVClient client(props(kDavPassword));
    EXPECT_EQ(runTask(client.ping()).value, true);
    const QString local = dir.filePath(QStringLiteral("backup.zip"));
    const QString fetched = dir.filePath(QStringLiteral("restore/download.zip"));
    // The second upload finds the folder made and replaces the file.
    for (const qsizetype size : {qsizetype(300'000), qsizetype(4'097)}) {
        // The second file is smaller, 4'097 bytes after 300'000. If the old one were overwritten
        // without being cut, on the server or in the fetched copy, its tail would remain and the
        // comparison would fail.
        const QByteArray bytes = randomBytes(size);
        filetest::put(local, bytes);
        const auto uploaded = runTask(client.upload(local));
        ASSERT_TRUE(uploaded.value) << compactError(uploaded.error).toStdString();
        const auto downloaded = runTask(client.download(fetched));
        ASSERT_TRUE(downloaded.value) << compactError(downloaded.error).toStdString();
        EXPECT_EQ(filetest::contentOf(fetched), bytes) << size;
    }
}

// The same 401 is expected under both schemes, although with Digest it arrives only after the
// challenge has been answered once.
TEST_P(RealDavServerTest, AWrongPasswordIsDenied)
{
    const DAVClient client(props("wrong"));
    const QString local = dir.filePath(QStringLiteral("backup.zip"));
    // The file has to exist, so that a failure to read it cannot stand in for the refusal.
    filetest::put(local, "zip");
    const auto outcome = runTask(client.upload(local));
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const DAVException &e) {
        EXPECT_EQ(e.statusCode(), 401) << e.what();
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(networkErrorMessage(outcome.error),
              QStringLiteral("The server denied access (HTTP 401). The link may have expired, or the credentials "
                             "are wrong"));
}

INSTANTIATE_TEST_SUITE_P(Servers, RealDavServerTest,
                         ::testing::Values(DavServerKind{"rcloneBasic", &davtest::startRclone},
                                           DavServerKind{"lighttpdDigest", &davtest::startLighttpd}),
                         [](const ::testing::TestParamInfo<DavServerKind> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
