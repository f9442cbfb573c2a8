/*
 * Shows the navigation bar and turns pointer, keyboard and accessibility input into an index for
 * the owner's callback. Mouse events go through press, move and end into the plain gesture state,
 * and apply() sends each returned step to the springs, whose changes ask for a repaint that reads
 * their values back. The selection stays the owner's: a choice calls the callback, and setContent
 * brings the new index in. Springs are made when a press, a hover or a paint first needs them, so
 * the getters have resting values to fall back on. Label fitting is put off while the bar is
 * hidden.
 */
#include "app/widgets/navigation/floating_navigation_bar.h"

#include "app/icons/glyph_painter.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/feedback/haptics.h"
#include "app/widgets/navigation/dock_geometry.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/box_shadow.h"
#include "platform/ui/controls/elastic_press.h"
#include "platform/ui/focus/focus_highlight.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/spring_motion.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>

namespace dock {

// Declared ahead because the constructor of BarItem installs it, while its own body needs the
// complete BarItem for the cast.
QAccessibleInterface *barItemFactory(const QString &, QObject *object);

// A destination's light child: keyboard focus, the tooltip of a cut label
// and one accessible button. Its content is painted by the bar, and every
// pointer event goes on to the bar.
class BarItem final : public QWidget
{
public:
    BarItem(FloatingNavigationBar *bar, int index)
        : QWidget(bar)
        , _bar(bar)
        , _index(index)
        , _tooltip(new Tooltip(this))
    {
        KitAccessibility::setRole(this, QAccessible::Button);
        // After the kit's factory, so that this one is asked first.
        static const bool installed = [] {
            QAccessible::installFactory(barItemFactory);
            return true;
        }();
        Q_UNUSED(installed);
        // Tab focus alone, so that a click on an item does not take the keyboard focus.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void setLabel(const QString &label, bool selected, bool overflows)
    {
        setAccessibleName(label);
        _selected = selected;
        KitAccessibility::setSelected(this, selected);
        // A label that fits is already readable in full, so its tooltip gets an empty message.
        _tooltip->setMessage(overflows ? label : QString());
    }

    [[nodiscard]] bool isSelected() const { return _selected; }
    void activate() { _bar->activateItem(_index); }

    // The ring marks focus that the keyboard moved here: focus the window
    // handed out on its own (or that stays after a pointer choice) is not
    // marked, so that the ring never reads as a second selection.
    [[nodiscard]] bool showsFocus() const
    {
        return hasFocus() && _keyboardFocus && ui::FocusHighlight::instance().showsFocus();
    }
    // A pointer choice on the bar ends the ring of a focused item.
    void dropFocusRing()
    {
        if (!_keyboardFocus)
            return;
        _keyboardFocus = false;
        _bar->update();
    }
    [[nodiscard]] Tooltip *tooltip() const { return _tooltip; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys typed on a focused item mark it as the keyboard's.
        if (!_keyboardFocus) {
            _keyboardFocus = true;
            _bar->update();
        }
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            activate();
            return;
        default:
            // QWidget leaves other keys unaccepted, so they go on to the bar and its parents.
            QWidget::keyPressEvent(event);
        }
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        const Qt::FocusReason reason = event->reason();
        // Focus from a click, a window activation or a plain setFocus leaves the flag false until
        // a key is typed on the item.
        _keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                         || reason == Qt::ShortcutFocusReason;
        _bar->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        _keyboardFocus = false;
        _bar->update();
    }
    void paintEvent(QPaintEvent *) override {}

private:
    FloatingNavigationBar *_bar;
    int _index;
    Tooltip *_tooltip;
    bool _selected = false;
    bool _keyboardFocus = false;
};

// An item to accessibility: a button with the label and the selected flag
// whose press action chooses the destination.
class BarItemAccessible final : public QAccessibleWidget
{
public:
    explicit BarItemAccessible(BarItem *item)
        : QAccessibleWidget(item, QAccessible::Button)
        , _item(item)
    {
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = _item->isSelected();
        return state;
    }
    // The button is a leaf for assistive tools, whatever objects are parented to the item; child()
    // has to agree with this count.
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] QStringList actionNames() const override
    {
        // The name listed here is the one doAction() compares with, so the two have to stay in
        // step.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            _item->activate();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    BarItem *_item;
};

QAccessibleInterface *barItemFactory(const QString &, QObject *object)
{
    // A null result for any other object lets Qt go on to the factories installed earlier.
    auto *item = dynamic_cast<BarItem *>(object);
    return item ? new BarItemAccessible(item) : nullptr;
}

} // namespace dock

