/*
 * Places the destination bar and an optional round trailing action in one centred row, and
 * animates the slot at the row's end when that action changes. The slot's current width drives
 * everything: the row, the bar's pill, the action's place and the mask are derived from it, and
 * relayout() applies them. setContent() swaps the action through setTrailing() and then
 * startSwitch(), whose ticks move the width and end the switch. During a switch the leaving and
 * entering actions are pictures drawn on a layer between the bar and the live button, which still
 * takes the pointer. Rectangles are computed left to right and mirrored for right-to-left layouts.
 */
#include "app/widgets/navigation/navigation_dock.h"

#include "app/widgets/buttons/buttons.h"
#include "app/widgets/navigation/dock_geometry.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/box_blur.h"
#include "platform/ui/shapes/box_shadow.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/motion/spring_motion.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dock {

// The trailing slot's pill: the docked theme for the buttons inside (a flat
// round floating action button as tall as the dock, icon 28) and the marker
// that tells the trailing widget it is docked.
class TrailingBox final : public ui::View
{
public:
    TrailingBox(QWidget *trailing, QWidget *parent)
        : View(parent)
        , _scope(new ButtonThemeScope(this, ButtonThemeData{}))
    {
        // isDocked() looks for this marker from inside the trailing widget.
        new DockedMarker(this);
        // The outer button theme is kept in _ambient so that restyle() can combine it with the
        // docked values again whenever the theme or the look changes.
        onScope<ButtonThemeScope>([this](const ButtonThemeData &ambient) { _ambient = ambient; restyle(); },
                                  ButtonThemeData{});
        adoptChild(_trailing, trailing, this);
        restyle();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const int side = int(std::ceil(dock::heightOf(look().textScale())));
        return {side, side};
    }

protected:
    void lookChanged() override { restyle(); }
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        if (_trailing)
            _trailing->setGeometry(rect());
    }

private:
    void restyle()
    {
        const double side = dock::heightOf(look().textScale());
        ButtonThemeData docked;
        ButtonStyle &fab = docked.of(ButtonThemeData::fabSlot);
        // Half the side as radius turns the square button into a circle.
        fab.shape = AppRadius::all(side / 2);
        fab.fixedSize = QSizeF(side, side);
        fab.minimumSize = QSizeF(side, side);
        fab.iconSize = 28.0;
        fab.tapTarget = TapTarget::shrinkWrap;
        _scope->setValue(docked.over(_ambient));
    }

    ButtonThemeScope *_scope;
    ButtonThemeData _ambient;
    // A QPointer, because the trailing widget can be deleted while the box lives; resizeEvent()
    // checks it for null.
    QPointer<QWidget> _trailing;
};

// Above the bar and below the trailing action: where the action's shadow
// and, during a switch, the pictures of the leaving and entering actions
// are painted, so that they pass over the bar as the slot resizes.
class SlotLayer final : public QWidget
{
public:
    SlotLayer(std::function<void(QPainter &)> paint, QWidget *parent)
        : QWidget(parent)
        , _paint(std::move(paint))
    {
        // The layer covers the whole dock and lies above the bar, so without this it would take
        // the presses meant for the bar.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        _paint(painter);
    }

private:
    std::function<void(QPainter &)> _paint;
};

} // namespace dock

namespace navdock {

// Reflects a rectangle left to right inside `width`: with a width of 400, one spanning 300 to 350
// comes to span 50 to 100. Applying it twice gives the original back.
QRectF mirrored(const QRectF &r, double width)
{
    return {width - r.right(), r.top(), r.width(), r.height()};
}

void paintShadows(QPainter &painter, const ui::Look &look, const QRectF &pill)
{
    for (const ui::BoxShadow &shadow : dock::dockShadows(look.color(&colour::ColorScheme::shadow), look.isDark()))
        ui::paintBoxShadow(painter, pill, pill.height() / 2, shadow);
}

} // namespace navdock

NavigationDock::NavigationDock(FloatingNavigationBar::Content content, std::function<void(int)> onSelected,
                               QWidget *trailing, QWidget *parent, const DockStyle &st)
    : View(parent)
    , _st(st)
    , _bar(new FloatingNavigationBar(std::move(content), std::move(onSelected), this, _st))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Created after the bar and before the trailing action, since the order of creation is the
    // stacking order of siblings.
    _layer = new dock::SlotLayer([this](QPainter &painter) { paintSlot(painter); }, this);
    onScope<ui::SafeAreaScope>([this](const QMarginsF &) { updateGeometry(); relayout(); }, QMarginsF());
    setTrailing(trailing);
    // The first action appears at full slot width without a switch. slotTarget() depends on
    // _entering, so this must follow setTrailing(), and relayout() must come last to use the new
    // width.
    _slotWidth = slotTarget();
    _switching = false;
    _leaving.reset();
    if (_entering)
        suppressPaint(_entering, false);
    relayout();
}

