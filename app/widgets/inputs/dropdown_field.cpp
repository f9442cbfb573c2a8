/*
 * Draws a field that shows one of several entries and opens a popup menu to choose another.
 * setContent() is the one way in for the data: it stores the content, renews the accessible texts
 * and asks for a new layout and paint. openMenu() builds the menu from a copy of the entries and
 * hands its route to the navigator, keeping a guarded pointer that doubles as the "menu is open"
 * state for painting. A choice goes out through the callback and leaves the stored content alone,
 * so the caller answers with setContent(). Measuring and painting share frameRect() and the same
 * error text layout.
 */
#include "app/widgets/inputs/dropdown_field.h"

#include "app/icons/glyph_painter.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/popups/popup.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/screen_support/app_shapes.h"
#include "app/widgets/text/text_block.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/route/navigator.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

using colour::ColorScheme;

// Both styles are kept as references, so the objects passed in must outlive the field.
DropdownField::DropdownField(DropdownFieldContent content, std::function<void(int)> onSelected, QWidget *parent,
                             const DropdownFieldStyle &st, const TextInputStyle &frame)
    : Control(parent)
    , _st(st)
    , _frame(frame)
    , _onSelected(std::move(onSelected))
{
    KitAccessibility::installKitInterfaces();
    KitAccessibility::setRole(this, QAccessible::ComboBox);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and a wrapped error line would
    // get no room of its own.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContent(std::move(content));
}

CommonPopupRoute *DropdownField::menuRoute() const
{
    return _route;
}

void DropdownField::setContent(DropdownFieldContent content)
{
    // The name test lets the constructor's call through even when the content equals the default
    // one, so the accessible texts are set at least once.
    if (content == _content && !accessibleName().isEmpty())
        return;
    _content = std::move(content);
    setAccessibleLabel(_content.label);
    // A screen reader reads the chosen entry, then the error.
    setAccessibleDescription(_content.errorText.isEmpty() ? shownText()
                                                          : shownText() + QStringLiteral(", ") + _content.errorText);
    // An error that appears, goes or wraps differently changes the height, so a repaint alone is
    // not enough.
    updateGeometry();
    update();
}

// An index outside the list counts as nothing chosen: with three entries, 2 gives the last one,
// while -1 and 3 give an empty string.
QString DropdownField::shownText() const
{
    return _content.current >= 0 && _content.current < _content.entries.size() ? _content.entries.at(_content.current)
                                                                                : QString();
}

int DropdownField::boxHeight() const
{
    return 2 * _frame.padding + _frame.lineHeight;
}

// Uses the same text, style and width as paintEvent(), so the room reserved here is the room the
// painted error takes. Without an error the gap goes too.
double DropdownField::errorHeight(int width) const
{
    if (_content.errorText.isEmpty())
        return 0;
    const ui::Look &l = look();
    TextBlock block;
    block.layOut({.text = _content.errorText,
                  .style = l.textTheme().bodySmall,
                  .textScale = l.textScale(),
                  .maxLines = _frame.errorLines,
                  .ellipsis = true},
                 std::max(1, width - 2 * _frame.padding));
    return _frame.belowGap + block.size().height();
}

// The error height is rounded up, since cutting a fraction could clip the last line.
int DropdownField::heightForWidth(int width) const
{
    return _frame.top + boxHeight() + int(std::ceil(errorHeight(width)));
}

QSize DropdownField::sizeHint() const
{
    return {280, heightForWidth(280)};
}

// The error wraps at the present width, so the minimum height follows it; the floor of 120 covers
// a field that has not been laid out yet.
QSize DropdownField::minimumSizeHint() const
{
    return {120, heightForWidth(std::max(120, width()))};
}

// The painted frame, the chevron, the error line and the menu's anchor are all placed from this
// rectangle.
QRectF DropdownField::frameRect() const
{
    return QRectF(0, _frame.top, width(), boxHeight());
}

void DropdownField::lookChanged()
{
    updateGeometry();
    update();
}

void DropdownField::activate()
{
    // The base activation runs afterwards even when no menu could be opened.
    openMenu();
    Control::activate();
}

void DropdownField::openMenu()
{
    ui::Navigator *nav = ui::Navigator::of(this);
    // Does nothing outside a navigator, while a menu is open, or without entries. The guarded
    // _route turns null when the route is destroyed, which allows the next opening.
    if (!nav || _route || _content.entries.isEmpty())
        return;
    QList<CommonPopupMenuItem> items;
    // The navigator owns the route, so these callbacks can outlive the field; the guarded pointer
    // makes them harmless then.
    QPointer<DropdownField> self(this);
    for (int i = 0; i < _content.entries.size(); ++i) {
        items.append({.label = _content.entries.at(i),
                      .onPressed =
                          [self, i] {
                              if (self && self->_onSelected)
                                  self->_onSelected(i);
                          },
                      .checked = i == _content.current});
    }
    // The menu takes the field's width within the style's limits: with limits of 112 and 280, a
    // field of 400 gets 280. The lower limit must not exceed the upper one.
    const double minWidth = std::clamp(double(width()), _st.menuMinWidth, _st.menuMaxWidth);
    auto route = std::make_unique<CommonPopupRoute>(
        [self]() -> std::optional<QRectF> {
            ui::Navigator *nav = self ? ui::Navigator::of(self) : nullptr;
            // No anchor is given once the field is gone, hidden or out of a navigator.
            if (!nav || !self->isVisible())
                return std::nullopt;
            // Computed at each call in the navigator's coordinates, so the answer reflects where
            // the field is at that time.
            return self->frameRect().translated(QPointF(self->mapTo(nav, QPoint(0, 0))));
        },
        modalBarrierLabels(),
        [items, minWidth, maxWidth = _st.menuMaxWidth] {
            return new CommonPopupMenu(items, nullptr, minWidth, maxWidth);
        },
        CommonPopupOptions{.placement = PopupPlacement::overAnchorEnd, .modal = true});
    // The plain pointer has to be taken before the move below, which leaves the local one empty.
    _route = route.get();
    // Turns the chevron back when the menu closes. update() merely schedules the paint, and _route
    // is null by then.
    connect(_route, &QObject::destroyed, this, [this] { update(); });
    nav->pushRoute(std::move(route));
    update();
}

