/*
 * Measures, lays out and paints buttons, and wraps them in boxes that swell when pressed, share a
 * tonal look or follow a scaffold's state. A button's style is layered from its own values, the
 * surrounding theme and the defaults of its kind, then resolved for a set of widget states;
 * measuring, layout and painting start from that result. The tonal and elastic boxes style the
 * buttons below them by publishing a changed theme, which reaches each button through its scope
 * subscription and ends in restyle(). The extended floating button puts an animated label width
 * into the same measuring steps.
 */
#include "app/widgets/buttons/buttons.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/style/button_style.h"

#include "app/icons/glyph_icon.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/boxes/snapshot.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/controls/elastic_press.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look_styles.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// A child added to a box already on screen is shown; one added while the box
// is being built shows with it. Showing it early would polish it outside its
// tree, where it finds no look to follow.
void showIfLive(QWidget *child)
{
    if (child->parentWidget() && child->parentWidget()->isVisible())
        child->show();
}

} // namespace

Button::Button(ButtonKind kind, QWidget *parent)
    : Control(parent)
    , _kind(kind)
{
    KitAccessibility::installKitInterfaces();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _iconTheme = new IconTheme(this, IconThemeData{});
    onScope<ButtonThemeScope>(
        [this](const ButtonThemeData &data) {
            _theme = data;
            restyle();
        },
        ButtonThemeData{});
    // The surrounding icon theme is stored apart from the one the button publishes, so that
    // refreshIconTheme() can start from it again whenever the style changes.
    onScope<IconTheme>(
        [this](const IconThemeData &data) {
            _ambientIcons = data;
            refreshIconTheme();
        },
        IconThemeData{});
    // A button without a callback is inactive; setOnPressed() turns it on.
    setActive(false);
    // A label or tooltip that is a message follows the language.
    onTexts([this] {
        if (const QString label = relabel(_label); label != _label)
            setLabel(label);
        if (const QString tip = relabel(_tooltipText); tip != _tooltipText)
            setTooltip(tip);
    });
}

Button::~Button() = default;

void Button::setIcon(std::optional<Glyph> glyph)
{
    if (!glyph) {
        // The pointer has to be cleared by hand, because the measuring and layout code takes a
        // non-null _icon to mean that there is an icon to make room for.
        delete _icon;
        _icon = nullptr;
    } else if (_icon) {
        _icon->setGlyph(*glyph);
    } else {
        _icon = new GlyphIcon(this, *glyph);
        // The icon lies over the button, so without this a press on the glyph would go to the icon
        // and not to the button.
        _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        showIfLive(_icon);
    }
    restyle();
}

void Button::setLabel(const QString &label)
{
    _label = label;
    refreshAccessibleName();
    restyle();
}

void Button::setTooltip(const QString &tooltip)
{
    _tooltipText = tooltip;
    // The tooltip object is made for the first text that is not empty and then kept; an empty text
    // later only empties its message.
    if (!_tooltip && !tooltip.isEmpty())
        _tooltip = new Tooltip(this);
    if (_tooltip)
        _tooltip->setMessage(tooltip);
    refreshAccessibleName();
}

void Button::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    // Tests the stored function, as the parameter has been moved from by now.
    setActive(bool(_onPressed));
}

void Button::setSelected(bool selected)
{
    statesController()->update(ui::WidgetState::selected, selected);
}

void Button::setStyle(ButtonStyle style)
{
    _own = std::move(style);
    restyle();
}

// Three layers, the first one that sets a value winning: the button's own style, the surrounding
// theme for this kind, the defaults for the kind under the current look. A style that sets only a
// padding therefore keeps the themed colours.
ButtonStyle Button::effectiveStyle() const
{
    return _own.over(_theme.of(_kind)).over(ButtonStyle::defaultsOf(_kind, look()));
}

ResolvedButtonStyle Button::resolved() const
{
    return resolvedAt(widgetStates());
}

ResolvedButtonStyle Button::resolvedAt(ui::WidgetStates states) const
{
    return resolveButtonStyle(effectiveStyle(), states);
}

// Rounded up to whole pixels, so a label that measures 41.2 gets 42. The font is taken at the
// look's text scale, which is why a change of look has to measure again.
double Button::labelWidthOf(const ResolvedButtonStyle &style) const
{
    if (_label.isEmpty())
        return 0;
    return std::ceil(QFontMetricsF(style.textStyle.font(look().textScale())).horizontalAdvance(_label));
}

