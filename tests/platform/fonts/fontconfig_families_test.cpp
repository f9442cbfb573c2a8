/*
 * Checks that family names come from the fontconfig configuration in force, by pointing
 * FONTCONFIG_FILE at a file in a temporary folder. That file is rewritten under the same path
 * between two calls, so the second result also shows that the names are not kept from the first.
 */
#include "platform/fonts/fontconfig_families.h"

#include "tests/support/file_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString dejaVuFolder = QStringLiteral("/usr/share/fonts/truetype/dejavu");

// Points fontconfig at a configuration of the test's own while it lives.
class PrivateFontconfig
{
public:
    explicit PrivateFontconfig(const QString &configFile)
        : _previous(qgetenv("FONTCONFIG_FILE"))
    {
        qputenv("FONTCONFIG_FILE", QFile::encodeName(configFile));
    }
    ~PrivateFontconfig()
    {
        // Null means the variable was not set at all; one that was set but empty is put back as
        // empty.
        if (_previous.isNull())
            qunsetenv("FONTCONFIG_FILE");
        else
            qputenv("FONTCONFIG_FILE", _previous);
    }

private:
    QByteArray _previous;
};

TEST(FontconfigFamiliesTest, ListsTheFamiliesOfTheConfiguredFolders)
{
    if (!QDir(dejaVuFolder).exists())
        GTEST_SKIP() << "skipped: the DejaVu fonts (fonts-dejavu-core) are missing";
    QTemporaryDir dir;
    const QString config = dir.filePath("fonts.conf");
    filetest::put(config, ("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + dejaVuFolder + "</dir>\n  <cachedir>"
                           + dir.filePath("cache") + "</cachedir>\n</fontconfig>\n")
                              .toUtf8());
    // Declared after the folder, so the variable is restored before the file it names is deleted.
    PrivateFontconfig fontconfig(config);
    const QStringList names = fonts::fontconfigFamilyNames();
    EXPECT_TRUE(names.contains("DejaVu Sans")) << names.join(", ").toStdString();
    for (const QString &name : names)
        EXPECT_TRUE(name.startsWith("DejaVu")) << name.toStdString();

    // An empty configuration lists nothing, and is no failure.
    filetest::put(config, "<?xml version=\"1.0\"?>\n<fontconfig/>\n");
    EXPECT_EQ(fonts::fontconfigFamilyNames(), QStringList());
}

} // namespace
