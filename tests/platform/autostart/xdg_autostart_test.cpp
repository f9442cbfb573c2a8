/*
 * Checks the desktop entry that starts the program at login: its text, how an existing entry is
 * read, and how the switch behaves on a real folder. The first two tests call free functions on
 * plain text. The others go through one XdgAutostart object with XDG_CONFIG_HOME pointed at a
 * fresh folder, and compare the object's answer with what lies on disk. Refused changes are
 * checked by a shared helper that compares the state before and after.
 */
#include "platform/autostart/xdg_autostart.h"

#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct QuotingCase
{
    const char *name;
    QString program;
    // The Exec value as the file holds it.
    QString execLine;
};

TEST(AutostartEntryTest, ExecQuotesTheProgramPathAndEscapesItForTheFile)
{
    // Two layers of escaping add up here. Quoting for Exec puts a backslash before a quote,
    // dollar, backtick or backslash; the file's own string rules then double each backslash. So
    // `a"b` becomes `a\"b` and then `a\\"b`, and the one backslash in `a\b` ends up as four. A
    // percent sign is doubled because Exec uses it for field codes.
    const QuotingCase cases[] = {
        {"plain", "/usr/bin/larkmoor", R"("/usr/bin/larkmoor")"},
        {"space", "/opt/my apps/larkmoor", R"("/opt/my apps/larkmoor")"},
        {"double quote", R"(/opt/a"b/larkmoor)", R"("/opt/a\\"b/larkmoor")"},
        {"dollar and backtick", "/opt/$x`y`/larkmoor", R"("/opt/\\$x\\`y\\`/larkmoor")"},
        {"backslash", R"(/opt/a\b/larkmoor)", R"("/opt/a\\\\b/larkmoor")"},
        {"percent", "/opt/100%/larkmoor", R"("/opt/100%%/larkmoor")"},
        {"newline", "/opt/a\nb/larkmoor", R"("/opt/a\nb/larkmoor")"},
    };
    for (const QuotingCase &c : cases) {
        const QString text = QString::fromUtf8(autostart::entryText(c.program, "Larkmoor"));
        // Whole lines are compared, so an extra character fails, and so does a raw newline in the
        // path, which would cut the line in two.
        EXPECT_TRUE(text.split(u'\n').contains("Exec=" + c.execLine)) << c.name << "\n" << text.toStdString();
    }
}

TEST(AutostartEntryTest, OnlyHiddenTrueInTheMainGroupSwitchesTheEntryOff)
{
    // Spaces around the key and value do not matter, but the value's case does. A comment, a key
    // with a language tag and a key in another group each leave the entry on.
    const std::pair<const char *, bool> cases[] = {
        {"[Desktop Entry]\nExec=x\n", false},
        {"[Desktop Entry]\nHidden=true\n", true},
        {"[Desktop Entry]\n  Hidden = true  \n", true},
        {"[Desktop Entry]\nHidden=false\n", false},
        {"[Desktop Entry]\nHidden=True\n", false},
        {"[Desktop Entry]\n# Hidden=true\n", false},
        {"[Desktop Entry]\nHidden[de]=true\n", false},
        {"[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n", false},
    };
    for (const auto &[text, hidden] : cases)
        EXPECT_EQ(autostart::isHiddenEntry(text), hidden) << text;
}

// Points XDG_CONFIG_HOME at a fresh folder for one test.
class XdgAutostartTest : public ::testing::Test
{
protected:
    QTemporaryDir config{testenv::homeDir() + "/config-XXXXXX"};
    // Read when the fixture is built, before SetUp() changes the variable, so that TearDown() can
    // put it back.
    QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Built before SetUp() points the variable at the fresh folder, so the object has to look the
    // folder up at each use and not keep it from its construction.
    XdgAutostart item{"/opt/Lark Moor/larkmoor"};

