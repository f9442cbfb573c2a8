/*
 * Paints a sheet with a light and a dark scheme side by side, each with its colour roles as
 * labelled cells above a sample of shapes, pills and text styles. The test sizes the image first,
 * lets drawRoles and drawLookSample fill each column, then probes a few pixels and saves the sheet
 * as a PNG. The probes sit where no text or shape is drawn, so they read plain fills.
 */
#include "app/screen_support/app_shapes.h"
#include "app/widgets/proxy/delay_color.h"
#include "platform/ui/look/look_styles.h"

#include "tests/screen_support/look_test_support.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int kSwatchWidth = 150;
constexpr int kSwatchHeight = 34;
constexpr int kSwatchColumns = 4;

// The text colour that reads on `background`.
QColor inkOn(const QColor &background)
{
    // Lightness runs from 0 to 1, so a mid grey of 0.5 still gets white ink.
    return background.lightnessF() > 0.55 ? QColor(Qt::black) : QColor(Qt::white);
}

// The style's own colour wins; `fallbackInk` is used only when the style has none.
void drawText(QPainter &painter, const ui::TextStyle &style, const QRectF &box, const QString &text,
              const QColor &fallbackInk)
{
    painter.setFont(style.font());
    painter.setPen(style.color.value_or(fallbackInk));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Every role of the scheme as a labelled cell; returns the height used.
int drawRoles(QPainter &painter, const ui::ThemeContext &theme, QPoint origin)
{
    const auto roles = colour::colorRoles();
    QFont label;
    label.setFamily(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(11);
    painter.setFont(label);
    for (size_t i = 0; i < roles.size(); ++i) {
        // Cells fill row by row: index 5 lands in column 1 of row 1, at an offset of (150, 34).
        const QRect cell(origin.x() + int(i % kSwatchColumns) * kSwatchWidth,
                         origin.y() + int(i / kSwatchColumns) * kSwatchHeight, kSwatchWidth, kSwatchHeight);
        const QColor fill = ui::toQColor(theme.colorScheme.*roles[i].field);
        painter.fillRect(cell, fill);
        painter.setPen(inkOn(fill));
        // The name is passed with its length, so it needs no terminating null.
        painter.drawText(cell.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromUtf8(roles[i].name.data(), qsizetype(roles[i].name.size())));
    }
    // Rounds up to whole rows: 5 roles would take (5 + 3) / 4 = 2 rows, or 68 pixels.
    return int((roles.size() + kSwatchColumns - 1) / kSwatchColumns) * kSwatchHeight;
}

// Shapes, a field border with its label gap, the delay colours and two text
// styles on the scheme's surface.
void drawLookSample(QPainter &painter, const ui::ThemeContext &theme, const QRect &area)
{
    const colour::ColorScheme &s = theme.colorScheme;
    painter.fillRect(area, ui::toQColor(s.surface));
    const QPointF at = area.topLeft() + QPointF(12, 12);
    AppShapes::card().fill(painter, QRectF(at, QSizeF(120, 72)), ui::toQColor(s.surfaceContainerHigh));
    AppShapes::dialog().fill(painter, QRectF(at + QPointF(132, 0), QSizeF(120, 72)),
                             ui::toQColor(s.surfaceContainerHighest));
    AppShapes::bottomSheet().fill(painter, QRectF(at + QPointF(264, 0), QSizeF(120, 72)),
                                  ui::toQColor(s.secondaryContainer));
    AppShapes::chip()
        .withSide({.color = ui::toQColor(s.outline), .width = 1})
        .paint(painter, QRectF(at + QPointF(396, 8), QSizeF(80, 32)));
    AppShapes::button().fill(painter, QRectF(at + QPointF(488, 8), QSizeF(100, 40)), ui::toQColor(s.primary));

    const QRectF field(at + QPointF(0, 92), QSizeF(260, 56));
    const ui::AppInputBorder border =
        AppShapes::inputBorder().copyWith(ui::BorderSide{.color = ui::toQColor(s.primary), .width = 2});
    // The gap starts 12 from the left and is 44 wide, the same numbers as the label's box below.
    // That box is 16 high and starts 8 above the field, so the label is centred on the border
    // line; change both together.
    border.paint(painter, field, 12, 44, 1, Qt::LeftToRight);
    drawText(painter, theme.textTheme.bodySmall.withColor(ui::toQColor(s.primary)),
             QRectF(field.left() + 12, field.top() - 8, 44, 16), QStringLiteral("Label"), Qt::black);

    // Starts 16 past the field's 260. Each step of 62 is a pill of 54 plus a gap of 8, so the
    // fifth ends at 578 and stays within the column of 600.
    int x = 276;
    for (const int delay : {-1, 120, 599, 600, 2400}) {
        const QRectF pill(at + QPointF(x, 100), QSizeF(54, 28));
        AppShapes::button().fill(painter, pill, ColorSchemeExtension::delayColor(s, delay));
        x += 62;
    }

    drawText(painter, BuildContextExtension::sectionHeaderStyle(theme), QRectF(at + QPointF(0, 160), QSizeF(400, 20)),
             QStringLiteral("Section header"), Qt::black);
    drawText(painter, BuildContextExtension::listTitleStyle(theme), QRectF(at + QPointF(0, 184), QSizeF(400, 24)),
             QStringLiteral("List title: Proxies"), Qt::black);
    painter.fillRect(QRectF(at + QPointF(420, 160), QSizeF(160, 48)), ColorSchemeExtension::modalScrim(s));
}

TEST(LookScreenshot, SwatchSheetOfALightAndADarkScheme)
{
    const ui::ThemeContext light = looktest::themeOf(colour::Brightness::light);
    const ui::ThemeContext dark = looktest::themeOf(colour::Brightness::dark);
    // Repeats the height formula of drawRoles, because the image has to be allocated before
    // anything is drawn. The two must stay in step, or cells and sample would overlap.
    const int rolesHeight = int((colour::colorRoles().size() + kSwatchColumns - 1) / kSwatchColumns) * kSwatchHeight;
    const int sampleHeight = 230;
    const int columnWidth = kSwatchColumns * kSwatchWidth;
    QImage image(columnWidth * 2 + 12, rolesHeight + sampleHeight + 12, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is read and saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        int x = 0;
        for (const ui::ThemeContext *theme : {&light, &dark}) {
            drawRoles(painter, *theme, QPoint(x, 0));
            drawLookSample(painter, *theme, QRect(x, rolesHeight + 12, columnWidth, sampleHeight));
            x += columnWidth + 12;
        }
    }
    // The first role's cell shows the light primary, the dark sheet's its own.
    EXPECT_EQ(image.pixel(kSwatchWidth - 3, 3), QColor::fromRgba(light.colorScheme.primary).rgb());
    EXPECT_EQ(image.pixel(columnWidth + 12 + kSwatchWidth - 3, 3), QColor::fromRgba(dark.colorScheme.primary).rgb());
    // Five right and three down from the sample's corner is inside its margin of 12, ahead of the
    // first shape.
    EXPECT_EQ(image.pixel(columnWidth + 12 + 5, rolesHeight + 12 + 3), QColor::fromRgba(dark.colorScheme.surface).rgb());

    const QString dir = QStringLiteral(LARKMOOR_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/look_swatches.png");
    ASSERT_TRUE(image.save(path));
    // Reading the file back checks only that it decodes to the same size, not its pixels.
    EXPECT_TRUE(QImage(path).size() == image.size());
}

} // namespace
