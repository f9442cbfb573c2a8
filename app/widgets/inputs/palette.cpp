/*
 * Splits a seed colour into hue, chroma and tone and builds the picker that edits them. A slider
 * or tone cell edit copies the current components, replaces one number and passes the copy to
 * changed(), which stores it, redraws the controls through refresh(), derives the ARGB colour,
 * hands it to the preview and then reports it. Track and thumb painters are closures holding their
 * own colours, so refresh() installs new ones after an edit or a change of look. A colour set from
 * outside goes to the preview and leaves the components as they are.
 */
#include "app/widgets/inputs/palette.h"
#include "app/widgets/style/inputs_style.h"

#include "app/l10n/l10n.h"
#include "app/widgets/inputs/slider.h"
#include "app/widgets/buttons/theme_box.h"
#include "platform/colour/hct.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/box_shadow.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace palette {

Components Components::of(colour::Argb color)
{
    const colour::Hct hct = colour::Hct::fromArgb(color);
    return {.hue = hct.hue(), .chroma = hct.chroma(), .tone = hct.tone()};
}

double Components::maxChroma() const
{
    // Chroma 200 is more than sRGB can show, so the conversion returns the strongest chroma it can
    // reach at this hue and tone.
    return colour::Hct::from(hue, 200, defaultPalette.sliderTone).chroma();
}

double Components::shownChroma() const
{
    // The limit applies to the thumb's position alone. With a stored chroma of 70 and a maximum of
    // 50 this gives 50, while the stored 70 waits for a hue that reaches further.
    return std::clamp(chroma, 0.0, maxChroma());
}

colour::Argb Components::toColor() const
{
    return colour::Hct::from(hue, chroma, tone).toArgb();
}

// Uses the same chroma and tone as hueGradient(), so the thumb shows the colour of the track
// beneath it.
colour::Argb Components::hueThumbColor() const
{
    return colour::Hct::from(hue, 100, defaultPalette.sliderTone).toArgb();
}

colour::Argb Components::chromaThumbColor() const
{
    // The stored chroma can go in unclamped: the conversion stops at the same limit that
    // maxChroma() finds, which is the colour at the right end of the track.
    return colour::Hct::from(hue, chroma, defaultPalette.sliderTone).toArgb();
}

std::vector<colour::Argb> Components::hueGradient() const
{
    std::vector<colour::Argb> out;
    out.reserve(defaultPalette.hueStops);
    // Stops lie 10 degrees apart and the painter spreads them evenly over the track. The stop
    // count must therefore agree with the slider's range: 37 stops end at hue 360.
    for (int i = 0; i < defaultPalette.hueStops; ++i)
        out.push_back(colour::solveToArgb(i * 10.0, 100, defaultPalette.sliderTone));
    return out;
}

std::vector<colour::Argb> Components::chromaGradient() const
{
    const double top = maxChroma();
    std::vector<colour::Argb> out;
    out.reserve(defaultPalette.chromaStops);
    // Dividing by the count less one puts the first stop at chroma 0 and the last exactly at the
    // maximum. It needs at least two stops, as one would divide zero by zero.
    for (int i = 0; i < defaultPalette.chromaStops; ++i)
        out.push_back(colour::solveToArgb(hue, i * top / (defaultPalette.chromaStops - 1), defaultPalette.sliderTone));
    return out;
}

std::vector<colour::Argb> Components::toneColors() const
{
    std::vector<colour::Argb> out;
    out.reserve(defaultPalette.toneCells);
    // Each cell asks for the stored chroma, not the slider's clamped one, because the reachable
    // chroma differs from tone to tone.
    for (int i = 0; i < defaultPalette.toneCells; ++i)
        out.push_back(colour::solveToArgb(hue, chroma, i * 10.0));
    return out;
}

std::optional<int> Components::selectedToneCell() const
{
    // Rounding comes before the test for a multiple of ten: tone 49.6 becomes 50 and marks cell 5,
    // while 54.2 becomes 54 and marks none.
    const long rounded = std::lround(tone);
    if (rounded < 0 || rounded > 100 || rounded % 10 != 0)
        return std::nullopt;
    return int(rounded / 10);
}

} // namespace palette