// The gap counts only between an icon and a label: an icon of 20 beside a label of 42 is 62 plus
// the gap wide, while either one alone is just its own width. The height is that of the taller
// part.
QSizeF Button::contentSize(const ResolvedButtonStyle &style) const
{
    const double icon = _icon ? style.iconSize : 0;
    const double label = labelWidthOf(style);
    const double gap = icon > 0 && label > 0 ? defaultButtonMetrics.iconLabelGap : 0;
    const double textHeight =
        _label.isEmpty() ? 0 : QFontMetricsF(style.textStyle.font(look().textScale())).height();
    return {icon + gap + label, std::max(icon, textHeight)};
}

// The size of the painted surface, without any tap target margin. A fixed size ignores the
// content; otherwise the minimum is a floor: text 20 tall with 8 of padding above and below makes
// 36, which a minimum height of 40 raises to 40.
QSizeF Button::visualSize(const ResolvedButtonStyle &style) const
{
    if (style.fixedSize)
        return *style.fixedSize;
    const QSizeF content = contentSize(style);
    const QMarginsF &p = style.padding;
    return {std::max(style.minimumSize.width(), content.width() + p.left() + p.right()),
            std::max(style.minimumSize.height(), content.height() + p.top() + p.bottom())};
}

QSize Button::sizeHint() const
{
    // Resolved for no states at all, so that hovering or pressing a button can't change its size
    // and shift its neighbours.
    const ResolvedButtonStyle style = resolveButtonStyle(effectiveStyle(), {});
    QSizeF size = visualSize(style);
    if (style.tapTarget == TapTarget::padded)
        size = size.expandedTo(QSizeF(kMinTapTarget, kMinTapTarget));
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

// Where the surface lies inside the widget, centred. If the visual height is 40 and kMinTapTarget
// is larger, a widget 48 tall paints a surface 40 tall with 4 free above and below. In a direction
// where the visual size already reaches the minimum, the surface takes the whole widget, so a
// stretched button paints stretched.
QRectF Button::surfaceRect() const
{
    const ResolvedButtonStyle style = resolveButtonStyle(effectiveStyle(), {});
    const QSizeF visual = visualSize(style);
    QSizeF size(width(), height());
    if (style.tapTarget == TapTarget::padded) {
        // Only the part of the tap target beyond the surface is margin.
        if (visual.width() < kMinTapTarget)
            size.setWidth(std::min(size.width(), visual.width()));
        if (visual.height() < kMinTapTarget)
            size.setHeight(std::min(size.height(), visual.height()));
    }
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QRectF Button::contentRect(const ResolvedButtonStyle &style) const
{
    return surfaceRect().marginsRemoved(style.padding);
}

// Centres icon, gap and label as one group. With an icon of 20, a gap of 8 and a label of 42 the
// group is 70 wide; in a content area 100 wide the icon starts at 15, or at 65 from right to left.
// paintLabel() works out the same group for the text, so the two have to change together.
QRectF Button::iconRect(const ResolvedButtonStyle &style) const
{
    const QRectF content = contentRect(style);
    const double labelWidth = labelWidthOf(style);
    const double icon = style.iconSize;
    const double gap = labelWidth > 0 ? defaultButtonMetrics.iconLabelGap : 0;
    const double total = icon + gap + labelWidth;
    double x = content.center().x() - total / 2;
    if (layoutDirection() == Qt::RightToLeft)
        x = content.center().x() + total / 2 - icon;
    return {x, content.center().y() - icon / 2, icon, icon};
}

void Button::layoutContent()
{
    if (!_icon)
        return;
    // toAlignedRect() rounds outwards to whole pixels, so the icon widget may be slightly larger
    // than the icon size.
    _icon->setGeometry(iconRect(resolved()).toAlignedRect());
}

// The common end of a change to style, theme, label, icon or look. updateGeometry() only asks the
// parent's layout for a new size, so the icon is also placed at once for the present size; if a
// resize follows, resizeEvent() places it again.
void Button::restyle()
{
    refreshIconTheme();
    updateGeometry();
    layoutContent();
    update();
}

// Replaces only the size and colour of the surrounding icon theme; its other fields, such as the
// fill, pass through to the icon.
void Button::refreshIconTheme()
{
    const ResolvedButtonStyle style = resolved();
    IconThemeData data = _ambientIcons;
    data.size = style.iconSize;
    data.color = style.iconColor;
    _iconTheme->setValue(data);
}

void Button::refreshAccessibleName()
{
    // A button with only an icon is announced by its tooltip, so both setLabel() and setTooltip()
    // have to refresh the name.
    setAccessibleLabel(_label.isEmpty() ? _tooltipText : _label);
}

void Button::activate()
{
    if (_onPressed)
        _onPressed();
    Control::activate();
}

// The label reads the resolved style when it is painted, but the icon is a child widget and gets
// its colour and size through the icon theme, which therefore has to be published again for the
// new states.
void Button::widgetStatesChanged()
{
    refreshIconTheme();
}

void Button::lookChanged()
{
    // The defaults and the text scale both come from the look, so colours and sizes are worked out
    // anew.
    restyle();
}

void Button::resizeEvent(QResizeEvent *event)
{
    Control::resizeEvent(event);
    layoutContent();
}

// Places the text after the icon in the group that iconRect() centres, or before it from right to
// left. Only the text shrinks when space is short: its rectangle is cut to the content area and
// the label elided to what is left.
void Button::paintLabel(QPainter &painter, const ResolvedButtonStyle &style, const QRectF &content)
{
    if (_label.isEmpty())
        return;
    const double labelWidth = labelWidthOf(style);
    const double icon = _icon ? style.iconSize + defaultButtonMetrics.iconLabelGap : 0;
    const double total = icon + labelWidth;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double start = content.center().x() - total / 2;
    QRectF text(rtl ? start : start + icon, content.top(), labelWidth, content.height());
    text = text.intersected(content);
    const QFont font = style.textStyle.font(look().textScale());
    painter.setFont(font);
    painter.setPen(style.foreground);
    // The half pixel of slack keeps a label that just fits from being elided over a rounding
    // difference.
    const QString shown = QFontMetricsF(font).elidedText(_label, Qt::ElideRight, text.width() + 0.5);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

namespace {

// `rect` with circular corners of `radius`, each at most half the shorter
// side.
QPainterPath circularPath(const QRectF &rect, const ui::BorderRadius &radius)
{
    const double limit = std::min(rect.width(), rect.height()) / 2;
    // Gives a diameter, since arcTo() takes the bounding box of the full circle. In a rectangle of
    // 100 by 40 the limit is 20, so a radius of 1000 becomes 20 and the ends are half circles.
    const auto d = [limit](double r) { return 2 * std::clamp(r, 0.0, limit); };
    QPainterPath path;
    if (radius.topLeft == radius.topRight && radius.topLeft == radius.bottomLeft
        && radius.topLeft == radius.bottomRight) {
        // addRoundedRect() takes radii, hence the halving.
        path.addRoundedRect(rect, d(radius.topLeft) / 2, d(radius.topLeft) / 2);
        return path;
    }
    const double tl = d(radius.topLeft);
    const double tr = d(radius.topRight);
    const double bl = d(radius.bottomLeft);
    const double br = d(radius.bottomRight);
    // Qt counts angles counterclockwise from three o'clock, so 90 is the top of the circle and a
    // sweep of -90 runs clockwise. Starting at the end of the top left corner, each arcTo() first
    // draws a straight line to the start of its arc, which gives the edges between the corners.
    path.arcMoveTo(QRectF(rect.left(), rect.top(), tl, tl), 90);
    path.arcTo(QRectF(rect.right() - tr, rect.top(), tr, tr), 90, -90);
    path.arcTo(QRectF(rect.right() - br, rect.bottom() - br, br, br), 0, -90);
    path.arcTo(QRectF(rect.left(), rect.bottom() - bl, bl, bl), 270, -90);
    path.arcTo(QRectF(rect.left(), rect.top(), tl, tl), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

// Painted from back to front: background, state overlay, side, label. The icon is a child widget,
// so Qt paints it after this. Background and side follow the current states, but the surface keeps
// its place, as surfaceRect() resolves without them.
void Button::paintEvent(QPaintEvent *)
{
    const ResolvedButtonStyle style = resolved();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF surface = surfaceRect();
    if (style.corners == ButtonCorners::circular) {
        const QPainterPath outline = circularPath(surface, style.shape);
        if (style.background.alpha() > 0)
            painter.fillPath(outline, style.background);
        if (style.overlay.alpha() > 0)
            painter.fillPath(outline, style.overlay);
        if (style.side.paints()) {
            // The side's stroke lies inside the surface.
            const double half = style.side.width / 2;
            painter.strokePath(circularPath(surface.adjusted(half, half, -half, -half), style.shape),
                               QPen(style.side.color, style.side.width));
        }
    } else {
        const ui::AppShape shape(style.shape, style.side);
        if (style.background.alpha() > 0)
            shape.fill(painter, surface, style.background);
        if (style.overlay.alpha() > 0)
            shape.fill(painter, surface, style.overlay);
        shape.paint(painter, surface);
    }
    paintLabel(painter, style, contentRect(style));
}

PointerForwarder::PointerForwarder(QWidget *box)
    : QObject(box)
    , _box(box)
{
}

// Reaches the widget and the descendants it has at this moment; a widget added below it later
// isn't watched, so the subtree has to be complete before the call.
void PointerForwarder::watch(QWidget *widget)
{
    widget->installEventFilter(this);
    for (QWidget *inner : widget->findChildren<QWidget *>())
        inner->installEventFilter(this);
}

// Sends the box a copy of each press, move and release that a watched widget gets. The result is
// false throughout, so the widget still handles its own event, after the box has seen the copy.
// Events of the box itself are passed over, as copying them to the box would never end.
bool PointerForwarder::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == _box
        || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (!widget)
        return false;
    // The position is translated to the box: a point at x 5 in a child that starts at x 30 becomes
    // 35. Scene and global positions don't depend on the receiver and stay as they are.
    const QPointF at = widget->mapTo(_box, mouse->position());
    QMouseEvent copy(type, at, mouse->scenePosition(), mouse->globalPosition(), mouse->button(), mouse->buttons(),
                     mouse->modifiers());
    // sendEvent() delivers before it returns, so the copy can live on the stack.
    QCoreApplication::sendEvent(_box, &copy);
    return false;
}

ElasticButton::ElasticButton(bool enabled, QWidget *child, QWidget *parent)
    : View(parent)
    , _scope(new ButtonThemeScope(this, withoutPressFeedback({})))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Takes the theme from around the box, removes its pressed overlay and publishes the result
    // for the child, again at each change outside.
    onScope<ButtonThemeScope>([this](const ButtonThemeData &ambient) { _scope->setValue(withoutPressFeedback(ambient)); },
                              ButtonThemeData{});
    adoptChild(_child, child, this);
    // A control swells by itself, and its own press object is the one to switch on and off. Any
    // other child has none, so the box gets a press and the child's pointer events are copied to
    // the box to drive it.
    if (auto *control = qobject_cast<ui::Control *>(child)) {
        control->setElastic(true);
        _press = control->elasticPress();
    } else {
        _press = new ui::ElasticPress(this);
        if (child)
            (new PointerForwarder(this))->watch(child);
    }
    _press->setEnabled(enabled);
    if (child)
        showIfLive(child);
}

void ElasticButton::setPressEnabled(bool enabled)
{
    _press->setEnabled(enabled);
}

ButtonThemeData ElasticButton::withoutPressFeedback(const ButtonThemeData &ambient)
{
    ButtonThemeData data = ambient;
    // Transparent is a value and so hides the pressed overlay of the layer beneath; nullopt sets
    // nothing and lets that layer's overlay show in the other states, such as hover.
    const ui::WidgetStateProperty<QColor> noPress([](ui::WidgetStates s) -> std::optional<QColor> {
        if (s.pressed())
            return QColor(Qt::transparent);
        return std::nullopt;
    });
    for (const auto slot : {ButtonThemeData::iconSlot, ButtonThemeData::filledSlot}) {
        ButtonStyle &style = data.of(slot);
        style.overlay = noPress.over(style.overlay);
    }
    return data;
}

QSize ElasticButton::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

void ElasticButton::mousePressEvent(QMouseEvent *event)
{
    // An ignored press would travel on to the parent widget, and the box would not be the one to
    // receive the moves and the release that follow.
    event->accept();
}

void ElasticButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ElasticButton::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

TonalButtonMetrics metricsOf(TonalButtonSize size)
{
    switch (size) {
    case TonalButtonSize::bar:
        return {40, 22};
    case TonalButtonSize::section:
        return {36, 20};
    case TonalButtonSize::compact:
        return {32, 20};
    }
    // Reached only by a value outside the enumerators; it gets the measures of the bar size.
    return {40, 22};
}

TonalButtonTheme::TonalButtonTheme(bool inGroup, TonalButtonSize size, QWidget *parent)
    : View(parent)
    , _inGroup(inGroup)
    , _size(size)
    , _scope(new ButtonThemeScope(this, dataOf(look(), inGroup, size)))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Icons below are filled; the icon theme is a child of this box and goes with it.
    new IconTheme(this, IconThemeData{.fill = 1.0});
}

// Builds the styles for icon and filled buttons out of the look's colours. They are stored as
// plain values, so the data doesn't follow the look by itself and lookChanged() has to build it
// again.
ButtonThemeData TonalButtonTheme::dataOf(const ui::Look &look, bool inGroup, TonalButtonSize size)
{
    const TonalButtonMetrics metrics = metricsOf(size);
    // In a group the buttons stay transparent, because the group paints one surface behind them
    // all; a button on its own brings its background.
    const QColor background = inGroup ? QColor(Qt::transparent)
                                      : look.color(&colour::ColorScheme::secondaryContainer);
    const QColor foreground = look.color(&colour::ColorScheme::onSecondaryContainer);
    const QColor disabledForeground = ColorExtension::opacity38(foreground);
    // Captures copies, as the property is called long after this function has returned.
    const auto byEnabled = [=](ui::WidgetStates s) {
        return std::optional<QColor>(s.disabled() ? disabledForeground : foreground);
    };

    ButtonThemeData data;
    ButtonStyle &icon = data.of(ButtonThemeData::iconSlot);
    icon.overlay = tonalPressFeedback(foreground);
    icon.background = background;
    icon.foreground = ui::WidgetStateProperty<QColor>(byEnabled);
    // The section size gives a square of 36 with an icon of 20, centred with 8 free on each side;
    // no padding is needed for that. The fixed size decides, whatever the content measures.
    icon.fixedSize = QSizeF(metrics.size, metrics.size);
    icon.minimumSize = QSizeF(metrics.size, metrics.size);
    icon.padding = QMarginsF();
    icon.iconSize = metrics.iconSize;
    // Without the tap target margin the surfaces of neighbouring buttons can touch, as they do in
    // a group.
    icon.tapTarget = TapTarget::shrinkWrap;

    ButtonStyle &filled = data.of(ButtonThemeData::filledSlot);
    filled.overlay = tonalPressFeedback(inGroup ? std::optional<QColor>(foreground) : std::nullopt);
    // Outside a group these two stay unset, and a filled button falls back to the default colours
    // of its kind.
    if (inGroup) {
        filled.background = QColor(Qt::transparent);
        filled.foreground = ui::WidgetStateProperty<QColor>(byEnabled);
    }
    filled.minimumSize = QSizeF(metrics.size, metrics.size);
    filled.padding = QMarginsF(14, 0, 14, 0);
    filled.shape = AppRadius::all(1000);
    filled.tapTarget = TapTarget::shrinkWrap;
    return data;
}

void TonalButtonTheme::setChild(QWidget *child)
{
    // adoptChild() is false for null, so showIfLive() never gets a null child. The size is
    // reported in any case, since removing the child changes it too.
    if (adoptChild(_child, child, this))
        showIfLive(child);
    updateGeometry();
}

QSize TonalButtonTheme::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

void TonalButtonTheme::lookChanged()
{
    _scope->setValue(dataOf(look(), _inGroup, _size));
}

void TonalButtonTheme::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

TonalButtonGroup::TonalButtonGroup(TonalButtonSize size, QList<QWidget *> children, QWidget *parent)
    : View(parent)
    , _theme(new TonalButtonTheme(true, size, this))
    , _press(new ui::ElasticPress(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout gives the buttons to the row. They have to be in it before the forwarder watches
    // the row, as it reaches only the widgets already there.
    for (QWidget *child : children)
        layout->addWidget(child);
    _theme->setChild(row);
    (new PointerForwarder(this))->watch(row);
    // Installed after the press, so it sees each paint first.
    installEventFilter(this);
}

// While the group swells, its buttons are painted as part of its snapshot
// only: their own (unscaled) paint would show them twice.
bool TonalButtonGroup::eventFilter(QObject *watched, QEvent *event)
{
    // Flipped without the repaint that setUpdatesEnabled asks for; the
    // snapshot rendering below turns them on again (paintEvent).
    if (watched == this && event->type() == QEvent::Paint)
        _theme->setAttribute(Qt::WA_UpdatesDisabled, _press->isTransformed());
    return View::eventFilter(watched, event);
}

QSize TonalButtonGroup::sizeHint() const
{
    return _theme->sizeHint();
}

void TonalButtonGroup::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TonalButtonGroup::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void TonalButtonGroup::paintEvent(QPaintEvent *)
{
    _theme->setAttribute(Qt::WA_UpdatesDisabled, false);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One surface behind the whole row; the buttons have transparent backgrounds under the group's
    // theme.
    AppShape::all(1000).fill(painter, rect(), look().color(&colour::ColorScheme::secondaryContainer));
}

void TonalButtonGroup::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // The theme box isn't in a layout, so its geometry is kept equal to the group's here.
    _theme->setGeometry(rect());
}

namespace {

// The list tile of a MoreActionButton: the title and the trailing widget.
class MoreActionTile final : public ui::View
{
public:
    MoreActionTile(const QString &title, QWidget *trailing)
        : _title(title)
    {
        if (!trailing) {
            auto *chevron = new GlyphIcon(this, kitglyphs::chevronForward(), {.size = 18});
            trailing = chevron;
        }
        _trailing = trailing;
        // The tile becomes the parent of the trailing widget, whether it was passed in or made
        // here, and deletes it with itself.
        _trailing->setParent(this);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const ui::TextStyle style = BuildContextExtension::listTitleStyle(look().theme());
        const double line = QFontMetricsF(style.font(look().textScale())).height();
        // The height is 56 or the title line plus 20, whichever is larger: a line of 24 stays at
        // 56, a line of 40 gives 60.
        return QSize(200, int(std::ceil(std::max(56.0, line + 20))));
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QSize t = _trailing->sizeHint();
        // A trailing widget 24 wide in a tile of 300 starts at 260, or at 16 from right to left.
        const int x = layoutDirection() == Qt::RightToLeft ? 16 : width() - 16 - t.width();
        _trailing->setGeometry(x, (height() - t.height()) / 2, t.width(), t.height());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ui::TextStyle style = BuildContextExtension::listTitleStyle(look().theme());
        const QFont font = style.font(look().textScale());
        painter.setFont(font);
        painter.setPen(style.color.value_or(look().color(&colour::ColorScheme::onSurface)));
        // The 16 is the space between title and trailing widget. In the tile of 300 with a widget
        // of 24 the title runs from 16 to 244 and is elided beyond that.
        const int trailing = _trailing->sizeHint().width() + 16;
        QRect text = rect().adjusted(16, 0, -16 - trailing, 0);
        if (layoutDirection() == Qt::RightToLeft)
            text = rect().adjusted(16 + trailing, 0, -16, 0);
        const QString shown = QFontMetricsF(font).elidedText(_title, Qt::ElideRight, text.width());
        painter.drawText(
            text, Qt::AlignVCenter | QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::TextSingleLine,
            shown);
    }

private:
    QString _title;
    QWidget *_trailing;
};

} // namespace

MoreActionButton::MoreActionButton(const QString &title, std::function<void()> onPressed, QWidget *trailing,
                                   QWidget *parent)
    : View(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    _card = new CommonCard({.type = CommonCardType::plain, .onPressed = std::move(onPressed), .radius = 24.0},
                           new MoreActionTile(title, trailing));
    // The tile paints its title and holds no label widget, so the card is told the text for
    // accessibility.
    _card->setAccessibleLabel(title);
    layout->addWidget(_card);
}

CornerBadgeButton::CornerBadgeButton(Glyph glyph, const QString &tooltip, std::function<void()> onPressed,
                                     QWidget *parent)
    : View(parent)
    , _button(new Button(ButtonKind::icon, this))
{
    // Widget, surface and icon all measure 24, without padding or tap target margin, so the icon
    // covers the whole disc that paintEvent() draws.
    setFixedSize(24, 24);
    ButtonStyle style;
    style.iconSize = 24.0;
    style.padding = QMarginsF();
    style.minimumSize = QSizeF(24, 24);
    style.fixedSize = QSizeF(24, 24);
    style.tapTarget = TapTarget::shrinkWrap;
    // Read from the button: its look is the fresh one when it restyles.
    style.foreground = ui::WidgetStateProperty<QColor>([button = _button](ui::WidgetStates) {
        return std::optional<QColor>(button->look().color(&colour::ColorScheme::primary));
    });
    _button->setStyle(std::move(style));
    _button->setIcon(std::move(glyph));
    _button->setTooltip(tooltip);
    _button->setOnPressed(std::move(onPressed));
    _button->setGeometry(0, 0, 24, 24);
}

void CornerBadgeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The disc lies behind the icon, since a parent is painted before its children, and sets it
    // off from what the badge overlaps.
    painter.setBrush(look().color(&colour::ColorScheme::surface));
    painter.drawEllipse(QRectF(rect()));
}

FloatingActionButtonExtendedBuilder::FloatingActionButtonExtendedBuilder(std::function<QWidget *(bool)> builder,
                                                                         QWidget *parent)
    : View(parent)
    , _builder(std::move(builder))
{
    onScope<CommonScaffoldFabExtendedProvider>(
        [this](const bool &extended) {
            // A repeated value must not build the child again, as that would throw away the widget
            // and its state.
            if (_extended == extended)
                return;
            _extended = extended;
            // The builder runs before adoptChild() deletes the child in place. It may return null,
            // which leaves the box empty.
            if (adoptChild(_child, _builder(extended), this))
                showIfLive(_child);
            updateGeometry();
        },
        true);
}

QSize FloatingActionButtonExtendedBuilder::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

void FloatingActionButtonExtendedBuilder::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

CommonFloatingActionButton::CommonFloatingActionButton(Glyph icon, const QString &label,
                                                       std::function<void()> onPressed, QWidget *parent)
    : Button(ButtonKind::fabExtended, parent)
{
    // Keyboard focus only: a click gives no focus, so it draws no outline.
    setActiveFocusPolicy(Qt::TabFocus);
    ButtonStyle style;
    style.padding = QMarginsF(16, 16, 16, 16);
    // An icon of 24 between two paddings of 16 makes exactly 56, so a button without its label
    // part is then a square.
    style.minimumSize = QSizeF(56, 56);
    // No pressed highlight: the swell is the press feedback.
    style.overlay = ui::WidgetStateProperty<QColor>([](ui::WidgetStates s) -> std::optional<QColor> {
        if (s.pressed())
            return QColor(Qt::transparent);
        return std::nullopt;
    });
    setStyle(std::move(style));
    setIcon(std::move(icon));
    setLabel(label);
    // Read before the move below, which leaves the function unspecified.
    const bool pressable = bool(onPressed);
    setOnPressed(std::move(onPressed));
    setElastic(true);
    elasticPress()->setEnabled(pressable);
    // Comes last, as setExtended() uses the label and style set above.
    onScope<CommonScaffoldFabExtendedProvider>([this](const bool &extended) { setExtended(extended); }, true);
}

CommonFloatingActionButton::~CommonFloatingActionButton() = default;

// The label with the gap before it. Both belong to the part that grows and shrinks, so a collapsed
// button keeps no gap beside its icon.
double CommonFloatingActionButton::fullLabelWidth() const
{
    return labelWidthOf(resolveButtonStyle(effectiveStyle(), {})) + defaultButtonMetrics.labelGap;
}

// At rest the label part follows the label itself (and the look); only a
// run goes from a remembered width to another.
double CommonFloatingActionButton::labelPartWidth() const
{
    if (!_size || !_size->isAnimating())
        return _extended ? fullLabelWidth() : 0;
    // easeOutBack runs past 1 before it settles. Growing from 0 to 100, a value of 1.05 gives 105
    // and the button is briefly too wide; shrinking from 100 to 0 it gives -5, which is held at 0.
    const double t = kitcurves::easeOutBack()(_size->value());
    return std::max(0.0, _fromWidth + (_toWidth - _fromWidth) * t);
}

double CommonFloatingActionButton::labelOpacity() const
{
    if (!_fade || !_fade->isAnimating())
        return _extended ? 1 : 0.4;
    // Between 0.4 and 1, halfway through a run, the opacity is 0.7.
    return _fromOpacity + (_toOpacity - _fromOpacity) * _fade->value();
}

bool CommonFloatingActionButton::isAnimating() const
{
    return (_size && _size->isAnimating()) || (_fade && _fade->isAnimating());
}

// Made at the first change, when the button is in its tree and finds its
// frame ticker.
void CommonFloatingActionButton::ensureControllers()
{
    if (_size)
        return;
    _size = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultButtonMetrics.labelDuration);
    _fade = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultButtonMetrics.labelDuration);
    // A width step changes the button's size and needs the full restyle; an opacity step needs
    // only a repaint.
    connect(_size.get(), &ui::Animation::valueChanged, this, [this] { restyle(); });
    connect(_fade.get(), &ui::Animation::valueChanged, this, [this] { update(); });
}