namespace floatingbar {

bool isTouch(const QMouseEvent *event)
{
    // A mouse event synthesized from another input counts as touch, even if its device does not
    // say so. Callers use this to keep a finger from leaving a hover behind.
    if (event->source() != Qt::MouseEventNotSynthesized)
        return true;
    const QPointingDevice *device = event->pointingDevice();
    return device && device->type() == QInputDevice::DeviceType::TouchScreen;
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// `over` at `alpha` laid over the opaque `under`.
QColor blend(QColor under, QColor over, double alpha)
{
    const double a = std::clamp(alpha, 0.0, 1.0);
    // Each colour channel goes the part `a` of the way: 0.2 under 0.6 at 0.5 gives 0.4. The result
    // keeps the alpha of `under`.
    return QColor::fromRgbF(static_cast<float>(under.redF() + (over.redF() - under.redF()) * a),
                            static_cast<float>(under.greenF() + (over.greenF() - under.greenF()) * a),
                            static_cast<float>(under.blueF() + (over.blueF() - under.blueF()) * a),
                            under.alphaF());
}

QPainterPath pill(const QRectF &rect)
{
    // Half the shorter side as the radius makes the ends fully round at any size, so the same
    // shape serves the bar, the lens, the hover and the focus ring.
    return ui::superellipsePath(rect, AppRadius::all(std::min(rect.width(), rect.height()) / 2));
}

// Mirrors `r` inside a box `width` wide.
QRectF mirrored(const QRectF &r, double width)
{
    // A rect from 10 to 30 in a box 72 wide comes out from 42 to 62.
    return {width - r.right(), r.top(), r.width(), r.height()};
}

// Shared by the measuring and the painting font, so that the two differ by the fit's scale and
// nothing else.
ui::TextStyle labelStyle(const ui::Look &look, const DockStyle &st)
{
    ui::TextStyle style = look.textTheme().labelSmall;
    style.fontSize = st.labelSize;
    style.weight = 500;
    style.letterSpacing = 0;
    return style;
}

} // namespace floatingbar

// The bar's motion state, made as one. The lens starts at the position handed in, so the first
// paint shows it on the selection instead of sliding there from slot 0.
struct FloatingNavigationBar::Springs
{
    Springs(ui::FrameTicker &frames, double lensAt)
        : frames(frames)
        , lens(frames, lensAt)
        , lift(frames)
        , hover(frames)
        , hoverShow(frames)
        , swell(frames)
        , stretch(frames)
    {
    }

