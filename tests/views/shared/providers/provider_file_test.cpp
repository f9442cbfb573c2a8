/*
 * Checks how a provider's file is classified, decoded and read. Probing sorts a path into text,
 * rule set or binary from the first bytes of its file, decoding accepts strict UTF-8 only, and
 * reading joins that decoding with a check that the path stays in the home folder. The probing and
 * reading tests build real files and links on disk, because the rules on links and ".." depend on
 * how the file system resolves them. A path that leads out probes as binary and raises an
 * exception when read.
 */
#include "app/views/shared/providers/provider_file.h"

#include "app/foundation/base/message_exception.h"
#include "app/l10n/l10n.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace providerfiletest {

// A core home folder, and a folder beside it that the core does not own.
struct Folders
{
    // Declared first because the two paths below are built from it. Destroying it removes the
    // whole tree, with every file and link a case has made.
    QTemporaryDir base;
    QString home = base.filePath(QStringLiteral("home"));
    QString outside = base.filePath(QStringLiteral("outside"));

    Folders()
    {
        QDir().mkpath(home);
        QDir().mkpath(outside);
    }
    [[nodiscard]] QString inHome(const QString &name) const { return home + u'/' + name; }
};

QByteArray repeated(char c, qsizetype n)
{
    return QByteArray(n, c);
}

QByteArray ruleSetBytes()
{
    // The length is given because the magic is raw bytes and not a string with an end mark. The
    // zero bytes added next would make any other file binary, so a rule-set result shows that the
    // magic is looked at before the search for zero bytes.
    QByteArray bytes(reinterpret_cast<const char *>(kRuleSetMagic), 4);
    bytes += QByteArray("\0\0\x01\x02", 4);
    return bytes;
}

// Each case makes its own files through the function, which runs only when its turn comes and gets
// the folders of that case.
struct ProbeCase
{
    const char *what;
    // Makes the file and gives the path to probe; nothing for no path.
    std::function<std::optional<QString>(const Folders &)> make;
    ProviderFile expected;
};

TEST(ProviderFileProbe, FollowsTheRulesOnTheFirstBytes)
{
    const QList<ProbeCase> cases = {
        {"no path", [](const Folders &) { return std::nullopt; }, ProviderFile::binary},
        {"an empty path", [](const Folders &) { return QString(); }, ProviderFile::binary},
        {"a missing file", [](const Folders &f) { return f.inHome(QStringLiteral("proxies/new.yaml")); },
         ProviderFile::text},
        {"the rule-set magic",
         [](const Folders &f) {
             filetest::put(f.inHome(QStringLiteral("set.mrs")), ruleSetBytes());
             return f.inHome(QStringLiteral("set.mrs"));
         },
         ProviderFile::ruleSet},
        {"the magic cut short",
         [](const Folders &f) {
             // Three of the four magic bytes are not enough for a rule set, so the file falls
             // through to the other rules.
             filetest::put(f.inHome(QStringLiteral("cut.mrs")), ruleSetBytes().left(3));
             return f.inHome(QStringLiteral("cut.mrs"));
         },
         ProviderFile::text},
        {"a 0 byte at the last probed place",
         [](const Folders &f) {
             // With n probed bytes, this zero sits at index n - 1, the last one looked at. The
             // next case puts it at index n, the first one left out, so together they fix the
             // limit exactly.
             filetest::put(f.inHome(QStringLiteral("zero.bin")),
                           repeated('a', kProviderProbeBytes - 1) + QByteArray(1, '\0'));
             return f.inHome(QStringLiteral("zero.bin"));
         },
         ProviderFile::binary},
        {"a 0 byte beyond the probed bytes",
         [](const Folders &f) {
             filetest::put(f.inHome(QStringLiteral("late.txt")),
                           repeated('a', kProviderProbeBytes) + QByteArray(1, '\0'));
             return f.inHome(QStringLiteral("late.txt"));
         },
         ProviderFile::text},
        {"a plain text file",
         [](const Folders &f) {
             filetest::put(f.inHome(QStringLiteral("p.yaml")), "proxies:\n  - name: a\n");
             return f.inHome(QStringLiteral("p.yaml"));
         },
         ProviderFile::text},
        {"an empty file",
         [](const Folders &f) {
             // No bytes means no zero byte either, so an empty file is text that can be edited.
             filetest::put(f.inHome(QStringLiteral("empty.yaml")), {});
             return f.inHome(QStringLiteral("empty.yaml"));
         },
         ProviderFile::text},
        {"an unreadable file (a folder)",
         [](const Folders &f) {
             // A folder exists but cannot be read as a file. It must not be treated like a missing
             // file, which counts as text.
             QDir().mkpath(f.inHome(QStringLiteral("folder.yaml")));
             return f.inHome(QStringLiteral("folder.yaml"));
         },
         ProviderFile::binary},
        {"a text file outside the home folder",
         [](const Folders &f) {
             filetest::put(f.outside + QStringLiteral("/secret.txt"), "token\n");
             return f.home + QStringLiteral("/../outside/secret.txt");
         },
         ProviderFile::binary},
        {"a link in the home folder to a file outside",
         [](const Folders &f) {
             filetest::put(f.outside + QStringLiteral("/secret.txt"), "token\n");
             QFile::link(f.outside + QStringLiteral("/secret.txt"), f.inHome(QStringLiteral("link.yaml")));
             return f.inHome(QStringLiteral("link.yaml"));
         },
         ProviderFile::binary},
        {"a dangling link out of the home folder",
         [](const Folders &f) {
             // The link's target does not exist, so a plain check for existence would call the
             // file missing and give text. The link itself has to be resolved to see that it leads
             // outside.
             QFile::link(f.outside + QStringLiteral("/later.txt"), f.inHome(QStringLiteral("dangling.yaml")));
             return f.inHome(QStringLiteral("dangling.yaml"));
         },
         ProviderFile::binary},
        {"\"..\" after a link in the home folder that leads out",
         [](const Folders &f) {
             filetest::put(f.outside + QStringLiteral("/secret.txt"), "token\n");
             QDir().mkpath(f.outside + QStringLiteral("/deeper"));
             // Shortened as text, out/../secret.txt becomes secret.txt in the home folder, a
             // missing file that would probe as text. The file system follows the link first, so
             // ".." is the parent of outside/deeper and the path reaches outside/secret.txt.
             QFile::link(f.outside + QStringLiteral("/deeper"), f.inHome(QStringLiteral("out")));
             return f.inHome(QStringLiteral("out/../secret.txt"));
         },
         ProviderFile::binary},
        {"a link inside the home folder",
         [](const Folders &f) {
             filetest::put(f.inHome(QStringLiteral("real.yaml")), "a: 1\n");
             // Links as such are not refused: this one stays in the home folder, so its target's
             // content decides.
             QFile::link(f.inHome(QStringLiteral("real.yaml")), f.inHome(QStringLiteral("alias.yaml")));
             return f.inHome(QStringLiteral("alias.yaml"));
         },
         ProviderFile::text},
    };
    for (const ProbeCase &c : cases) {
        SCOPED_TRACE(c.what);
        Folders folders;
        const std::optional<QString> path = c.make(folders);
        // The direct call and the task must agree on every case.
        EXPECT_EQ(probeProviderFile(folders.home, path), c.expected);
        EXPECT_EQ(awaitTask(probeProviderFileTask(folders.home, path)), c.expected);
    }
}