void CommonFloatingActionButton::setExtended(bool extended)
{
    // The name stays the full label when the button is collapsed and no longer shows it.
    setAccessibleLabel(label());
    if (extended == _extended)
        return;
    if (!_size && !isVisible()) {
        // The first form it is shown in is not animated.
        _extended = extended;
        restyle();
        return;
    }
    // Read before _extended changes, as both functions depend on it, and before the controllers
    // are rewound. A run turned round at a width of 60 thus goes on from 60 and doesn't jump.
    _fromWidth = labelPartWidth();
    _fromOpacity = labelOpacity();
    _extended = extended;
    _toWidth = extended ? fullLabelWidth() : 0;
    _toOpacity = extended ? 1 : 0.4;
    ensureControllers();
    // Each run goes from 0 to 1 in both directions; whether the label grows or shrinks lies in the
    // from and to values alone.
    _size->setValue(0);
    _fade->setValue(0);
    _size->forward();
    _fade->forward();
    restyle();
}

// Counts the label part at its present width in place of the label, so the size hint follows a run
// step by step. The text height counts only while there is a label part.
QSizeF CommonFloatingActionButton::contentSize(const ResolvedButtonStyle &style) const
{
    const double textHeight = QFontMetricsF(style.textStyle.font(look().textScale())).height();
    const double label = labelPartWidth();
    return {style.iconSize + label, std::max(style.iconSize, label > 0 ? textHeight : 0.0)};
}

