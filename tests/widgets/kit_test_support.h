#pragma once

// Small pieces the tests of the kit's buttons, cards and chips share.

#include "app/models/glyph_record.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace kittest {

// A plain round glyph for buttons whose icon does not matter.
inline const Glyph &dotGlyph()
{
    static const Glyph glyph({GlyphCircle{.cx = 12, .cy = 12, .radius = 6}});
    return glyph;
}

// Makes the window active, so that focus and Tab behave as on a desktop.
inline void activate(QWidget &window)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

} // namespace kittest

#include "platform/colour/color_scheme.h"
#include "platform/ui/controls/view.h"
#include "tests/support/screen_scene.h"

#include <QPainter>

#include <functional>

namespace kittest {

// The page behind the pieces: the surface of the look.
class Surface final : public ui::View
{
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }
};

// A surface laid out in `direction`.
inline Surface *pageIn(Qt::LayoutDirection direction)
{
    auto *page = new Surface;
    page->setLayoutDirection(direction);
    return page;
}

struct Variant
{
    colour::Brightness brightness;
    Qt::LayoutDirection direction;
};

// `name-light-ltr`, `name-dark-rtl`, ...
inline QString goldenName(const char *name, const Variant &v)
{
    return QString::fromLatin1(name) + (v.brightness == colour::Brightness::dark ? "-dark" : "-light")
           + (v.direction == Qt::RightToLeft ? "-rtl" : "-ltr");
}

// Compares the page in the light look, then again after a live switch to
// the dark one (which must match a fresh dark render). `relook` gives the
// page's plain content its new colours, as a screen would.
inline void expectLightThenDark(ScreenScene &scene, const char *name, Qt::LayoutDirection direction,
                                const std::function<void()> &relook = {})
{
    if (relook)
        relook();
    scene.expectLooksLike(goldenName(name, {colour::Brightness::light, direction}));
    scene.setBrightness(colour::Brightness::dark);
    if (relook)
        relook();
    scene.expectLooksLike(goldenName(name, {colour::Brightness::dark, direction}));
}

// Compares the window as it is painted now, without settling the motion.
inline void expectFrameLooksLike(ScreenScene &scene, const QString &name)
{
    QCoreApplication::sendPostedEvents();
    QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    const GoldenCheck check = checkGolden(image, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << name.toStdString() << ": " << check.message.toStdString();
}

} // namespace kittest
