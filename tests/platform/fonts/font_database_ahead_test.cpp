#include "platform/fonts/font_database_ahead.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The GUI test programs' fonts: DejaVu Sans, also the application's font.
TEST(FontDatabaseAheadTest, LooksTheFontsUpOnAThreadOfItsOwnAndIsDoneWhenItGoes)
{
    const std::thread::id ui = std::this_thread::get_id();
    std::thread::id ranOn;
    QStringList listed;
    {
        const fonts::FontDatabaseAhead ahead([&] {
            ranOn = std::this_thread::get_id();
            listed = QFontDatabase::families();
            QFont theme;
            theme.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
            return QList<QFont>{theme};
        });
    }
    // The destructor waited for the thread.
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, ui);
    EXPECT_TRUE(listed.contains(QStringLiteral("DejaVu Sans"))) << listed.join(", ").toStdString();

    // The UI thread then sets the same fonts as ever.
    QFont theme;
    theme.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    EXPECT_EQ(QFontInfo(theme).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(QFontInfo(QFont()).family(), QStringLiteral("DejaVu Sans"));
}

} // namespace