    // Kept for the parallax springs, which are made again with the items, and as the clock for the
    // velocity samples.
    ui::FrameTicker &frames;
    // In slots counted from the start edge, with fractions between two slots.
    ui::Spring lens;
    ui::Spring lift;
    // The hover pill's place in slots. hoverShow holds its visibility from 0 to 1, so the pill can
    // fade out where it stands.
    ui::Spring hover;
    ui::Spring hoverShow;
    // Its goals are 1 while pressed, 0.4 under a resting mouse and 0 otherwise.
    ui::Spring swell;
    // The sideways pull in px, signed: negative past the left end, positive past the right.
    ui::Spring stretch;
    // One per item: its content's shift towards the mouse, in item widths.
    std::vector<std::unique_ptr<ui::Spring>> parallax;
};

FloatingNavigationBar::FloatingNavigationBar(Content content, std::function<void(int)> onSelected, QWidget *parent,
                                             const DockStyle &st)
    : View(parent)
    , _st(st)
    , _content(std::move(content))
    , _onSelected(std::move(onSelected))
{
    setObjectName(QStringLiteral("navigationDock"));
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    // The mode decides whether a focused item shows its ring, and the bar paints that ring, so a
    // change of mode needs a repaint here.
    connect(&ui::FocusHighlight::instance(), &ui::FocusHighlight::modeChanged, this, [this] { update(); });
    rebuildItems();
}

// Defined in this file, where Springs is a complete type and can be deleted.
FloatingNavigationBar::~FloatingNavigationBar() = default;

void FloatingNavigationBar::setContent(Content content, std::function<void(int)> onSelected)
{
    // Has to be compared before the move below replaces the old content.
    const bool newDestinations = content.destinations != _content.destinations;
    _content = std::move(content);
    _onSelected = std::move(onSelected);
    if (newDestinations) {
        // The candidate counts slots of the old destinations, so a running press is cancelled,
        // which reports nothing. With unchanged destinations the press goes on.
        if (_tracked)
            end(std::nullopt, false);
        rebuildItems();
    } else {
        refreshLabelFit();
    }
    // While a press holds a candidate the lens belongs to the pointer; otherwise it moves to the
    // new selection. Comparing goals keeps a repeated setContent from restarting a spring that is
    // already on its way.
    if (_springs && !_gesture.candidate() && _springs->lens.goal() != lensRest())
        _springs->lens.springTo(ui::settleSpring(), lensRest());
    // Rebuilt parallax springs start without a goal, so a mouse still over the bar has to give
    // them theirs again.
    followPointer();
    update();
}

QRectF FloatingNavigationBar::barRect() const
{
    // The widget is larger than the visible pill by the overhang on every side, which gives the
    // shadows and the swell room to paint. geometryFor() is the inverse and has to use the same
    // overhang.
    return QRectF(rect()).adjusted(_st.overhang, _st.overhang, -_st.overhang,
                                   -_st.overhang);
}

QRect FloatingNavigationBar::geometryFor(const QRect &pill, const DockStyle &st)
{
    return pill.adjusted(-st.overhang, -st.overhang, st.overhang, st.overhang);
}

double FloatingNavigationBar::lensPosition() const
{
    return _springs ? _springs->lens.value() : selectedClamped();
}

double FloatingNavigationBar::lensGoal() const
{
    return _springs ? _springs->lens.goal() : selectedClamped();
}

double FloatingNavigationBar::lensVelocity() const
{
    return _springs ? _springs->lens.velocity() : 0.0;
}

double FloatingNavigationBar::lift() const
{
    return _springs ? _springs->lift.value() : 0.0;
}

double FloatingNavigationBar::swell() const
{
    return _springs ? _springs->swell.value() : 0.0;
}

double FloatingNavigationBar::stretch() const
{
    return _springs ? _springs->stretch.value() : 0.0;
}

double FloatingNavigationBar::hoverShow() const
{
    return _springs ? _springs->hoverShow.value() : 0.0;
}

double FloatingNavigationBar::labelScale() const
{
    measureLabels();
    // The width handed to the fit is the item area, without the padding at both ends.
    // labelOverflows() and fitLabels() pass the same width, so the three agree on the scale.
    return dock::labelFit(barRect().width() - 2 * _st.barPadding, count(), _widestLabel).scale;
}

bool FloatingNavigationBar::labelOverflows(int index) const
{
    measureLabels();
    if (index < 0 || index >= int(_labelWidths.size()))
        return false;
    return dock::labelFit(barRect().width() - 2 * _st.barPadding, count(), _widestLabel)
        .overflows(_labelWidths[size_t(index)]);
}

QWidget *FloatingNavigationBar::item(int index) const
{
    // Its place, its label and its tooltip come with the fit.
    settleLabels();
    return index >= 0 && index < int(_items.size()) ? _items[size_t(index)] : nullptr;
}

void FloatingNavigationBar::setTintEnabled(bool enabled)
{
    _tint = enabled;
    update();
}

QSize FloatingNavigationBar::sizeHint() const
{
    const double height = dock::heightOf(look().textScale());
    const double width = count() * _st.slotWidthCap + 2 * _st.barPadding;
    // Rounded up first so that a fractional text height is not cut, then grown by the overhang
    // that barRect() takes off again.
    return QSize(int(std::ceil(width)), int(std::ceil(height)))
        + QSize(2 * _st.overhang, 2 * _st.overhang);
}

int FloatingNavigationBar::selectedClamped() const
{
    // The owner's index may lie outside the destinations. For an empty bar lastIndex() gives 0,
    // which keeps the bounds of the clamp in order.
    return std::clamp(_content.selectedIndex, 0, dock::lastIndex(count()));
}

dock::BarFrame FloatingNavigationBar::frame() const
{
    const QRectF bar = barRect();
    // The selection goes in unclamped, so that a release can tell an index out of range from the
    // slot it is shown on and report the change.
    return {bar.width(), bar.height(), count(), _content.selectedIndex, isRightToLeft()};
}

double FloatingNavigationBar::barX(QPointF widgetPoint) const
{
    return widgetPoint.x() - barRect().left();
}

double FloatingNavigationBar::slotWidth() const
{
    // An empty bar counts as one slot here, which avoids a division by zero.
    return (barRect().width() - 2 * _st.barPadding) / std::max(count(), 1);
}

QRectF FloatingNavigationBar::itemRect(int index) const
{
    const QRectF area = barRect().adjusted(_st.barPadding, _st.barPadding, -_st.barPadding,
                                           -_st.barPadding);
    const double slot = slotWidth();
    // With slots of 72 px, item 1 starts 72 px right of the area's left edge, or 144 px left of
    // its right edge when mirrored.
    const double start = isRightToLeft() ? area.right() - (index + 1) * slot : area.left() + index * slot;
    return {start, area.top(), slot, area.height()};
}

double FloatingNavigationBar::lensRest() const
{
    return dock::lensRest(_hoverPosition, _content.selectedIndex, count());
}

FloatingNavigationBar::Springs &FloatingNavigationBar::springs()
{
    // Made on first use because the ticker comes from the window the bar is in, and a bar may be
    // built before it has one. makeParallax() comes last, as it does nothing until _springs is
    // set.
    if (!_springs) {
        _springs = std::make_unique<Springs>(ui::FrameTicker::of(this), selectedClamped());
        for (ui::Spring *spring : {&_springs->lens, &_springs->lift, &_springs->hover, &_springs->hoverShow,
                                   &_springs->swell, &_springs->stretch})
            connect(spring, &ui::Spring::changed, this, [this] { update(); });
        makeParallax();
    }
    return *_springs;
}

// Makes one child, one tint and one parallax spring per destination. The sizes of these lists have
// to match the count, because painting indexes them by destination.
void FloatingNavigationBar::rebuildItems()
{
    for (dock::BarItem *item : _items)
        delete item;
    _items.clear();
    _tints.assign(size_t(count()), dock::LensTint());
    makeParallax();
    for (int i = 0; i < count(); ++i) {
        auto *item = new dock::BarItem(this, i);
        _items.push_back(item);
        // A child added to a parent that is already visible stays hidden until it is shown; for a
        // hidden bar, Qt shows the children along with it.
        if (isVisible())
            item->show();
    }
    // Without this reset measureLabels() would return early and the fit would use the widths of
    // the old labels.
    _measured = false;
    refreshLabelFit();
}

void FloatingNavigationBar::makeParallax()
{
    // Without springs there is nothing to attach to; springs() calls this again once they exist.
    if (!_springs)
        return;
    _springs->parallax.clear();
    for (int i = 0; i < count(); ++i) {
        auto spring = std::make_unique<ui::Spring>(_springs->frames);
        connect(spring.get(), &ui::Spring::changed, this, [this] { update(); });
        _springs->parallax.push_back(std::move(spring));
    }
}

void FloatingNavigationBar::measureLabels() const
{
    if (_measured)
        return;
    _measured = true;
    // Measured with the look's text scale but without the fit's own scale, since the fit is worked
    // out from these widths.
    const QFontMetricsF metrics(floatingbar::labelStyle(look(), _st).font(look().textScale()));
    _labelWidths.clear();
    _widestLabel = 0;
    for (const NavigationDockDestination &destination : _content.destinations) {
        const double width = metrics.horizontalAdvance(destination.label);
        _labelWidths.push_back(width);
        _widestLabel = std::max(_widestLabel, width);
    }
    // Taken from the unshrunk font, so the glyph and label column keeps its height when the labels
    // shrink.
    _labelHeight = metrics.height();
}

void FloatingNavigationBar::refreshLabelFit()
{
    // A bar that is not on screen (the dock of the narrow layout while the
    // window is wide, a bar built before its tree and its look) fits its
    // labels when it shows: its font is not loaded for nothing.
    if (!isVisible()) {
        _fitStale = true;
        return;
    }
    fitLabels();
}

void FloatingNavigationBar::settleLabels() const
{
    // The cast lets const readers such as item() trigger the delayed fit. fitLabels() clears the
    // flag, so it runs once per change.
    if (_fitStale)
        const_cast<FloatingNavigationBar *>(this)->fitLabels();
}

// The labels as painted: one scaled font, each cut to the width a slot
// leaves, made again only when the labels, the look or the width change.
void FloatingNavigationBar::fitLabels()
{
    _fitStale = false;
    measureLabels();
    const dock::LabelFit fit = dock::labelFit(barRect().width() - 2 * _st.barPadding, count(), _widestLabel);
    _labelFont = floatingbar::labelStyle(look(), _st).font(look().textScale() * fit.scale);
    const QFontMetricsF metrics(_labelFont);
    _labelTexts.clear();
    // The font already carries the fit's scale, so its text is cut against the available width
    // directly, whereas overflows() multiplies the unscaled width by the scale.
    for (const NavigationDockDestination &destination : _content.destinations)
        _labelTexts.push_back(metrics.elidedText(destination.label, Qt::ElideRight, fit.available));
    for (int i = 0; i < int(_items.size()); ++i) {
        dock::BarItem *item = _items[size_t(i)];
        // The aligned rect is the smallest whole-pixel one that holds the fractional slot, so
        // neighbouring children may overlap by a pixel.
        item->setGeometry(itemRect(i).toAlignedRect());
        item->setLabel(_content.destinations[i].label, i == selectedClamped(), labelOverflows(i));
    }
}

void FloatingNavigationBar::lookChanged()
{
    const QColor fill = look().color(&colour::ColorScheme::surfaceContainer);
    // Only a pill already on screen fades; one styled before its tree (from
    // the fallback look) takes its tree's colour at once, and its motion is
    // made on the ticker of the window it is shown in.
    if (_painted && _fillTo.isValid() && fill != _fillTo) {
        if (!_fillMotion) {
            _fillMotion
                = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.fillDuration);
            connect(_fillMotion.get(), &ui::AnimationController::valueChanged, this, [this] { update(); });
        }
        // Read before the controller goes back to 0 and before the goal changes: a fade cut short
        // by another look then continues from the colour on screen instead of jumping.
        _fillFrom = this->fill();
        _fillMotion->setValue(0);
        _fillTo = fill;
        _fillMotion->forward();
    } else {
        _fillTo = fill;
    }
    // The new look may bring another font or text scale, which changes the label widths and,
    // through sizeHint(), the height.
    _measured = false;
    refreshLabelFit();
    updateGeometry();
}