namespace palette {

namespace detail {

// Painters of the gradient sliders: the track is a pill widened by the
// thumb radius on both sides, its gradient laid over the thumb's travel, so
// the end colours lie under the thumb's centre at 0 and at the maximum.
Slider::Painter gradientTrack(std::vector<colour::Argb> colors, QColor border)
{
    return [colors = std::move(colors), border](QPainter &painter, const Slider::Frame &frame,
                                                const SliderDefaultsM3 &) {
        const QRectF travel = frame.track;
        const QRectF pill = travel.adjusted(-defaultPalette.thumbRadius, 0, defaultPalette.thumbRadius, 0);
        const QPainterPath path = ui::AppShape::all(1000).path(pill);
        QLinearGradient gradient(travel.left(), 0, travel.right(), 0);
        const int n = int(colors.size());
        for (int i = 0; i < n; ++i) {
            // A single colour sits at position 0, which avoids dividing by zero.
            const double at = n == 1 ? 0 : double(i) / (n - 1);
            // Right to left mirrors the stop positions and leaves the list in order, matching the
            // way Slider::frame() mirrors the thumb.
            gradient.setColorAt(frame.rightToLeft ? 1 - at : at, ui::toQColor(colors[size_t(i)]));
        }
        // The slider draws the thumb next with the same painter, so the pen and brush set here
        // have to be put back.
        painter.save();
        painter.fillPath(path, gradient);
        QColor line = border;
        // Scales the alpha the border already has, so a translucent border colour becomes fainter
        // still.
        line.setAlphaF(line.alphaF() * 0.6);
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.restore();
    };
}

// A white disc with the colour inside, over a soft shadow; it grows by 2 px
// while dragged. No overlay.
Slider::Painter colorThumb(colour::Argb color)
{
    // The shadow's radius comes from sigma = 0.57735 × radius + 0.5, solved for the radius: 2 /
    // 0.57735 is about 3.46.
    return [color](QPainter &painter, const Slider::Frame &frame, const SliderDefaultsM3 &) {
        const double r = defaultPalette.thumbRadius + (frame.states.pressed() ? 2 : 0);
        const QRectF disc(frame.thumb.x() - r, frame.thumb.y() - r, 2 * r, 2 * r);
        // The shadow's blur radius is the one whose sigma is 2.5.
        ui::paintBoxShadow(painter, disc, r,
                           {.color = QColor(0, 0, 0, qRound(0.28 * 255)),
                            .offset = QPointF(0, 1),
                            .blurRadius = (2.5 - 0.5) / 0.57735});
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(frame.thumb, r, r);
        painter.setBrush(ui::toQColor(color));
        // Being 3 px smaller in radius, the inner disc leaves a white ring of the same width at
        // rest and while pressed.
        painter.drawEllipse(frame.thumb, r - 3, r - 3);
        painter.restore();
    };
}

// The scheme the surrounding box yields: three swatches of a colour, its
// text colour and its container.
class SchemePreview final : public ui::View
{
public:
    using View::View;

