/*
 * Draws a two-state chip whose value belongs to the caller. Activation only reports the opposite
 * value through the callback; the picture changes when the caller answers with setSelected(),
 * which does not call back and so cannot loop. The check mark takes extra width, so a change of
 * value also asks for a new layout. The style record is held by reference and must outlive the
 * chip.
 */
#include "app/widgets/chips/selectable_chip.h"

#include "app/icons/glyph_painter.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/chips/chip.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/shapes/app_shape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

using colour::ColorScheme;

SelectableChip::SelectableChip(QString label, bool selected, std::function<void(bool)> onToggled, QWidget *parent,
                               const SelectableChipStyle &st)
    : Control(parent)
    , _st(st)
    , _label(std::move(label))
    , _selected(selected)
    , _onToggled(std::move(onToggled))
{
    KitAccessibility::installKitInterfaces();
    setAccessibleLabel(_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An unchanged label returns early, sparing the layout a needless pass.
void SelectableChip::setLabel(const QString &label)
{
    if (label == _label)
        return;
    _label = label;
    setAccessibleLabel(_label);
    updateGeometry();
    update();
}

void SelectableChip::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    // Stored before the event goes out, so a listener that asks for the state in response finds
    // the new value.
    _selected = selected;
    // A reader hears the new value as a change of the checked state.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    KitAccessibility::notify(&event);
    updateGeometry();
    update();
}

QSize SelectableChip::sizeHint() const
{
    const ui::Look &l = look();
    // Measured with the font the label is painted in.
    const double text = QFontMetricsF(l.textTheme().labelLarge.font(l.textScale())).horizontalAdvance(_label);
    const double leading = _selected ? _st.glyph + _st.gap : 0;
    // One more pixel is added after rounding up. With padding 12, glyph 18, gap 8 and a text of
    // 50.2, the chip is 76 wide while off and 102 while on.
    return QSize(int(std::ceil(2 * _st.horizontalPadding + leading + text)) + 1, int(_st.height));
}

void SelectableChip::activate()
{
    // _selected is left alone here: a caller that ignores the report keeps the old value on show.
    if (_onToggled)
        _onToggled(!_selected);
    Control::activate();
}

void SelectableChip::lookChanged()
{
    updateGeometry();
    update();
}

void SelectableChip::paintEvent(QPaintEvent *)
{
    const ui::Look &l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::WidgetStates s = widgetStates();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The chip keeps its style height and is centred when the widget is taller. The half pixel
    // inset keeps the 1 pixel outline whole: a height of 40 with a style height of 32 gives a box
    // from 4.5 to 35.5.
    const QRectF box(0.5, (height() - _st.height) / 2 + 0.5, width() - 1, _st.height - 1);
    const QColor onSurface = l.color(&ColorScheme::onSurface);
    QColor content = _selected ? l.color(&ColorScheme::onSecondaryContainer) : l.color(&ColorScheme::onSurfaceVariant);
    // Disabled overrides the colour of either value, and the label and check both use it.
    if (s.disabled())
        content = ColorExtension::opacity38(onSurface);

    const AppShape shape = AppShape::all(_st.radius);
    if (_selected) {
        shape.fill(painter, box,
                   s.disabled() ? ColorExtension::opacity12(onSurface) : l.color(&ColorScheme::secondaryContainer));
    } else {
        const QColor outline = s.disabled() ? ColorExtension::opacity12(onSurface) : l.color(&ColorScheme::outline);
        shape.withSide({.color = outline, .width = 1}).paint(painter, box);
    }
    // The tint is laid over the fill or outline but under the label. Pressed or focused outranks
    // hovered.
    if (!s.disabled() && (s.pressed() || s.focused()))
        shape.fill(painter, box, ColorExtension::opacity10(content));
    else if (!s.disabled() && s.hovered())
        shape.fill(painter, box, ColorExtension::withAlpha(content, 0.08));

    QRectF text = QRectF(rect()).adjusted(_st.horizontalPadding, 0, -_st.horizontalPadding, 0);
    text.setTop(box.top());
    text.setBottom(box.bottom());
    if (_selected) {
        // The check sits at the leading edge, which is the right in right-to-left layouts. The
        // text then gives up the glyph and gap on that same side, the amount sizeHint() adds while
        // selected.
        const double x = rtl ? text.right() - _st.glyph : text.left();
        paintGlyph(painter, QRectF(x, box.center().y() - _st.glyph / 2, _st.glyph, _st.glyph), kitglyphs::check(), 0,
                   content);
        if (rtl)
            text.setRight(text.right() - _st.glyph - _st.gap);
        else
            text.setLeft(text.left() + _st.glyph + _st.gap);
    }
    const ui::TextStyle style = l.textTheme().labelLarge;
    painter.setPen(content);
    // 14 is the font size assumed when label large carries none.
    CapCentered::paintLine(painter, text, _label, style.font(l.textScale()),
                           CapCentered::capHeightOf(style.fontSize.value_or(14), l.textScale()), layoutDirection());
}