bool FloatingNavigationBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        settleLabels();
        // The bar may have moved to another window since it was last shown, so the filter moves
        // along. A bar that is its own window needs no filter, as it gets its events directly.
        if (window() != _watchedWindow) {
            if (_watchedWindow)
                _watchedWindow->removeEventFilter(this);
            _watchedWindow = window();
            if (_watchedWindow != this)
                _watchedWindow->installEventFilter(this);
        }
        break;
    case QEvent::Hide:
    case QEvent::UngrabMouse:
    case QEvent::TouchCancel:
        // These events can take the release away from the bar. The cancel sends the lens back to
        // the selection and reports nothing.
        if (_tracked)
            end(std::nullopt, false);
        break;
    case QEvent::LayoutDirectionChange:
        // The items change sides with the direction, so the children need new geometry even though
        // the label widths stay the same.
        refreshLabelFit();
        update();
        break;
    default:
        break;
    }
    return View::event(event);
}

// A mouse that leaves the window or a window that loses activation while
// the bar is pressed ends the press as a cancel.
bool FloatingNavigationBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _watchedWindow && _tracked
        && (event->type() == QEvent::Leave || event->type() == QEvent::WindowDeactivate))
        end(std::nullopt, false);
    return View::eventFilter(watched, event);
}

void FloatingNavigationBar::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    refreshLabelFit();
}