    [[nodiscard]] QSize sizeHint() const override { return QSize(300, defaultPalette.previewHeight); }
    // The width may shrink to nothing because paintEvent() divides whatever it is given; the
    // height has to hold the fixed swatch rows.
    [[nodiscard]] QSize minimumSizeHint() const override { return QSize(0, defaultPalette.previewHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ui::Look &l = look();
        const colour::ColorScheme &scheme = l.scheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel of inset centres the 1 px outline on whole pixels and keeps it from being
        // cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath frame = ui::AppShape::all(20).path(box);
        painter.fillPath(frame, ui::toQColor(scheme.surfaceContainer));
        painter.setPen(QPen(ui::toQColor(scheme.outlineVariant), 1));
        painter.drawPath(frame);

        const AppLocalizations &texts = currentAppLocalizations();
        struct Swatch
        {
            QString name;
            colour::Argb color, onColor, container;
        };
        const Swatch swatches[] = {
            {texts.primary(), scheme.primary, scheme.onPrimary, scheme.primaryContainer},
            {texts.secondary(), scheme.secondary, scheme.onSecondary, scheme.secondaryContainer},
            {texts.tertiary(), scheme.tertiary, scheme.onTertiary, scheme.tertiaryContainer},
        };
        const QRectF inner = QRectF(rect()).adjusted(8, 8, -8, -8);
        // The gap shrinks with the box once the inner width is below 64 px. At 300 px the inner
        // width is 284, the gap 8 and each swatch about 89.3 wide; at an inner width of 32 they
        // are 4 and 8. A box narrower than its margins gives swatches of width 0.
        const double gap = std::min(inner.width() / 8, 8.0);
        const double w = std::max((inner.width() - 2 * gap) / 3, 0.0);
        QFont font = l.textTheme().labelMedium.font(l.textScale());
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < 3; ++i) {
            // Cells run from left to right in both directions; right to left picks the swatches in
            // reverse, so the primary one lands at the right.
            const Swatch &swatch = swatches[rtl ? 2 - i : i];
            const QRectF cell(inner.left() + i * (w + gap), inner.top(), w, 44 + 24);
            painter.save();
            // One clip rounds the corners of both fills together. The restore at the end of the
            // loop lifts it, or the next cell would be clipped away.
            painter.setClipPath(ui::AppShape::all(12).path(cell));
            const QRectF top(cell.left(), cell.top(), cell.width(), 44);
            painter.fillRect(top, ui::toQColor(swatch.color));
            painter.fillRect(QRectF(cell.left(), top.bottom(), cell.width(), 24), ui::toQColor(swatch.container));
            painter.setPen(ui::toQColor(swatch.onColor));
            const QRectF label = top.adjusted(4, 0, -4, 0);
            painter.drawText(label, Qt::AlignCenter, metrics.elidedText(swatch.name, Qt::ElideRight, label.width()));
            painter.restore();
        }
    }
};

} // namespace detail

// A tone cell: a focus and accessibility stand-in laid over the strip, which
// paints every cell itself so the strip's outline lies over them.
class ToneCell final : public QWidget
{
public:
    ToneCell(ToneStrip *strip, int index)
        : QWidget(strip)
        , _strip(strip)
        , _index(index)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The strip paints the number itself, so this name is what gives a screen reader the tone:
        // cell 3 is read as 30.
        setAccessibleName(QString::number(index * 10));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press keeps it from travelling on to the strip.
        event->accept();
        select();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            select();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        // The focus ring is painted by the strip, so the strip has to be repainted, not this cell.
        // The same holds when focus leaves.
        _strip->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        _strip->update();
    }

private:
    // Reports the tone and changes nothing here. The mark moves when the strip's owner answers
    // with setContent(), as Palette does through changed() and refresh().
    void select()
    {
        if (_strip->_onSelected)
            _strip->_onSelected(_index * 10);
    }

    ToneStrip *_strip;
    int _index;
};

ToneStrip::ToneStrip(QWidget *parent)
    : View(parent)
{
    _cells.reserve(defaultPalette.toneCells);
    // The strip is the parent of its cells, so Qt deletes them with it and the vector holds plain
    // pointers.
    for (int i = 0; i < defaultPalette.toneCells; ++i)
        _cells.push_back(new ToneCell(this, i));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ToneStrip::setContent(const Components &components)
{
    // Colours and mark come from the same components, so they must be replaced together.
    _colors = components.toneColors();
    _selected = components.selectedToneCell();
    update();
}

QWidget *ToneStrip::cell(int index) const
{
    // An index outside the strip throws std::out_of_range; a negative one turns into a huge size_t
    // and is caught the same way.
    return _cells.at(size_t(index));
}

double ToneStrip::outlineAlpha(int index) const
{
    // Selection wins over focus, so a selected cell keeps its stronger ring when focused. An empty
    // _selected equals no index.
    if (_selected == index)
        return 0.9;
    return _cells.at(size_t(index))->hasFocus() ? 0.5 : 0;
}

QSize ToneStrip::sizeHint() const
{
    return QSize(300, defaultPalette.toneStripHeight);
}

void ToneStrip::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place();
}