NavigationDock::~NavigationDock() = default;

void NavigationDock::setContent(FloatingNavigationBar::Content content, std::function<void(int)> onSelected,
                                QWidget *trailing)
{
    _bar->setContent(std::move(content), std::move(onSelected));
    // The widget's pointer decides: an owner that passes the same trailing widget again keeps the
    // live button and any running switch.
    if (trailing != _trailing) {
        setTrailing(trailing);
        startSwitch();
    }
    // Needed without a switch too, because the number of destinations changes the bar's width cap.
    relayout();
}

double NavigationDock::heightOf(QWidget *at)
{
    return dock::heightOf(ui::LookScope::of(at)->textScale());
}

double NavigationDock::insetOf(QWidget *at)
{
    return dock::insetOf(ui::LookScope::of(at)->textScale(), ui::SafeAreaScope::of(at).bottom());
}

bool NavigationDock::isDocked(QWidget *at)
{
    return DockedMarker::dependOn(at) != nullptr;
}

double NavigationDock::barHeight() const
{
    return dock::heightOf(look().textScale());
}

double NavigationDock::bottomMargin() const
{
    return dock::bottomMarginOf(ui::SafeAreaScope::of(const_cast<NavigationDock *>(this)).bottom());
}

double NavigationDock::slotTarget() const
{
    // The width the slot settles at: the gap plus a square as wide as the bar is tall, or nothing
    // without an action. _slotWidth travels towards this value during a switch.
    return _entering ? _st.trailingGap + barHeight() : 0.0;
}

double NavigationDock::slotWidth() const
{
    return _slotWidth;
}

bool NavigationDock::isSwitching() const
{
    return _switching;
}

// The row in left-to-right coordinates; callers mirror it. The slot takes its width first and the
// bar gets the rest up to its cap. With 400 available, a slot of 72 and a cap of 300, the bar is
// 300 and the row 372, starting 14 past the side margin. If the slot alone exceeds the available
// width, the bar is 0 and the row overhangs both margins equally.
QRectF NavigationDock::rowRect() const
{
    const double height = barHeight();
    const double available = std::max(0.0, width() - 2 * _st.dockSideMargin);
    const int count = int(_bar->content().destinations.size());
    const double bar = std::clamp(available - _slotWidth, 0.0, dock::barWidthCap(count));
    const double row = bar + _slotWidth;
    return {_st.dockSideMargin + (available - row) / 2, _st.paintRoom + _st.dockTopMargin, row,
            height};
}

QRectF NavigationDock::barPill() const
{
    const QRectF row = rowRect();
    const QRectF pill(row.left(), row.top(), std::max(0.0, row.width() - _slotWidth), row.height());
    return isRightToLeft() ? navdock::mirrored(pill, width()) : pill;
}

// The trailing action sits at the slot's end edge, also while the slot is
// narrower than it during a switch.
QRectF NavigationDock::trailingRect() const
{
    const QRectF row = rowRect();
    const double side = barHeight();
    const QRectF button(row.right() - side, row.top(), side, side);
    return isRightToLeft() ? navdock::mirrored(button, width()) : button;
}

QSize NavigationDock::sizeHint() const
{
    const int count = int(_bar->content().destinations.size());
    // From five destinations on, the hint stays at five slots wide. It uses slotTarget(), not the
    // moving _slotWidth, so it doesn't change from tick to tick.
    const double bar
        = count >= 5 ? 5 * _st.slotWidthCap + 2 * _st.barPadding : dock::barWidthCap(count);
    const double width = bar + slotTarget() + 2 * _st.dockSideMargin;
    return {int(std::ceil(width)), heightForWidth(int(width))};
}

int NavigationDock::heightForWidth(int) const
{
    // The first two terms are the row's top in rowRect(), so bottomMargin() is what remains below
    // the row.
    return int(std::ceil(_st.paintRoom + _st.dockTopMargin + barHeight() + bottomMargin()));
}

void NavigationDock::setTrailing(QWidget *trailing)
{
    _trailing = trailing;
    // The picture and its place must be taken before the button is hidden and released. The place
    // is widened by the same margin that pictureOf() adds, so the picture is drawn at its own
    // size.
    if (_entering) {
        // The leaving action is a picture from now on: it takes no pointer.
        _leaving = Leaving{pictureOf(_entering), QRectF(_entering->geometry()).adjusted(
                                                     -_st.pictureMargin, -_st.pictureMargin,
                                                     _st.pictureMargin, _st.pictureMargin)};
        _entering->hide();
        // Deferred deletion keeps the button alive until control returns to the event loop, so an
        // action whose own click leads to setContent() is not destroyed in the middle of its
        // handler.
        _entering->deleteLater();
        _entering = nullptr;
    }
    _enteringPicture = QImage();
    if (!trailing)
        return;
    auto *box = new dock::TrailingBox(trailing, nullptr);
    _entering = new ElasticButton(true, box, this);
    _entering->setGeometry(trailingRect().toAlignedRect());
    _entering->show();
    // Above the layer, so the shadow painted there stays beneath the button.
    _entering->raise();
}

