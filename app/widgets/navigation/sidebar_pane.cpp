/*
 * Builds the sidebar's widgets and keeps them in step with one content value and one expansion
 * progress. SidebarPane holds both; a change to either ends in refresh(), which computes the
 * metrics and hands them to the toggle, the rows, the column and the pill. Buttons report taps
 * through callbacks and do not select themselves: the selection moves when the owner passes new
 * content to setContent(). Rows are built before refresh() runs, because it walks buttons and
 * destinations by the same index. Colours are read from the look while painting, so a repaint is
 * enough to pick up new ones.
 */
#include "app/widgets/navigation/sidebar_pane.h"

#include "app/icons/animated_glyph.h"
#include "app/icons/app_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/icons/icon_theme.h"
#include "app/l10n/l10n.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/scroll/scroll_behavior.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/measure.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace sidebarpane {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

double bodyMediumSize(const ui::Look &look)
{
    // A style without a font size counts as 14, so the row height always has a number to start
    // from.
    return look.textTheme().bodyMedium.fontSize.value_or(14);
}

// The destination buttons one pitch apart, with the pill over them.
class Column final : public ui::View
{
public:
    explicit Column(const SidebarStyle &st)
        : _st(st)
    {
    }

    // Rows built anew (another language relabels them) stand where the old
    // ones stood only once placed: the same count and pitch place them too.
    void setRows(int count, double pitch)
    {
        if (count != _count || pitch != _pitch) {
            _count = count;
            _pitch = pitch;
            updateGeometry();
        }
        place();
    }

    // Rounded up so that the last row's rounded bottom edge still fits: three rows at 44.5 need
    // 133.5, hence 134.
    [[nodiscard]] int heightForWidth(int) const override { return int(std::ceil(_count * _pitch)); }
    [[nodiscard]] QSize sizeHint() const override { return {int(_st.expandedWidth), heightForWidth(0)}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        // Row order is child order, which is the order the buttons were created in.
        int row = 0;
        for (QObject *child : children()) {
            auto *button = dynamic_cast<SidebarButton *>(child);
            if (!button)
                continue;
            // Both edges are rounded from the exact pitch rather than adding up rounded heights,
            // so rows neither drift nor leave gaps. A pitch of 44.5 gives edges 0, 45, 89 and 134,
            // that is, heights of 45, 44 and 45.
            const int top = int(std::lround(row * _pitch));
            const int bottom = int(std::lround((row + 1) * _pitch));
            button->setGeometry(0, top, width(), bottom - top);
            ++row;
        }
        for (QObject *child : children()) {
            if (auto *pill = dynamic_cast<SelectionIndicator *>(child)) {
                // The pill's widget covers the whole column, so pill coordinates are column
                // coordinates. It is raised because buttons built later would otherwise be stacked
                // above it.
                pill->setGeometry(rect());
                pill->raise();
            }
        }
    }

    const SidebarStyle &_st;
    int _count = 0;
    double _pitch = 44;
};

} // namespace sidebarpane

namespace sidebar {

SidebarColors SidebarColors::of(const ui::Look &look)
{
    const QColor onSurface = look.color(&colour::ColorScheme::onSurface);
    return {
        .selectedFill = sidebarpane::withAlpha(onSurface, 0.08),
        .label = onSurface,
        .glyph = look.color(&colour::ColorScheme::onSurfaceVariant),
        .indicator = look.color(&colour::ColorScheme::primary),
        .pressed = sidebarpane::withAlpha(onSurface, 0.06),
        .focused = sidebarpane::withAlpha(onSurface, 0.1),
        .hovered = sidebarpane::withAlpha(onSurface, 0.04),
    };
}

QColor SidebarColors::stateLayer(const ui::ControlState &state) const
{
    if (state.pressed)
        return pressed;
    if (state.focusVisible)
        return focused;
    if (state.hovered)
        return hovered;
    return Qt::transparent;
}

const AppShape &itemShape()
{
    static const AppShape shape = AppShape::all(10);
    return shape;
}

bool fitsOneLine(const QWidget *context, const QString &text, const ui::TextStyle &style, double width)
{
    // The look lookup takes a non-const widget, hence the cast; the widget is only read here.
    const ui::LookPtr look = ui::LookScope::of(const_cast<QWidget *>(context));
    return !look->measure().computeTextIsOverflow(
        {.text = text, .style = style, .maxLines = 1, .direction = context->layoutDirection()}, width);
}

} // namespace sidebar