void DropdownField::paintEvent(QPaintEvent *)
{
    const ui::Look &l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const ui::WidgetStates s = widgetStates();
    const bool open = _route != nullptr;
    const bool error = !_content.errorText.isEmpty();

    // The order of the cases is the priority: disabled beats error, error beats focus or an open
    // menu, and hover counts last. An error keeps its colour under focus and shows it by the wider
    // line.
    QColor accent = l.color(&ColorScheme::onSurfaceVariant);
    ui::BorderSide side{.color = l.color(&ColorScheme::outline), .width = 1};
    if (s.disabled()) {
        side.color = ColorExtension::opacity12(l.color(&ColorScheme::onSurface));
        accent = ColorExtension::opacity38(l.color(&ColorScheme::onSurface));
    } else if (error) {
        side = {.color = l.color(&ColorScheme::error), .width = double(s.focused() || open ? 2 : 1)};
        accent = side.color;
    } else if (s.focused() || open) {
        side = {.color = l.color(&ColorScheme::primary), .width = 2};
        accent = side.color;
    } else if (s.hovered()) {
        side.color = l.color(&ColorScheme::onSurface);
    }

    const QRectF box = frameRect().adjusted(0.5, 0.5, -0.5, -0.5);
    const QFont small = l.textTheme().bodySmall.font(l.textScale());
    const QFont large = l.textTheme().bodyLarge.font(l.textScale());
    const QString shown = shownText();
    // The label floats on the frame once an entry is shown.
    const bool floats = !shown.isEmpty();
    std::optional<double> gapStart;
    double gapExtent = 0;
    if (floats && !_content.label.isEmpty()) {
        gapExtent = QFontMetricsF(small).horizontalAdvance(_content.label);
        // The gap's start is measured from the box's left edge, also in right-to-left, where the
        // label begins at the right.
        gapStart = rtl ? box.width() - _frame.padding : double(_frame.padding);
    }
    AppShapes::inputBorder().copyWith(side).paint(painter, box, gapStart, gapExtent, gapStart ? 1 : 0,
                                                  layoutDirection());

    const double end = _st.chevron + _st.chevronGap;
    // The text leaves room for the chevron at its end. With a width of 280, padding 16, chevron 24
    // and gap 4, it is 280 - 32 - 28 = 220 wide and starts at 16, or at 44 in right-to-left.
    const QRectF line(rtl ? _frame.padding + end : _frame.padding, _frame.top + _frame.padding,
                      std::max(0.0, width() - 2.0 * _frame.padding - end), _frame.lineHeight);
    if (!_content.label.isEmpty()) {
        if (floats) {
            painter.setFont(small);
            painter.setPen(accent);
            const QFontMetricsF m(small);
            const double w = m.horizontalAdvance(_content.label);
            const double x = rtl ? width() - _frame.padding - w : _frame.padding;
            // This baseline centres the label on the frame's top edge: with an ascent of 12 and a
            // descent of 4 it lies 4 below the edge, and the text reaches from 8 above to 8 below.
            painter.drawText(QPointF(x, _frame.top + m.ascent() / 2 - m.descent() / 2), _content.label);
        } else {
            painter.setFont(large);
            painter.setPen(l.color(&ColorScheme::onSurfaceVariant));
            painter.drawText(line, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), _content.label);
        }
    }
    if (floats) {
        painter.setFont(large);
        painter.setPen(s.disabled() ? ColorExtension::opacity38(l.color(&ColorScheme::onSurface))
                                    : l.color(&ColorScheme::onSurface));
        const QString elided = QFontMetricsF(large).elidedText(shown, Qt::ElideRight, line.width());
        painter.drawText(line, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), elided);
    }

    // The chevron stands 4 further out than the padding: with a width of 280, padding 16 and
    // chevron 24 it covers 244 to 268.
    const double cx = rtl ? _frame.padding - 4 : width() - _frame.padding + 4 - _st.chevron;
    const QRectF chevron(cx, frameRect().center().y() - _st.chevron / 2, _st.chevron, _st.chevron);
    if (open) {
        painter.save();
        // The origin moves to the chevron's centre first, so the half turn leaves it in place. The
        // saved state keeps the turn away from the error text painted later.
        painter.translate(chevron.center());
        painter.rotate(180);
        paintGlyph(painter, QRectF(-_st.chevron / 2, -_st.chevron / 2, _st.chevron, _st.chevron),
                   kitglyphs::chevronDown(), 0, accent);
        painter.restore();
    } else {
        paintGlyph(painter, chevron, kitglyphs::chevronDown(), 0,
                   error ? accent : l.color(&ColorScheme::onSurfaceVariant));
    }

    if (error) {
        TextBlock block;
        block.layOut({.text = _content.errorText,
                      .style = l.textTheme().bodySmall,
                      .textScale = l.textScale(),
                      .maxLines = _frame.errorLines,
                      .ellipsis = true,
                      .direction = layoutDirection()},
                     std::max(1, width() - 2 * _frame.padding));
        block.paint(painter, QPointF(_frame.padding, frameRect().bottom() + _frame.belowGap),
                    l.color(&ColorScheme::error));
    }
}