void NavigationDock::startSwitch()
{
    // Starts from the width shown now, so a switch that interrupts another continues without a
    // jump.
    _slotFrom = _slotWidth;
    _elapsedMs = 0;
    if (_entering) {
        _entering->setGeometry(trailingRect().toAlignedRect());
        // Taken after the geometry is set, because the picture gets its size from the button.
        _enteringPicture = pictureOf(_entering);
        suppressPaint(_entering, true);
    }
    _switching = true;
    _layer->update();
    _ticker = std::make_unique<ui::Ticker>(ui::FrameTicker::of(this), [this](ui::FrameTime elapsed) {
        switchTick(std::chrono::duration<double, std::milli>(elapsed).count());
    });
    // With reduced motion a single tick at the full duration takes switchTick() straight to its
    // final state, and the ticker never starts.
    if (ui::reduceMotion())
        switchTick(double(_st.slotResize.count()));
    else
        _ticker->start();
}

// Sets the state for a time since the switch began. Going from 0 to 80, a curve value of 0.5 gives
// a slot of 40. The resize duration ends the whole switch, so a longer slotSwitchForward would be
// cut short there.
void NavigationDock::switchTick(double elapsedMs)
{
    _elapsedMs = elapsedMs;
    const double resize = double(_st.slotResize.count());
    const double progress = std::min(elapsedMs / resize, 1.0);
    _slotWidth = _slotFrom + (slotTarget() - _slotFrom) * ui::slotSizeCurve()(progress);
    if (elapsedMs >= double(_st.slotSwitchReverse.count()))
        _leaving.reset();
    if (progress >= 1) {
        // Lands exactly on the target, whatever the curve returns at 1.
        _slotWidth = slotTarget();
        _switching = false;
        _leaving.reset();
        _enteringPicture = QImage();
        if (_entering)
            suppressPaint(_entering, false);
        // Stopped but not destroyed, since this usually runs inside the ticker's own callback.
        if (_ticker)
            _ticker->stop();
    }
    relayout();
}

QImage NavigationDock::pictureOf(QWidget *button)
{
    const qreal ratio = devicePixelRatioF();
    const int m = _st.pictureMargin;
    // Room of `m` on each side holds the shadow, in device pixels: a 60 px button with a margin of
    // 20 at ratio 2 gives an image 200 pixels wide.
    QImage picture((button->size() + QSize(2 * m, 2 * m)) * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    navdock::paintShadows(painter, look(), QRectF(m, m, button->width(), button->height()));
    // Lets the button's paint events through eventFilter() during the grab; otherwise a picture
    // taken in mid-switch would lack the button itself.
    _grabbing = true;
    painter.drawPixmap(QPointF(m, m), snapshotOf(button));
    _grabbing = false;
    return picture;
}

// While it pops in, the entering action is painted by the dock from its
// picture; the live widgets take the pointer but paint nothing.
void NavigationDock::suppressPaint(QWidget *button, bool suppress)
{
    // Qt sends paint events to each widget separately, so the filter goes on the button and all
    // its descendants. Only those present at the time of the call are covered.
    QList<QWidget *> widgets = button->findChildren<QWidget *>();
    widgets.prepend(button);
    for (QWidget *w : widgets) {
        if (suppress)
            w->installEventFilter(this);
        else
            w->removeEventFilter(this);
        w->update();
    }
}

bool NavigationDock::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && _switching && !_grabbing && watched->isWidgetType())
        return true;
    return View::eventFilter(watched, event);
}

void NavigationDock::relayout()
{
    if (!_bar)
        return;
    const QRectF pill = barPill();
    // Rounds the two edges rather than the width, so each stays at its nearest pixel as the slot
    // moves. From 10.4 to 110.6 gives 10 to 111, where a rounded width would end at 110.
    const QRect barBox(qRound(pill.left()), qRound(pill.top()), qRound(pill.right()) - qRound(pill.left()),
                       qRound(pill.height()));
    _bar->setGeometry(FloatingNavigationBar::geometryFor(barBox, _st));
    _layer->setGeometry(rect());
    _layer->update();
    if (_entering)
        _entering->setGeometry(trailingRect().toAlignedRect());
    const int m = _st.overhang;
    // The mask limits both painting and pointer input to the row and its overhang, leaving the
    // rest of the dock's rectangle to what lies beneath. The leaving picture's place is added
    // because the row may shrink away from it.
    QRegion keep(rowRect().toAlignedRect().adjusted(-m, -m, m, m));
    if (isRightToLeft())
        keep = QRegion(navdock::mirrored(rowRect(), width()).toAlignedRect().adjusted(-m, -m, m, m));
    if (_leaving)
        keep += _leaving->at.toAlignedRect();
    setMask(keep & QRegion(rect()));
}