SidebarButton::SidebarButton(QWidget *parent, const SidebarStyle &st)
    : Control(parent)
    , _st(st)
{
    setCursor(Qt::ArrowCursor);
    KitAccessibility::setRole(this, QAccessible::Button);
    _icons = new IconTheme(this, {.size = _st.glyphSize});
    _tooltip = new Tooltip(this);
}

SidebarButton::~SidebarButton() = default;

void SidebarButton::setSelected(std::optional<bool> selected)
{
    // None and false paint alike but are different values here, so going from one to the other
    // still reaches accessibility.
    if (_selected == selected)
        return;
    _selected = selected;
    statesController()->update(ui::WidgetState::selected, selected.value_or(false));
    KitAccessibility::setSelected(this, selected);
    update();
}

void SidebarButton::setRowHeight(double height)
{
    if (_rowHeight == height)
        return;
    _rowHeight = height;
    placeChild();
    update();
}

void SidebarButton::setInset(double inset)
{
    if (_inset == inset)
        return;
    _inset = inset;
    placeChild();
    update();
}

void SidebarButton::setTooltipText(const QString &text, bool inSemantics)
{
    _tooltipText = text;
    _tooltip->setMessage(text);
    // Destinations pass false: their tooltip is emptied once the label can be read, and their
    // accessible name must not go with it.
    if (inSemantics)
        setAccessibleLabel(text);
}

void SidebarButton::setChild(QWidget *child, bool centred)
{
    _child = child;
    _centred = centred;
    if (child) {
        // The button becomes the child's parent and so its owner. The child lets mouse events
        // through so that hover and press reach the button, and it needs show() because
        // setParent() hides a widget.
        child->setParent(this);
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->show();
    }
    placeChild();
}

QRectF SidebarButton::surfaceRect() const
{
    // Painting and child placement both use this box, so the fill and the content stay aligned
    // when the inset changes.
    return QRectF(rect()).adjusted(_inset, 2, -_inset, -2);
}

void SidebarButton::placeChild()
{
    if (!_child)
        return;
    const QRectF box = surfaceRect();
    if (_centred) {
        const QSize own = _child->sizeHint();
        _child->setGeometry(int(std::lround(box.center().x() - own.width() / 2.0)),
                            int(std::lround(box.center().y() - own.height() / 2.0)), own.width(), own.height());
    } else {
        // Insets can be fractional. The intersection keeps the child within both the
        // outward-rounded and the nearest-rounded box.
        _child->setGeometry(box.toAlignedRect().intersected(box.toRect()));
    }
}

void SidebarButton::activate()
{
    // The base class still runs after the callback, so the callback must leave this button alive.
    if (_onTap)
        _onTap();
    Control::activate();
}

void SidebarButton::lookChanged()
{
    _icons->setValue({.size = _st.glyphSize, .color = sidebar::SidebarColors::of(look()).glyph});
}

void SidebarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const sidebar::SidebarColors colors = sidebar::SidebarColors::of(look());
    const QPainterPath shape = sidebar::itemShape().path(surfaceRect());
    if (_selected.value_or(false))
        painter.fillPath(shape, colors.selectedFill);
    // The state layer is translucent and goes over the selected fill, so a selected button still
    // shows hover, focus and press.
    const QColor layer = colors.stateLayer(state());
    if (layer.alpha() > 0)
        painter.fillPath(shape, layer);
}

void SidebarButton::resizeEvent(QResizeEvent *event)
{
    Control::resizeEvent(event);
    placeChild();
}

// The glyph is read from the member, since the parameter has been moved from by then; this relies
// on _destination being declared before _glyph. The content width is a starting value for the
// default inset of 4 on both sides, until setContentGeometry() replaces it.
DestinationRow::DestinationRow(SidebarDestination destination, bool selected, QWidget *parent,
                               const SidebarStyle &st)
    : View(parent)
    , _st(st)
    , _destination(std::move(destination))
    , _glyph(new AnimatedGlyph(this, _destination.glyph, selected))
    , _contentWidth(st.expandedWidth - 8)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DestinationRow::setSelected(bool selected, ui::Anim anim)
{
    _glyph->setSelected(selected, anim);
}