// Both edges come from the slot number by integer division, so neighbours share an edge and the
// last ends at the full width. With 300 px and eleven cells, slot 0 spans 0 to 27, slot 1 spans 27
// to 54 and slot 10 spans 272 to 300: the spare pixels are spread out and leave no gaps.
void ToneStrip::place()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < defaultPalette.toneCells; ++i) {
        const int slot = rtl ? defaultPalette.toneCells - 1 - i : i;
        const int left = slot * width() / defaultPalette.toneCells;
        const int right = (slot + 1) * width() / defaultPalette.toneCells;
        _cells[size_t(i)]->setGeometry(left, 0, right - left, height());
    }
}

void ToneStrip::paintEvent(QPaintEvent *)
{
    // Before the first setContent() there are no colours, and the loop below would read past the
    // end of the list.
    if (_colors.size() != size_t(defaultPalette.toneCells))
        return;
    const ui::Look &l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = ui::AppShape::all(16).path(QRectF(rect()));
    painter.save();
    painter.setClipPath(shape);
    QFont font = l.textTheme().labelSmall.font(l.textScale());
    font.setPixelSize(11);
    for (int i = 0; i < defaultPalette.toneCells; ++i) {
        // Painting from the cell widgets' own geometry keeps the drawn cells and the clickable
        // areas identical, in either direction.
        const QRectF cell = QRectF(_cells[size_t(i)]->geometry());
        painter.fillRect(cell, ui::toQColor(_colors[size_t(i)]));
        // Ink contrasts with the tone: white up to and including 50, black from 60 on.
        const QColor base = i * 10 > 50 ? Qt::black : Qt::white;
        const bool selected = _selected == i;
        if (const double alpha = outlineAlpha(i); alpha > 0) {
            QColor ring = base;
            ring.setAlphaF(alpha);
            painter.setPen(QPen(ring, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(ui::AppShape::all(1000).path(cell.adjusted(3, 5, -3, -5)));
        }
        font.setWeight(selected ? QFont::Bold : QFont::Medium);
        const QString number = QString::number(i * 10);
        const QFontMetricsF metrics(font);
        const double room = std::max(cell.width() - 6, 1.0);
        // The shrunk size goes into a copy, so the next number starts again from 11 px.
        QFont fitted = font;
        // Shrinks a number that is too wide in proportion, rounding down. With 21 px of room and a
        // number 28 px wide, 11 × 21 / 28 = 8.25 gives 8 px. The floor of 1 is there because Qt
        // needs a pixel size above zero.
        if (const double wide = metrics.horizontalAdvance(number); wide > room)
            fitted.setPixelSize(std::max(1, int(std::floor(11 * room / wide))));
        painter.setFont(fitted);
        QColor ink = base;
        ink.setAlphaF(selected ? 1 : 0.72);
        painter.setPen(ink);
        painter.drawText(cell, Qt::AlignCenter, number);
    }
    // Lifts the clip so that the outline is drawn whole, over the cells.
    painter.restore();
    QColor outline = l.color(&colour::ColorScheme::outlineVariant);
    outline.setAlphaF(0.6);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ui::AppShape::all(16).path(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace palette

Palette::Palette(colour::Argb color, QWidget *parent)
    : Palette(palette::Components::of(color), parent)
{
    // Converting to components and back may not give exactly the same colour, so the caller's own
    // value replaces the one the other constructor derived, here and in the preview.
    _color = color;
    _preview->setPrimaryColor(color);
}

// Members are initialised in the order they are declared: _color comes before _components, so it
// is computed from the parameter, and _preview comes last because it reads _color. The child
// widgets start without a parent and get this one when they join the layout.
Palette::Palette(palette::Components components, QWidget *parent)
    : View(parent)
    , _color(components.toColor())
    , _components(components)
    , _hue(new Slider)
    , _chroma(new Slider)
    , _tones(new palette::ToneStrip)
    , _preview(new PrimaryColorBox(_color))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    column->addWidget(_hue);
    column->addSpacing(8);
    column->addWidget(_chroma);
    column->addSpacing(16);
    _tones->setFixedHeight(defaultPalette.toneStripHeight);
    column->addWidget(_tones);
    column->addSpacing(24);
    auto *title = new QLabel(currentAppLocalizations().preview());
    title->setTextFormat(Qt::PlainText);
    // lookChanged() finds the label by this name, so the two strings must stay equal.
    title->setObjectName(QStringLiteral("paletteTitle"));
    column->addWidget(title);
    column->addSpacing(8);
    _preview->setChild(new palette::detail::SchemePreview);
    column->addWidget(_preview);

    _hue->setRange(0, defaultPalette.maxHue);
    _hue->onChanged([this](double v) {
        palette::Components next = _components;
        // Only the hue is replaced. The stored chroma stays even if the new hue cannot reach it.
        next.hue = v;
        changed(next);
    });
    _chroma->onChanged([this](double v) {
        palette::Components next = _components;
        // The slider reports a value within its present range, so moving this thumb is what
        // replaces a larger stored chroma.
        next.chroma = v;
        changed(next);
    });
    _tones->onSelected([this](int tone) {
        palette::Components next = _components;
        next.tone = tone;
        changed(next);
    });
    refresh();
}

void Palette::setColor(colour::Argb color)
{
    // Components and controls stay put and no callback runs, so a listener may pass a reported
    // colour straight back without starting a loop.
    if (color == _color)
        return;
    _color = color;
    _preview->setPrimaryColor(color);
}

void Palette::changed(palette::Components components)
{
    _components = components;
    refresh();
    _color = _components.toColor();
    _preview->setPrimaryColor(_color);
    // Reported last, so a listener that asks for color() or components() already gets the new
    // values.
    if (_onColorChanged)
        _onColorChanged(_color);
}

void Palette::lookChanged()
{
    const ui::Look &l = look();
    SliderDefaultsM3 theme(l.scheme(), defaultPalette.trackHeight);
    _hue->setTheme(theme);
    _chroma->setTheme(theme);
    auto *title = findChild<QLabel *>(QStringLiteral("paletteTitle"));
    title->setFont(l.textTheme().labelLarge.font(l.textScale()));
    QPalette colors = title->palette();
    colors.setColor(QPalette::WindowText, l.color(&colour::ColorScheme::onSurfaceVariant));
    title->setPalette(colors);
    // The track painters captured the old outline colour, so they have to be rebuilt for the new
    // look.
    refresh();
}

// Pushes the components into the controls without reading _color. Slider::setValue() does not call
// the change callback, so this can run inside a slider's own callback without recursion.
void Palette::refresh()
{
    const QColor border = look().color(&colour::ColorScheme::outlineVariant);
    _hue->setValue(_components.hue);
    _hue->setTrackPainter(palette::detail::gradientTrack(_components.hueGradient(), border));
    _hue->setThumbPainter(palette::detail::colorThumb(_components.hueThumbColor()));
    const double top = _components.maxChroma();
    // The range has to come before the value, which is clamped to the range in force. If the
    // maximum rose from 50 to 80 with a chroma of 70 stored, setting the value first would leave
    // the thumb at 50.
    _chroma->setRange(0, top);
    _chroma->setValue(_components.shownChroma());
    _chroma->setTrackPainter(palette::detail::gradientTrack(_components.chromaGradient(), border));
    _chroma->setThumbPainter(palette::detail::colorThumb(_components.chromaThumbColor()));
    _tones->setContent(_components);
    _hue->update();
    _chroma->update();
}
