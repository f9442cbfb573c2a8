/*
 * Builds small pages of surface boxes and of text boxes with a held scale, and checks how they
 * look in light and dark. Each test fills a column, mounts it in a fresh ScreenScene at a fixed
 * size and passes a picture name to expectLooksLike, so the page is complete before the mount.
 */
#include "app/widgets/boxes/surface_box.h"
#include "app/widgets/boxes/text_scale_box.h"
#include "app/widgets/text/text.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace surfaceboxesscreens {

using kittest::Surface;

const colour::Brightness kBrightnesses[] = {colour::Brightness::light, colour::Brightness::dark};

// Light pictures keep the bare name, so "surface-box" pairs with "surface-box-dark".
QString named(const char *name, colour::Brightness brightness)
{
    return QString::fromLatin1(name) + (brightness == colour::Brightness::dark ? QStringLiteral("-dark") : QString());
}

TooltipText *line(const QString &text)
{
    return new TooltipText({.text = text, .maxLines = 2});
}

// Two surfaces of different roles, radii and paddings: the fill follows the
// superellipse and the child sits inside the padding.
TEST(SurfaceBoxScreens, RolesRadiiAndPaddings)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("widgets", {.brightness = brightness});
        auto *page = new Surface;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(16);
        // The role is a pointer to a ColorScheme member and not a colour, so the same options fit
        // both brightnesses. The bottom padding of 8 against 16 elsewhere makes mixed-up sides
        // visible.
        auto *low = new SurfaceBox(
            {.role = &colour::ColorScheme::surfaceContainerLow, .radius = 20, .padding = QMargins(16, 16, 16, 8)});
        low->setChild(line(QStringLiteral("Surface container low, radius 20, padded 16 16 16 8")));
        auto *high = new SurfaceBox(
            {.role = &colour::ColorScheme::secondaryContainer, .radius = 12, .padding = QMargins(12, 6, 12, 6)});
        high->setChild(line(QStringLiteral("Secondary container, radius 12")));
        column->addWidget(low);
        column->addWidget(high);
        column->addStretch(1);
        scene.mount(page, QSize(320, 170));
        scene.expectLooksLike(named("surface-box", brightness));
    }
}

// The window's text at 140 %: a box held at 100 % keeps its lines at their
// size, and boxes at 80 % and 140 % lay out at their own scale.
TEST(TextScaleBoxScreens, HeldScalesUnderALargeWindowText)
{
    for (const auto brightness : kBrightnesses) {
        ScreenScene scene("widgets", {.brightness = brightness, .textScale = 1.4});
        auto *page = new Surface;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addWidget(line(QStringLiteral("The window's text, 140%")));
        // The 1.4 box repeats the window's own scale, so its line must match the first one in
        // size; if the two scales were multiplied it would come out at 1.96.
        for (const double scale : {1.0, 0.8, 1.4}) {
            auto *box = new TextScaleBox(scale);
            box->setChild(line(QStringLiteral("Held at %1%").arg(qRound(scale * 100))));
            column->addWidget(box);
        }
        column->addStretch(1);
        scene.mount(page, QSize(320, 200));
        scene.expectLooksLike(named("text-scale-box", brightness));
    }
}

} // namespace surfaceboxesscreens