void DestinationRow::setContentGeometry(double contentWidth, double leading)
{
    if (_contentWidth == contentWidth && _leading == leading)
        return;
    _contentWidth = contentWidth;
    _leading = leading;
    placeGlyph();
    update();
}

void DestinationRow::setLabelOpacity(double opacity)
{
    if (_opacity == opacity)
        return;
    _opacity = opacity;
    update();
}

ui::TextStyle DestinationRow::labelStyle() const
{
    return look().textTheme().bodyMedium.withColor(sidebar::SidebarColors::of(look()).label);
}

QRectF DestinationRow::labelRect() const
{
    // The width left here equals PaneMetrics::labelBudget: the content width less leading, glyph
    // and a gap on both sides of the label. The two must change together, or the pane would judge
    // a label as fitting that is elided here. The size depends on the content width, not on the
    // widget's current width; right to left, only the position follows the right edge.
    const double start = _leading + _st.glyphSize + _st.labelGap;
    const double budget = std::max(0.0, _contentWidth - start - _st.labelGap);
    if (layoutDirection() == Qt::RightToLeft)
        return QRectF(width() - start - budget, 0, budget, height());
    return QRectF(start, 0, budget, height());
}

void DestinationRow::placeGlyph()
{
    const int size = int(_st.glyphSize);
    const int x = layoutDirection() == Qt::RightToLeft ? int(std::lround(width() - _leading - size))
                                                       : int(std::lround(_leading));
    _glyph->setGeometry(x, (height() - size) / 2, size, size);
}

void DestinationRow::layOutLabel()
{
    const double budget = labelRect().width();
    const QFont font = labelStyle().font(look().textScale());
    // The label never changes within a row, so budget and font are the whole cache key. Neither
    // depends on the expansion progress, so frames of an expansion reuse the elided text. The
    // initial budget of -1 can't match, which forces the first layout.
    if (budget == _laidBudget && font == _laidFont)
        return;
    _laidBudget = budget;
    _laidFont = font;
    _elided = QFontMetricsF(font).elidedText(_destination.label, Qt::ElideRight, budget);
    ++_labelLayouts;
}

void DestinationRow::lookChanged()
{
    // The cached label needs no reset: the next paint compares the font and lays out again if it
    // differs.
    update();
}

void DestinationRow::paintEvent(QPaintEvent *)
{
    // A hidden label is not even laid out. The glyph is a child widget and stays visible.
    if (_opacity <= 0)
        return;
    layOutLabel();
    QPainter painter(this);
    painter.setOpacity(_opacity);
    painter.setFont(_laidFont);
    painter.setPen(sidebar::SidebarColors::of(look()).label);
    const Qt::Alignment align = Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    painter.drawText(labelRect(), int(align) | Qt::TextSingleLine, _elided);
}

void DestinationRow::resizeEvent(QResizeEvent *)
{
    placeGlyph();
}

void DestinationRow::changeEvent(QEvent *event)
{
    // A direction change need not resize the row, so the glyph has to be mirrored here.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeGlyph();
    View::changeEvent(event);
}

SelectionIndicator::SelectionIndicator(int index, double startOffset, double pitch, QWidget *parent,
                                       const SidebarStyle &st)
    : View(parent)
    , _st(st)
    , _index(index)
    , _from(index)
    , _startOffset(startOffset)
    , _pitch(pitch)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

SelectionIndicator::~SelectionIndicator() = default;

void SelectionIndicator::setIndex(int index)
{
    if (index == _index)
        return;
    // The run starts at the rest position of the previous target, also when an earlier run is
    // still going: 0 to 2, interrupted by 1, continues as a run from 2 to 1.
    _from = _index;
    _index = index;
    // Created on the first run; until then runValue() reports 1, which is at rest.
    if (!_controller) {
        _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.pillDuration);
        connect(_controller.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    }
    // A finished run leaves the value at 1, so it has to be rewound before going forward again.
    _controller->setValue(0);
    _controller->forward();
    update();
}

void SelectionIndicator::jumpTo(int index)
{
    _index = index;
    // With both ends on the same row, pillGeometry() gives the rest position for every run value.
    _from = index;
    if (_controller)
        _controller->setValue(1);
    update();
}