void FloatingNavigationBar::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    const QRectF bar = barRect();
    // A press slightly outside the pill still counts. Just the answer is used, not the point on
    // the spine, so the gesture gets the real x.
    const bool inReach = dock::hitSlopTarget(at - bar.topLeft(), bar.size()).has_value();
    if (_tracked || event->button() != Qt::LeftButton || !inReach) {
        // A second button during a press is swallowed. Outside a press the event is passed over,
        // so that what lies beneath the overhang can have it.
        event->setAccepted(_tracked);
        return;
    }
    event->accept();
    // A finger does not hover, so a point left by an earlier mouse would keep the bar swollen
    // after the release.
    if (floatingbar::isTouch(event))
        _hoverPoint.reset();
    for (dock::BarItem *item : _items)
        item->dropFocusRing();
    press(at);
}

void FloatingNavigationBar::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (_tracked) {
        move(event->position());
        return;
    }
    // A move with a button held began somewhere else, so it does not light up the items.
    if (event->buttons() != Qt::NoButton || floatingbar::isTouch(event))
        return;
    if (barRect().contains(event->position()))
        hoverAt(event->position());
    else if (_hoverPoint)
        exitHover();
}

void FloatingNavigationBar::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!_tracked || event->button() != Qt::LeftButton)
        return;
    std::optional<QPointF> at;
    // Stays empty for a finger or a release outside the pill, which tells end() to drop the hover.
    if (!floatingbar::isTouch(event) && barRect().contains(event->position()))
        at = event->position();
    end(at, true);
}