void NavigationDock::lookChanged()
{
    updateGeometry();
    relayout();
}

bool NavigationDock::event(QEvent *event)
{
    // Mirroring is done by hand in the geometry methods, so a change of direction has to recompute
    // it.
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
    return View::event(event);
}

void NavigationDock::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    relayout();
}

void NavigationDock::paintSlot(QPainter &painter)
{
    const auto paintPicture = [&](const QImage &picture, const QRectF &at, const dock::Materialize &m) {
        if (picture.isNull() || m.opacity <= 0)
            return;
        painter.save();
        // Scales about the picture's centre, so it grows and shrinks in place.
        painter.translate(at.center());
        painter.scale(m.scale, m.scale);
        painter.translate(-at.center());
        painter.setOpacity(m.opacity);
        painter.drawImage(at, m.blurSigma > 0 ? ui::blurred(picture, m.blurSigma) : picture);
        painter.restore();
    };
    const double enter = std::min(_elapsedMs / double(_st.slotSwitchForward.count()), 1.0);
    // Runs from 1 down to 0, the reverse of `enter`: 50 ms into a 200 ms reverse gives 0.75.
    const double leave = 1 - std::min(_elapsedMs / double(_st.slotSwitchReverse.count()), 1.0);
    if (_leaving)
        paintPicture(_leaving->picture, _leaving->at, dock::materialize(leave, false));
    if (!_entering)
        return;
    const int m = _st.pictureMargin;
    const QRectF around = QRectF(_entering->geometry()).adjusted(-m, -m, m, m);
    // Outside a switch the live button paints itself and needs only its shadow here; the entering
    // picture already contains one.
    if (_switching)
        paintPicture(_enteringPicture, around, dock::materialize(enter, true));
    else
        navdock::paintShadows(painter, look(), QRectF(_entering->geometry()));
}

// A press up to 8 px around the row, outside the bar's own reach, goes to
// what lies on the row's centre line there (the trailing action), as do its
// moves and release.
void NavigationDock::mousePressEvent(QMouseEvent *event)
{
    QRectF row = rowRect();
    if (isRightToLeft())
        row = navdock::mirrored(row, width());
    const QPointF at = event->position();
    const std::optional<QPointF> spine = dock::hitSlopTarget(at - row.topLeft(), row.size());
    // Presses inside the row are not redirected. childAt() passes over the layer because it is
    // transparent to the mouse, and finds the widget under it or nothing.
    QWidget *target = spine && !row.contains(at) ? childAt((row.topLeft() + *spine).toPoint()) : nullptr;
    if (!target || target == this) {
        event->ignore();
        return;
    }
    _forwardTo = target;
    forward(event);
}

void NavigationDock::mouseMoveEvent(QMouseEvent *event)
{
    if (_forwardTo)
        forward(event);
    else
        event->ignore();
}

void NavigationDock::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_forwardTo) {
        event->ignore();
        return;
    }
    forward(event);
    // buttons() leaves out the one just released, so with two held the target is kept until the
    // second is up too.
    if (event->buttons() == Qt::NoButton)
        _forwardTo = nullptr;
}

void NavigationDock::forward(QMouseEvent *event)
{
    QRectF row = rowRect();
    if (isRightToLeft())
        row = navdock::mirrored(row, width());
    // Keeps x half a row height away from the ends, clear of the round corners: a row from 20 to
    // 320 that is 60 tall allows 50 to 290. The std::max keeps the upper bound from falling below
    // the lower one, which std::clamp requires.
    const double half = std::min(row.width(), row.height()) / 2;
    const QPointF spine(std::clamp(event->position().x(), row.left() + half, std::max(row.left() + half, row.right() - half)),
                        row.center().y());
    QWidget *target = _forwardTo;
    const QPointF local = target->mapFrom(this, spine);
    // Local, window and global positions all come from the same point on the centre line, so the
    // target sees a consistent press inside itself.
    QMouseEvent copy(event->type(), local, target->window()->mapFromGlobal(mapToGlobal(spine)), mapToGlobal(spine),
                     event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(target, &copy);
    event->accept();
}