void SelectionIndicator::setGeometryOf(double startOffset, double pitch)
{
    if (_startOffset == startOffset && _pitch == pitch)
        return;
    _startOffset = startOffset;
    _pitch = pitch;
    update();
}

double SelectionIndicator::runValue() const
{
    return _controller ? _controller->value() : 1;
}

QRectF SelectionIndicator::pillRect() const
{
    // Only the horizontal place is mirrored for right to left; top and height come from the run
    // alone.
    const sidebar::PillGeometry pill = sidebar::pillGeometry(_from, _index, runValue(), _pitch, _st);
    const double x = layoutDirection() == Qt::RightToLeft ? width() - _startOffset - _st.pillWidth
                                                          : _startOffset;
    return QRectF(x, pill.top, _st.pillWidth, pill.height);
}

void SelectionIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    painter.fillPath(AppShape::all(1000).path(pill), sidebar::SidebarColors::of(look()).indicator);
}

// The initialiser order matters: the pill is created inside the column, so _column must be
// declared before _indicator. The pill's offset 4 and pitch 44 are starting values that the
// refresh() at the end replaces. The toggle glyph starts without a parent and gets one in
// setChild().
SidebarPane::SidebarPane(Content content, std::function<void(int)> onSelected, std::function<void()> onToggle,
                         QWidget *parent, const SidebarStyle &st)
    : View(parent)
    , _st(st)
    , _content(std::move(content))
    , _onSelected(std::move(onSelected))
    , _onToggle(std::move(onToggle))
    , _toggle(new SidebarButton(this, _st))
    , _toggleGlyph(new GlyphIcon(nullptr, AppGlyphs::sidebar(0)))
    , _scroll(new ScrollView(this))
    , _column(new sidebarpane::Column(_st))
    , _indicator(new SelectionIndicator(0, 4, 44, _column, _st))
{
    new ScrollBehaviorScope(this, std::make_shared<HiddenBarScrollBehavior>());
    _toggle->setSelected(std::nullopt);
    _toggle->setChild(_toggleGlyph, true);
    _toggle->setOnTap([this] {
        if (_onToggle)
            _onToggle();
    });
    // The rows take the focus, not the scroller around them.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setWidget(_column);
    buildRows();
    refresh();
}

SidebarPane::~SidebarPane() = default;

void SidebarPane::setContent(Content content)
{
    if (content == _content)
        return;
    const bool sameRows = content.destinations == _content.destinations;
    // Must be read before the content is replaced, because pillShown() looks at _content.
    const bool wasShown = pillShown();
    _content = std::move(content);
    // Labels are part of the comparison, so a change of language builds the rows anew too.
    if (!sameRows)
        buildRows();
    for (int i = 0; i < _buttons.size(); ++i) {
        _buttons[i]->setSelected(i == _content.selectedIndex);
        rowAt(i)->setSelected(i == _content.selectedIndex);
    }
    if (pillShown()) {
        // The pill runs only between rows that both existed before. Selection 1 to 3 in the same
        // list runs; -1 to 3, or any selection in a new list, jumps, as there is no old place to
        // run from.
        if (wasShown && sameRows)
            _indicator->setIndex(_content.selectedIndex);
        else
            _indicator->jumpTo(_content.selectedIndex);
    }
    refresh();
}

void SidebarPane::setProgress(double progress)
{
    if (progress == _progress)
        return;
    // The pane does not apply metrics().width to itself; the progress changes only what is inside
    // it.
    _progress = progress;
    refresh();
}

sidebar::PaneMetrics SidebarPane::metrics() const
{
    return sidebar::paneMetrics(_progress, _content.windowClearance, sidebarpane::bodyMediumSize(look()),
                                look().textScale(), _st);
}

DestinationRow *SidebarPane::rowAt(int index) const
{
    if (index < 0 || index >= _buttons.size())
        return nullptr;
    // The cast holds because buildRows() gives every button a DestinationRow as its child.
    return static_cast<DestinationRow *>(_buttons[index]->child());
}

SelectionIndicator *SidebarPane::indicator() const
{
    return pillShown() ? _indicator : nullptr;
}

bool SidebarPane::pillShown() const
{
    // An index outside the list, such as -1, means that nothing is selected.
    return _content.selectedIndex >= 0 && _content.selectedIndex < _content.destinations.size();
}