void FloatingNavigationBar::leaveEvent(QEvent *event)
{
    View::leaveEvent(event);
    if (!_tracked && _hoverPoint)
        exitHover();
}

void FloatingNavigationBar::press(QPointF at)
{
    Springs &s = springs();
    _tracked = true;
    _velocity.reset();
    // Samples use the widget's x instead of the bar's; the constant offset between them cancels
    // out in a velocity.
    _velocity.addPosition(s.frames.now(), at.x());
    s.hoverShow.springTo(ui::fadeSpring(), 0);
    // Cleared before followPointer() reads it, which sends the items' contents back to their
    // centres. _hoverPoint is kept, so that end() knows a mouse was here.
    _hoverPosition.reset();
    followPointer();
    s.swell.springTo(ui::liftSpring(), 1);
    apply(_gesture.press(barX(at), frame()));
}

void FloatingNavigationBar::move(QPointF at)
{
    _velocity.addPosition(springs().frames.now(), at.x());
    apply(_gesture.move(barX(at), frame()));
}

void FloatingNavigationBar::end(std::optional<QPointF> at, bool committed)
{
    Springs &s = springs();
    // Cleared first, because showHover() and settleSwell() return early while a press is tracked.
    _tracked = false;
    // Read before the reset below throws the samples away.
    const std::optional<double> velocity =
        committed ? std::optional<double>(_velocity.velocity(s.frames.now())) : std::nullopt;
    _velocity.reset();
    // The release gets the lens's goal rather than its value, as the value may still lag behind
    // the pointer.
    const dock::GestureStep step =
        committed ? _gesture.release(s.lens.goal(), velocity, frame()) : _gesture.cancel(frame());
    apply(step);
    // A mouse still over the bar gets its hover back at the release point; one that ended
    // elsewhere loses it.
    if (_hoverPoint && at) {
        _hoverPoint = at;
        showHover();
    } else if (_hoverPoint && !at) {
        exitHover();
    }
    // Needed even without a hover, since the press raised the swell to 1: it falls to 0.4 under a
    // mouse and to 0 otherwise.
    settleSwell();
    // Last: the owner may rebuild the bar with the new selection.
    if (step.report && _onSelected)
        _onSelected(*step.report);
}

// An absent value in the step leaves its spring on its way, so a move below the slide threshold
// disturbs nothing.
void FloatingNavigationBar::apply(const dock::GestureStep &step)
{
    Springs &s = springs();
    if (step.lens)
        s.lens.springTo(step.lensTracks ? ui::trackSpring() : ui::settleSpring(), *step.lens);
    if (step.lift)
        s.lift.springTo(*step.lift > 0 ? ui::liftSpring() : ui::settleSpring(), *step.lift);
    // The gesture has already taken the step, so on a release sliding() is false and the bar
    // settles back, while during a drag it tracks the pointer.
    if (step.stretch)
        s.stretch.springTo(_gesture.sliding() ? ui::trackSpring() : ui::settleSpring(), *step.stretch);
    for (int i = 0; i < step.clicks; ++i)
        haptics::selectionClick();
}

void FloatingNavigationBar::hoverAt(QPointF at)
{
    _hoverPoint = at;
    showHover();
    settleSwell();
}

void FloatingNavigationBar::showHover()
{
    if (!_hoverPoint || _tracked || count() == 0)
        return;
    Springs &s = springs();
    const dock::BarFrame bar = frame();
    const double a = dock::positionAt(barX(*_hoverPoint), bar.width, bar.count, bar.rightToLeft);
    // Set before followPointer() and leanLens(), which both read it.
    _hoverPosition = a;
    followPointer();
    // A highlight coming into view starts where the mouse is, not where it was.
    if (s.hoverShow.goal() != 0 || s.hoverShow.value() != 0)
        s.hover.springTo(ui::hoverSpring(), dock::leanAt(a, count()));
    else
        s.hover.jumpTo(dock::leanAt(a, count()));
    s.hoverShow.springTo(ui::fadeSpring(), 1);
    leanLens();
}

void FloatingNavigationBar::leanLens()
{
    Springs &s = springs();
    // After a release the lens may rest on a slot the owner has not selected yet. Leaning would
    // pull it back to the old selection, so it is left alone until the two agree.
    if (_gesture.candidate() || dock::indexAt(s.lens.goal(), count()) != selectedClamped())
        return;
    if (s.lens.goal() != lensRest())
        s.lens.springTo(ui::hoverSpring(), lensRest());
}