void CommonFloatingActionButton::paintLabel(QPainter &painter, const ResolvedButtonStyle &style,
                                            const QRectF &content)
{
    // When the button collapses, _extended is already false: the text disappears at once and only
    // the surface still narrows.
    if (!_extended || label().isEmpty())
        return;
    const double part = labelPartWidth();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The label part grows from the icon: its clip moves, the text stays.
    const QRectF clip = rtl ? QRectF(content.right() - style.iconSize - part, content.top(), part, content.height())
                            : QRectF(content.left() + style.iconSize, content.top(), part, content.height());
    // The text is placed for the full width. With content starting at 16, an icon of 24, a gap of
    // 8 and a full width of 80, it lies from 48 to 120, while a label part of 30 clips it to 40 to
    // 70.
    const double full = fullLabelWidth();
    const QRectF text = rtl ? QRectF(content.right() - style.iconSize - full, content.top(),
                                     full - defaultButtonMetrics.labelGap, content.height())
                            : QRectF(content.left() + style.iconSize + defaultButtonMetrics.labelGap, content.top(),
                                     full - defaultButtonMetrics.labelGap, content.height());
    painter.save();
    painter.setClipRect(clip);
    painter.setOpacity(labelOpacity());
    painter.setFont(style.textStyle.font(look().textScale()));
    painter.setPen(style.foreground);
    // The rectangle is as wide as the measured label, so left alignment suits both directions.
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label());
    painter.restore();
}