void SidebarPane::buildRows()
{
    // Deleting a button also deletes its row and takes it out of the column, so the list is
    // cleared right after to keep no dangling pointers.
    qDeleteAll(_buttons);
    _buttons.clear();
    for (int i = 0; i < _content.destinations.size(); ++i) {
        const SidebarDestination &destination = _content.destinations[i];
        const bool selected = i == _content.selectedIndex;
        auto *button = new SidebarButton(_column, _st);
        button->setObjectName(destination.label);
        button->setSelected(selected);
        button->setAccessibleLabel(destination.label);
        button->setChild(new DestinationRow(destination, selected, nullptr, _st));
        // The index is captured by value; it stays right because a changed list replaces all
        // buttons.
        button->setOnTap([this, i] {
            if (_onSelected)
                _onSelected(i);
        });
        // A child added to a parent that is already visible stays hidden until shown.
        button->show();
        _buttons.push_back(button);
    }
    if (pillShown())
        _indicator->jumpTo(_content.selectedIndex);
}

void SidebarPane::refresh()
{
    const sidebar::PaneMetrics m = metrics();
    const auto &texts = currentAppLocalizations();
    _toggleGlyph->setGlyph(AppGlyphs::sidebar(_progress));
    _toggleGlyph->setIconSize(_st.glyphSize);
    _toggle->setRowHeight(m.rowHeight);
    _toggle->setInset(m.inset);
    _toggle->setTooltipText(_content.labelMode ? texts.showLess() : texts.showMore(), true);

    // Labels count as readable only at exactly full expansion, so tooltips remain throughout the
    // animation, at 0.99 as well. The && below then also skips measuring the text on every frame
    // before that.
    const bool readable = _content.labelMode && _progress == 1;
    for (int i = 0; i < _buttons.size(); ++i) {
        SidebarButton *button = _buttons[i];
        DestinationRow *row = rowAt(i);
        button->setRowHeight(m.rowHeight);
        button->setInset(m.inset);
        row->setContentGeometry(m.contentWidth, m.leading);
        row->setLabelOpacity(m.labelOpacity);
        const QString &label = _content.destinations[i].label;
        const bool fits = readable && sidebar::fitsOneLine(this, label, row->labelStyle(), m.labelBudget);
        // An empty text drops the tooltip where the label is fully legible; a label too long for
        // its budget keeps it even when expanded.
        button->setTooltipText(fits ? QString() : label, false);
    }
    // The column gets the count and pitch before the pill gets the same pitch, so the pill's rows
    // match the buttons'.
    static_cast<sidebarpane::Column *>(_column)->setRows(int(_buttons.size()), m.rowPitch);
    _indicator->setGeometryOf(m.inset, m.rowPitch);
    _indicator->setVisible(pillShown());
    placeChildren();
}

void SidebarPane::placeChildren()
{
    const sidebar::PaneMetrics m = metrics();
    const int strip = int(std::lround(m.topStrip));
    const int toggleHeight = int(std::lround(m.rowPitch));
    // The toggle keeps the collapsed width at any progress, so it stays put while the pane widens.
    const int toggleWidth = int(std::lround(m.collapsedWidth));
    const int toggleX = layoutDirection() == Qt::RightToLeft ? width() - toggleWidth : 0;
    _toggle->setGeometry(toggleX, strip, toggleWidth, toggleHeight);
    // With a clearance 32 high and a pitch of 44, the strip is 36 and the list starts at 36 + 44 +
    // 8 = 88. Another 4 px stay free below it, and a pane too short for all this gives the list
    // height 0 rather than a negative one.
    const int top = strip + toggleHeight + 8;
    _scroll->setGeometry(0, top, width(), std::max(0, height() - top - 4));
}

void SidebarPane::lookChanged()
{
    // Text size and scale feed the row height, so a new look needs all metrics again, not just a
    // repaint.
    refresh();
}

void SidebarPane::resizeEvent(QResizeEvent *)
{
    // The metrics do not depend on the pane's own size, so placing the toggle and the list is
    // enough.
    placeChildren();
}

void SidebarPane::changeEvent(QEvent *event)
{
    // Only the toggle is mirrored by the pane; rows move their own glyphs, and the pill reads the
    // direction when it paints.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeChildren();
    View::changeEvent(event);
}