void FloatingNavigationBar::settleSwell()
{
    if (_tracked)
        return;
    Springs &s = springs();
    const double target = _hoverPoint ? 0.4 : 0.0;
    if (s.swell.goal() != target)
        s.swell.springTo(ui::settleSpring(), target);
}

void FloatingNavigationBar::exitHover()
{
    Springs &s = springs();
    // Both hover fields have to be cleared before the calls below, which take their resting goals
    // from them.
    _hoverPoint.reset();
    s.hoverShow.springTo(ui::fadeSpring(), 0);
    _hoverPosition.reset();
    followPointer();
    leanLens();
    settleSwell();
}

void FloatingNavigationBar::followPointer()
{
    if (!_springs)
        return;
    for (int i = 0; i < int(_springs->parallax.size()); ++i) {
        ui::Spring &parallax = *_springs->parallax[size_t(i)];
        const double target = dock::parallaxTarget(_hoverPosition, i);
        // Goals that stay the same are skipped, so a moving mouse does not restart the springs of
        // items it is not over.
        if (parallax.goal() != target)
            parallax.springTo(ui::hoverSpring(), target);
    }
}

// Used by the keyboard and the accessible press action. It bypasses the gesture: the lens moves
// when the owner hands back the new selection, and the current index is reported again if chosen.
void FloatingNavigationBar::activateItem(int index)
{
    if (_onSelected)
        _onSelected(index);
}

void FloatingNavigationBar::paintEvent(QPaintEvent *)
{
    // A hidden bar painted into a picture has not fitted its labels yet.
    settleLabels();
    // From here on lookChanged() fades to a new fill instead of taking it at once.
    _painted = true;
    springs();
    const QRectF bar = barRect();
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QTransform press = ui::pressTransform(bar.size(), swell(), QPointF(stretch(), 0));
    // At rest the content goes straight to the widget, without the detour through a picture.
    if (press.isIdentity()) {
        paintContent(painter);
        return;
    }
    // The swell and the stretch move the whole bar as one picture.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The picture is kept between frames and made again when the size or the pixel ratio changes,
    // which spares an allocation per frame of the motion.
    if (_snapshot.size() != pixels || _snapshot.devicePixelRatio() != ratio) {
        _snapshot = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _snapshot.setDevicePixelRatio(ratio);
    }
    // The kept picture still holds the last frame, which would show through the translucent
    // shadows.
    _snapshot.fill(Qt::transparent);
    {
        QPainter content(&_snapshot);
        content.setRenderHints(painter.renderHints());
        paintContent(content);
    }
    QTransform through;
    through.translate(bar.left(), bar.top());
    // The left factor applies first in a QTransform product. A point is moved so that the bar's
    // corner is the origin, pressed, then moved back, because the press transform knows the bar's
    // size but not its place.
    through = press * through;
    painter.setTransform(QTransform::fromTranslate(-bar.left(), -bar.top()) * through);
    painter.drawImage(QPointF(0, 0), _snapshot);
}

QColor FloatingNavigationBar::fill() const
{
    // Before the first look change there is no goal colour, so the current look is asked directly.
    if (!_fillTo.isValid())
        return look().color(&colour::ColorScheme::surfaceContainer);
    if (!_fillMotion || !_fillMotion->isRunning())
        return _fillTo;
    return floatingbar::blend(_fillFrom, _fillTo, _fillMotion->value());
}