// The icon keeps its place at the start; the label part grows after it.
QRectF CommonFloatingActionButton::iconRect(const ResolvedButtonStyle &style) const
{
    const QRectF content = contentRect(style);
    const double icon = style.iconSize;
    const double x = layoutDirection() == Qt::RightToLeft ? content.right() - icon : content.left();
    return {x, content.center().y() - icon / 2, icon, icon};
}

void CommonFloatingActionButton::paintEvent(QPaintEvent *event)
{
    // The base class's painter has ended when this returns, so a second one may open on the
    // widget; its outline lies over the surface and the label.
    Button::paintEvent(event);
    if (!_isFocused)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::BorderSide outline{.color = look().color(&colour::ColorScheme::primary),
                                 .width = defaultButtonMetrics.focusOutline};
    AppShape::all(16).withSide(outline).paint(painter, surfaceRect());
}

void CommonFloatingActionButton::focusInEvent(QFocusEvent *event)
{
    Button::focusInEvent(event);
    setFocusedLook(true);
}

void CommonFloatingActionButton::focusOutEvent(QFocusEvent *event)
{
    Button::focusOutEvent(event);
    setFocusedLook(false);
}

// Both focus handlers come through here, and an unchanged state asks for no repaint.
void CommonFloatingActionButton::setFocusedLook(bool focused)
{
    if (focused == _isFocused)
        return;
    _isFocused = focused;
    update();
}