struct DecodeCase
{
    const char *what;
    QByteArray bytes;
    std::optional<QString> expected;
};

TEST(ProviderFileDecode, AcceptsOnlyStrictUtf8)
{
    // The accepted forms take two, three and four bytes. The overlong ones, c0 af and e0 80 af,
    // both spell the slash, 2f, with more bytes than it needs. The sequence ed a0 80 would be
    // U+D800 and ed bf bf U+DFFF, surrogates that UTF-8 does not allow. After e2 two more bytes
    // must follow, but the cut case has one. No bytes at all decode to an empty text, not to a
    // refusal.
    const QList<DecodeCase> cases = {
        {"ascii", "a: 1\n", QStringLiteral("a: 1\n")},
        {"multi-byte forms", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", QString::fromUtf8("é€😀")},
        {"nothing", {}, QString()},
        {"an overlong slash", "a\xc0\xaf", std::nullopt},
        {"an overlong three-byte form", "\xe0\x80\xaf", std::nullopt},
        {"a lone high surrogate", "\xed\xa0\x80", std::nullopt},
        {"a lone low surrogate", "x\xed\xbf\xbf", std::nullopt},
        {"a cut sequence at the end", "ok\xe2\x82", std::nullopt},
        {"a Latin-1 byte", "caf\xe9", std::nullopt},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeProviderFile(c.bytes), c.expected);
    }
}

TEST(ProviderFileRead, GivesTheTextOrSaysWhyNot)
{
    Folders folders;
    filetest::put(folders.inHome(QStringLiteral("p.yaml")), "payload: [a]\n");
    filetest::put(folders.inHome(QStringLiteral("latin.yaml")), "caf\xe9\n");
    filetest::put(folders.outside + QStringLiteral("/secret.txt"), "token\n");
    QFile::link(folders.outside + QStringLiteral("/secret.txt"), folders.inHome(QStringLiteral("link.yaml")));

    EXPECT_EQ(awaitTask(readProviderText(folders.home, folders.inHome(QStringLiteral("p.yaml")))),
              QStringLiteral("payload: [a]\n"));
    // Neither the file nor its folder exists, and the read still gives an empty text.
    EXPECT_EQ(awaitTask(readProviderText(folders.home, folders.inHome(QStringLiteral("none/missing.yaml")))),
              QString());

    // The exception is caught by hand because its message is checked too. Reaching the line after
    // the call means that nothing was thrown.
    try {
        awaitTask(readProviderText(folders.home, folders.inHome(QStringLiteral("latin.yaml"))));
        ADD_FAILURE() << "malformed UTF-8 was read";
    } catch (const MessageException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), currentAppLocalizations().nonTextProviderFile());
    }
    QDir().mkpath(folders.outside + QStringLiteral("/deeper"));
    QFile::link(folders.outside + QStringLiteral("/deeper"), folders.inHome(QStringLiteral("out")));
    // Makes sure that this path really leads to a file. No secret.txt is made in the home folder,
    // so it can only be the one outside, reached through the link.
    ASSERT_TRUE(QFile::exists(folders.inHome(QStringLiteral("out/../secret.txt"))));
    // Three ways out of the home folder: "..", a link to a file, and ".." after a link to a
    // folder. A reader that took one of them for a missing file would return an empty text instead
    // of throwing.
    for (const QString &outside : {folders.home + QStringLiteral("/../outside/secret.txt"),
                                   folders.inHome(QStringLiteral("link.yaml")),
                                   folders.inHome(QStringLiteral("out/../secret.txt"))}) {
        SCOPED_TRACE(outside.toStdString());
        EXPECT_THROW(awaitTask(readProviderText(folders.home, outside)), MessageException);
    }
}

} // namespace providerfiletest