void FloatingNavigationBar::paintContent(QPainter &painter)
{
    const ui::Look &l = look();
    const QRectF bar = barRect();
    // The order sets the layers: shadows, bar, hover pill, lens, then the items on top.
    for (const ui::BoxShadow &shadow : dock::dockShadows(l.color(&colour::ColorScheme::shadow), l.isDark()))
        ui::paintBoxShadow(painter, bar, bar.height() / 2, shadow);
    painter.fillPath(floatingbar::pill(bar), fill());
    if (count() == 0)
        return;

    Springs &s = springs();
    const QRectF area = bar.adjusted(_st.barPadding, _st.barPadding, -_st.barPadding,
                                     -_st.barPadding);
    const double slot = slotWidth();
    // The geometry functions measure from the start edge of the item area. This maps their rects
    // to the widget, counting from the right edge when mirrored.
    const auto placed = [&](const QRectF &r) {
        const double x = isRightToLeft() ? area.right() - r.right() : area.left() + r.left();
        return QRectF(x, area.top() + r.top(), r.width(), r.height());
    };

    const double hoverAlpha = dock::hoverOpacity(s.hoverShow.value());
    if (hoverAlpha > 0) {
        const QRectF hover = placed(dock::hoverRect(s.hover.value(), slot, area.height()));
        painter.fillPath(floatingbar::pill(hover),
                         floatingbar::withAlpha(l.color(&colour::ColorScheme::onSurface), hoverAlpha));
    }

    const QRectF lens = placed(dock::lensRect(slot, area.height(), s.lift.value(), s.lens.value(), s.lens.velocity()));
    // At full lift the lens takes on 8 percent of its content colour. The clamp keeps a spring
    // that overshoots from going further.
    painter.fillPath(floatingbar::pill(lens),
                     floatingbar::blend(l.color(&colour::ColorScheme::secondaryContainer),
                                        l.color(&colour::ColorScheme::onSecondaryContainer),
                                        0.08 * std::clamp(s.lift.value(), 0.0, 1.0)));

    for (int i = 0; i < count(); ++i)
        paintItem(painter, i);
}

void FloatingNavigationBar::paintItem(QPainter &painter, int index)
{
    const ui::Look &l = look();
    Springs &s = springs();
    const QRectF item = itemRect(index);
    const double slot = item.width();
    const double height = item.height();
    const bool rtl = isRightToLeft();

    painter.save();
    painter.translate(item.topLeft());
    const QRectF own(0, 0, slot, height);
    if (_items[size_t(index)]->showsFocus()) {
        // The inset of 1 keeps the 2 px stroke, which is centred on the path, inside the item.
        const QPainterPath ring = floatingbar::pill(own.adjusted(1, 1, -1, -1));
        painter.fillPath(ring, floatingbar::withAlpha(l.color(&colour::ColorScheme::onSurface), 0.1));
        painter.strokePath(ring, QPen(l.color(&colour::ColorScheme::secondary), 2));
    }

    const double lift = s.lift.value();
    // With the lens at 1.25, item 1 gets 0.75, item 2 gets 0.25 and the others 0. Multiplied by
    // the lift, this leaves the content unmagnified when the lens is down.
    const double proximity = std::clamp(1 - std::abs(s.lens.value() - index), 0.0, 1.0);
    const double scale = 1 + _st.maxMagnification * proximity * lift;
    const double parallax = index < int(s.parallax.size()) ? s.parallax[size_t(index)]->value() : 0.0;
    // The parallax counts in reading order, so its sign flips on screen when mirrored.
    const double shift = parallax * slot * (rtl ? -1 : 1);

    const NavigationDockDestination &destination = _content.destinations[index];
    const QString &text = _labelTexts[size_t(index)];
    const QColor content = l.color(&colour::ColorScheme::onSurfaceVariant);

    // Takes its painter as an argument because it is either called directly below or handed to the
    // tint as a callback. It restores the painter's state, so it can run more than once.
    const auto paintColumn = [&](QPainter &p) {
        p.save();
        if (scale != 1 || shift != 0) {
            // Scales around the item's centre and then shifts, so the magnified content does not
            // drift towards a corner.
            p.translate(shift + slot / 2, height / 2);
            p.scale(scale, scale);
            p.translate(-slot / 2, -height / 2);
        }
        const double column = _st.glyphSize + 2 + _labelHeight;
        const double top = (height - column) / 2;
        paintGlyph(p, QRectF((slot - _st.glyphSize) / 2, top, _st.glyphSize, _st.glyphSize),
                   destination.glyph, 1, content);
        p.setFont(_labelFont);
        p.setPen(content);
        p.drawText(QRectF(2, top + _st.glyphSize + 2, slot - 4, _labelHeight), Qt::AlignCenter, text);
        p.restore();
    };

    if (_tint) {
        // The lens as this item sees it, in the item's own coordinates: at 1.25 it is 0.25 slots
        // past item 1 and 0.75 before item 2. Speed and lift match those in paintContent(), so the
        // tint's edge lies on the painted lens.
        QRectF lens = dock::lensRect(slot, height, lift, s.lens.value() - index, s.lens.velocity());
        if (rtl)
            lens = floatingbar::mirrored(lens, slot);
        _tints[size_t(index)].paint(painter, own.size(), painter.device()->devicePixelRatioF(),
                                    floatingbar::pill(lens), l.color(&colour::ColorScheme::primary), paintColumn);
    } else {
        paintColumn(painter);
    }
    painter.restore();
}
