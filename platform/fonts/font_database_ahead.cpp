#include "platform/fonts/font_database_ahead.h"

#include "platform/fonts/fontconfig_families.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace fonts {

namespace {

// Looks the font's engine up on this thread, which fills the database's
// fallback families for its family, style and script on the way.
void lookUp(const QFont &font)
{
    (void)QFontMetricsF(font).height();
}

} // namespace

FontDatabaseAhead::FontDatabaseAhead(std::function<QList<QFont>()> fonts)
{
    // Read on the UI thread: the platform theme makes its fonts on first use.
    // A font of its own, not a copy sharing the application font's engines
    // with another thread.
    QFont application;
    application.setFamilies(QGuiApplication::font().families());
    _thread = std::jthread([application = std::move(application), fonts = std::move(fonts)] {
        waitForDefaultConfiguration();
        (void)QFontDatabase::families();
        lookUp(application);
        for (const QFont &font : fonts())
            lookUp(font);
    });
}

FontDatabaseAhead::~FontDatabaseAhead() = default;

} // namespace fonts