    void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous); }

    [[nodiscard]] QString folder() const { return config.path() + "/autostart"; }
    [[nodiscard]] QStringList folderEntries() const
    {
        // Hidden names are listed too, so a leftover file that starts with a dot would be noticed.
        // A folder that does not exist gives an empty list.
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The change fails with a text that names the place, and nothing in the
    // folder changes.
    void expectRefused(bool enable)
    {
        const bool before = item.isEnabled();
        const QStringList entriesBefore = folderEntries();
        try {
            item.setEnabled(enable);
            // This does not end the helper, so the state and the folder are still compared below.
            ADD_FAILURE() << "no failure";
        } catch (const LoginItemError &error) {
            EXPECT_TRUE(error.message().contains(folder())) << error.what();
        }
        EXPECT_EQ(item.isEnabled(), before);
        EXPECT_EQ(folderEntries(), entriesBefore);
    }
    static void writeFile(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(XdgAutostartTest, TheEntryAppearsAndDisappearsWithTheSwitch)
{
    EXPECT_EQ(item.entryPath(), folder() + "/larkmoor.desktop");
    EXPECT_FALSE(item.isEnabled());

    item.setEnabled(true);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(folderEntries(), QStringList{"larkmoor.desktop"});
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The file must match entryText() byte for byte, which ties this test to the quoting cases
    // above.
    EXPECT_EQ(entry.readAll(), autostart::entryText("/opt/Lark Moor/larkmoor", "Larkmoor"));

    item.setEnabled(false);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(folderEntries().isEmpty());
    // Removing what is not there is no failure.
    item.setEnabled(false);
}

TEST_F(XdgAutostartTest, ChangesMadeOutsideTheProgramAreSeen)
{
    item.setEnabled(true);
    // The entry is changed behind the object's back, so isEnabled() must ask the disk and not
    // remember the last setEnabled().
    ASSERT_TRUE(QFile::remove(item.entryPath()));
    EXPECT_FALSE(item.isEnabled());

    // The file is there but says Hidden=true, which counts as off; switching on has to get past
    // that and not stop at finding a file.
    writeFile(item.entryPath(), "[Desktop Entry]\nType=Application\nExec=/opt/x\nHidden=true\n");
    EXPECT_FALSE(item.isEnabled());
    item.setEnabled(true);
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(XdgAutostartTest, ARelativeConfigHomeFallsBackToTheHomeFolder)
{
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(autostart::autostartFolder(), QDir::homePath() + "/.config/autostart");
    // An empty value is treated like a relative one.
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(autostart::autostartFolder(), QDir::homePath() + "/.config/autostart");
}

TEST_F(XdgAutostartTest, AnOccupiedPlaceRefusesTheChangeAndLeavesTheStateAsItWas)
{
    // In the first case a plain file stands where the folder should be, so no entry can be
    // created. In the second the entry's name belongs to a folder with something in it, which
    // cannot be removed as a file. The flag is both the change to try and the choice of obstacle.
    const std::pair<const char *, bool> cases[] = {{"the folder's place holds a file", true},
                                                   {"the entry's place holds a folder", false}};
    for (const auto &[name, enable] : cases) {
        SCOPED_TRACE(name);
        if (enable)
            writeFile(folder(), "x");
        else
            QDir().mkpath(item.entryPath() + "/inside");
        expectRefused(enable);
        // Clears the place for the next case, whether a file or a folder stands there. The casts
        // give both branches the same type.
        QFileInfo(folder()).isDir() ? (void)QDir(folder()).removeRecursively() : (void)QFile::remove(folder());
    }
}

TEST_F(XdgAutostartTest, AReadOnlyFolderRefusesBothChanges)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    QDir().mkpath(folder());
    // Without the write permission the folder can still be listed, but no entry can be added or
    // removed.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
    expectRefused(true);

    // Writing is allowed for a moment so that there is an entry whose removal can be refused.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    item.setEnabled(true);
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);
    expectRefused(false);
    // Gives the write permission back so that the temporary directory can be cleaned up.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
