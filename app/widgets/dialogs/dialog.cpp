/*
 * Shows a widget as a modal dialog, awaits its answer, and lays out the frame around a title,
 * scrolling content and action buttons. show() pushes a route that holds the dialog until its
 * page, a stage widget, adopts and places it; popDialog() later pops that route and the waiting
 * coroutine resumes with the value. The frame computes its geometry from the window and an
 * optional cap set by the stage, not from its own size, and relayout() applies it to the children.
 * When the wanted size changes, the frame posts a layout request and the stage reads sizeHint()
 * and places it again.
 */
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/dialog_parts.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/scroll_bar.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/look/look.h"
#include "platform/ui/route/modal_route.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dialogframe {

// Zero without a widget, so a frame with no content gets an empty box. geometryFor() and
// relayout() both measure with this, so the box and the content in it agree on the height for a
// width.
int heightOf(const QWidget *widget, int width)
{
    if (!widget)
        return 0;
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace dialogframe

namespace dialogroute {

// The route's area: the barrier below, the dialog centred in it. During
// the transition a snapshot of the dialog fades and grows; at rest the live
// dialog shows.
class DialogStage final : public ui::View
{
public:
    DialogStage(ui::Route *route, QWidget *dialog)
        : _route(route)
        , _dialog(dialog)
    {
        // From here the stage owns the dialog: ~DialogRoute deletes only a dialog that has no
        // parent.
        dialog->setParent(this);
        connect(route->animation(), &ui::Animation::valueChanged, this, [this] { update(); });
        connect(route->animation(), &ui::Animation::statusChanged, this, [this] { follow(); });
        follow();
    }

    [[nodiscard]] QWidget *dialog() const { return _dialog; }

    void place()
    {
        if (!_dialog)
            return;
        // A dialog that grows or shrinks under the user's hand keeps the
        // field in use where it was: its top follows the field, and it grows
        // no further than the room below that top (its content scrolls).
        auto *frame = dynamic_cast<CommonDialog *>(_dialog.data());
        QWidget *anchor = frame ? frame->placeAnchor() : nullptr;
        std::optional<int> top;
        // In a stage 800 high, a field that stood at y 400 and now sits 150 below the dialog's top
        // gives a top of 250 and a cap of 550. The checks come first because mapTo() needs the
        // dialog to be an ancestor of the field.
        if (anchor && anchor->isVisibleTo(_dialog) && _dialog->isAncestorOf(anchor))
            top = std::clamp(frame->placeAnchorY() - anchor->mapTo(_dialog, QPoint()).y(), 0, height());
        // Set before sizeHint() is read below, because the cap limits the box height. Without a
        // usable anchor it is cleared, or the dialog would stay short after it is centred again.
        if (frame)
            frame->setHeightCap(top ? std::optional<int>(height() - *top) : std::nullopt);
        const QSize size = _dialog->sizeHint().boundedTo(this->size());
        QPoint at((width() - size.width()) / 2, (height() - size.height()) / 2);
        // The cap shrinks only the content box, so title, paddings and buttons can still need more
        // than the room below the top. The dialog then moves up: 600 high in a stage of 800, a top
        // of 250 becomes 200.
        if (top)
            at.setY(std::clamp(*top, 0, std::max(0, height() - size.height())));
        _dialog->setGeometry(QRect(at, size));
    }

protected:
    bool event(QEvent *event) override
    {
        // The dialog's geometry is set by hand here, so the updateGeometry() call in its
        // relayout() has to be answered by this handler.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return View::event(event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }

    void paintEvent(QPaintEvent *) override
    {
        if (_snapshot.isNull() || !_dialog)
            return;
        const double t = std::clamp(_route->animation()->value(), 0.0, 1.0);
        const bool entering = _route->animation()->status() != ui::AnimationStatus::reverse;
        // Emphasized decelerate in, standard accelerate out.
        static const ui::Curve enter = ui::curves::cubic(0.05, 0.7, 0.1, 1);
        static const ui::Curve leave = ui::curves::cubic(0.3, 0, 1, 1);
        const double eased = entering ? enter(t) : leave(t);
        // Grows from 0.9 to full size, while the opacity below is already full at t = 0.5; at t =
        // 0.25 it is one half.
        const double scale = 0.9 + 0.1 * eased;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(std::clamp(t * 2, 0.0, 1.0));
        const QPointF centre = QRectF(_dialog->geometry()).center();
        // Moving the origin to the dialog's centre and back keeps that centre still while scaling.
        // Without it the picture would grow out of the stage's top left corner.
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.drawPixmap(_dialog->geometry().topLeft(), _snapshot);
    }

private:
    // Moving: the snapshot paints; at rest: the live dialog.
    void follow()
    {
        if (!_dialog)
            return;
        if (_route->animation()->isAnimating()) {
            // One snapshot serves until the animation rests, so a transition that turns round
            // midway keeps it. It is dropped at rest, so the exit captures what the dialog shows
            // by then and not how it looked on opening.
            if (_snapshot.isNull()) {
                place();
                _dialog->ensurePolished();
                // Without the window background: the rounded corners stay
                // see-through.
                const qreal ratio = devicePixelRatioF();
                // The pixmap is measured in device pixels: a dialog 300 wide at ratio 2 gets 600,
                // and the ratio set next makes it draw 300 wide again.
                _snapshot = QPixmap(_dialog->size() * ratio);
                _snapshot.setDevicePixelRatio(ratio);
                _snapshot.fill(Qt::transparent);
                _dialog->render(&_snapshot, QPoint(), QRegion(), QWidget::DrawChildren);
            }
            _dialog->hide();
        } else {
            _snapshot = QPixmap();
            _dialog->setVisible(_route->animation()->isCompleted());
        }
        update();
    }

    ui::Route *_route;
    QPointer<QWidget> _dialog;
    QPixmap _snapshot;
};

class DialogRoute final : public ui::ModalRoute
{
public:
    DialogRoute(QWidget *dialog, bool dismissible, QColor scrim)
        : ModalRoute(scrim, modalBarrierLabels())
        , _dialog(dialog)
        , _dismissible(dismissible)
    {
        // The route owns the dialog until its page takes it.
        dialog->setParent(nullptr);
    }
    // Covers a route destroyed before buildContent() has run. Later the stage deletes the dialog
    // as its child, and the QPointer is null if the dialog has already gone.
    ~DialogRoute() override
    {
        if (_dialog && !_dialog->parent())
            delete _dialog.data();
    }

    // Both durations come from defaultDialog, also for a dialog built with another style.
    [[nodiscard]] std::chrono::milliseconds transitionDuration() const override { return defaultDialog.entrance; }
    [[nodiscard]] std::chrono::milliseconds reverseTransitionDuration() const override { return defaultDialog.exit; }

    [[nodiscard]] ui::RoutePopDisposition popDisposition() const override
    {
        if (!_dismissible && isCurrent())
            return ui::RoutePopDisposition::doNotPop;
        return ModalRoute::popDisposition();
    }

    void dismiss() override
    {
        if (_dismissible)
            ModalRoute::dismiss();
    }

protected:
    QWidget *buildContent() override { return new DialogStage(this, _dialog); }

private:
    QPointer<QWidget> _dialog;
    bool _dismissible;
};

// Null when there is no root navigator either; show() checks for that.
ui::Navigator *navigatorFor(QWidget *context)
{
    if (context) {
        if (ui::Navigator *navigator = ui::Navigator::of(context))
            return navigator;
    }
    return ui::rootNavigator();
}

} // namespace dialogroute

namespace dialog_route {

QCoro::Task<std::any> show(QWidget *dialog, QWidget *context, bool dismissible)
{
    ui::Navigator *navigator = dialogroute::navigatorFor(context);
    if (!navigator) {
        // The dialog is taken over even when it cannot be shown, so callers must not touch it
        // after a failure. The exception reaches them where they await the task.
        delete dialog;
        throw std::logic_error("a dialog needs a navigator: none above its context and no root navigator");
    }
    const QColor scrim = ColorSchemeExtension::modalScrim(ui::LookScope::of(context ? context : navigator)->scheme());
    ui::Route *route = navigator->pushRoute(std::make_unique<dialogroute::DialogRoute>(dialog, dismissible, scrim));
    co_return co_await route->popped();
}

} // namespace dialog_route

// pop() names no route, so the check matters: without it a widget whose dialog lies under another
// route would close the one on top and hand it the wrong result.
void popDialog(QWidget *widget, std::any result)
{
    ui::Route *route = ui::Route::of(widget);
    if (!route || !route->isCurrent())
        return;
    route->navigator()->pop(std::move(result));
}

// The style is kept by reference, so it must outlive the dialog; a temporary must not be passed.
CommonDialog::CommonDialog(QWidget *parent, const DialogStyle &st)
    : View(parent)
    , _st(st)
    , _title(new RowText({}, [](const ui::ThemeContext &theme) { return theme.textTheme.headlineSmall; }, std::nullopt,
                         false, this))
    , _scroll(new QScrollArea(this))
{
    _scroll->setFrameShape(QFrame::NoFrame);
    // The frame sizes the content itself, at its height for the width.
    _scroll->setWidgetResizable(false);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The kit's floating bar over the content, bound to the hidden one.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new CommonScrollBar(_scroll, nullptr);
    // Only the frame paints a surface: the scroll area and its viewport
    // stay see-through.
    _scroll->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    // The content asks for a new size through the viewport.
    _scroll->viewport()->installEventFilter(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CommonDialog::setTitle(const QString &title)
{
    _title->setText(title);
    relayout();
}

QString CommonDialog::title() const
{
    return _title->text();
}

void CommonDialog::setTitleAction(QWidget *action)
{
    // Deleted later and not at once, so an action can replace itself from its own press handler.
    // Setting the same widget again keeps it.
    if (_titleAction && _titleAction != action)
        _titleAction->deleteLater();
    _titleAction = action;
    if (action) {
        action->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        action->show();
    }
    relayout();
}

void CommonDialog::setContent(QWidget *content)
{
    // takeWidget() passes the old content to the caller, which has to dispose of it. Taking it
    // first also lets the same widget be set again, and avoids setWidget() deleting the old one on
    // the spot.
    if (QWidget *old = _scroll->takeWidget(); old && old != content)
        old->deleteLater();
    if (content) {
        _scroll->setWidget(content);
        // The scroll area gives its widget a background; the frame's shows.
        content->setAutoFillBackground(false);
    }
    relayout();
}

QWidget *CommonDialog::content() const
{
    return _scroll->widget();
}

void CommonDialog::setActions(const std::vector<QWidget *> &actions)
{
    // Buttons that are also in the new list survive, so a caller may reorder or extend the row
    // with the same widgets. The new entries must not be null.
    for (const QPointer<QWidget> &old : _actions) {
        if (old && std::find(actions.begin(), actions.end(), old.data()) == actions.end())
            old->deleteLater();
    }
    _actions.clear();
    for (QWidget *action : actions) {
        action->setParent(this);
        action->show();
        _actions.emplace_back(action);
    }
    relayout();
}

void CommonDialog::setContentPadding(std::optional<QMargins> padding)
{
    _padding = padding;
    relayout();
}

void CommonDialog::setContentMaxHeight(std::optional<int> height)
{
    _contentMaxHeight = height;
    relayout();
}

void CommonDialog::setInitialFocus(QWidget *widget)
{
    _initialFocus = widget;
    // Before the first show the widget is only remembered and event() focuses it; after that the
    // focus moves at once.
    if (_focused && widget && isVisible())
        widget->setFocus(Qt::OtherFocusReason);
}

void CommonDialog::setPlaceAnchor(QWidget *widget)
{
    _placeAnchor = widget;
    // The position is read now, so the anchor has to be set before the change that would move it.
    // The stage later subtracts the field's new offset in the dialog from this value.
    _placeAnchorY = widget && parentWidget() ? widget->mapTo(parentWidget(), QPoint()).y() : 0;
}

void CommonDialog::setHeightCap(std::optional<int> cap)
{
    // The stage calls this on each placement, and relayout() can ask for another placement.
    // Returning on an equal cap keeps the two from triggering each other without end.
    if (cap == _heightCap)
        return;
    _heightCap = cap;
    relayout();
}

QSize CommonDialog::contentBoxSize() const
{
    return _scroll->size();
}

QScrollArea *CommonDialog::contentScroll() const
{
    return _scroll;
}

// The dialog's own size is not used when it is itself the window, since that size is derived from
// this one. The root navigator's window stands in, then a fixed size.
QSize CommonDialog::windowSize() const
{
    const QWidget *top = window();
    if (top && top != this)
        return top->size();
    if (ui::Navigator *root = ui::rootNavigator())
        return root->window()->size();
    return {1000, 800};
}

// Works from top to bottom with y as the running edge and changes nothing in the dialog. The
// rectangles are for left to right; relayout() mirrors them.
CommonDialog::Geometry CommonDialog::geometryFor(QSize window) const
{
    using namespace dialogframe;
    Geometry g;
    // A window 1000 wide gives a box of 300, one 320 wide gives 280.
    const int boxWidth = std::clamp(window.width() - 40, 0, 300);
    QMargins content = _padding.value_or(_st.contentPadding);
    int side = _st.side;
    // A window too narrow for the padding around the box: the padding gives
    // way, the box keeps its width.
    const int room = window.width() - 2 * _st.windowMargin;
    const int wanted = boxWidth + content.left() + content.right();
    if (wanted > room && wanted > boxWidth) {
        // Keeps the share of the padding that fits. With a box of 280, 24 on each side and a
        // margin of 8 in a window of 320, room is 304 and wanted 328, so keep is 24 / 48 = 0.5 and
        // each side becomes 12. With no room left it is 0.
        const double keep = std::max(0.0, double(room - boxWidth) / double(wanted - boxWidth));
        content.setLeft(int(std::floor(content.left() * keep)));
        content.setRight(int(std::floor(content.right() * keep)));
        side = int(std::floor(side * keep));
    }
    const int width = boxWidth + content.left() + content.right();

    int y = 0;
    const bool hasTitle = !_title->text().isEmpty() || _titleAction;
    if (hasTitle) {
        y = _st.titleTop;
        const QSize action = _titleAction ? _titleAction->sizeHint() : QSize();
        const int titleWidth = std::max(0, width - 2 * side - (_titleAction ? action.width() + _st.titleActionGap : 0));
        const int titleHeight = heightOf(_title, titleWidth);
        const int lineHeight = std::max(titleHeight, action.height());
        g.title = QRect(side, y + (lineHeight - titleHeight) / 2, titleWidth, titleHeight);
        if (_titleAction)
            g.titleAction = QRect(width - side - action.width(), y + (lineHeight - action.height()) / 2, action.width(),
                                  action.height());
        y += lineHeight;
    } else {
        // With no title line above it the content needs its own distance from the edge: a top
        // padding of 16 becomes 24, one of 32 stays.
        content.setTop(std::max(content.top(), 24));
    }

    QList<QSize> actionSizes;
    int actionsWidth = 0;
    int actionsHeight = 0;
    for (const QPointer<QWidget> &action : _actions) {
        const QSize size = action ? action->sizeHint() : QSize();
        // A button that was destroyed still gets an entry, so the rectangles keep the same indexes
        // as _actions.
        actionSizes.append(size);
        actionsWidth += size.width();
        actionsHeight = std::max(actionsHeight, size.height());
    }
    if (!actionSizes.isEmpty())
        actionsWidth += _st.actionGap * int(actionSizes.size() - 1);
    const int actionsBlock
        = actionSizes.isEmpty() ? 0 : _st.actionsPadding.top() + actionsHeight + _st.actionsPadding.bottom();

    // The box: its content's own height within min(H − 40, 500), and never
    // so tall that the dialog leaves the window.
    const int chrome = y + content.top() + content.bottom() + actionsBlock;
    // The tightest limit wins, and the last two window limits count the whole dialog, so the
    // chrome is taken off. With a chrome of 160, a cap of 400 leaves 240 for the box.
    const int limit = std::min({window.height() - 40, 500, window.height() - 2 * _st.windowMarginVertical - chrome,
                                _contentMaxHeight.value_or(500), _heightCap.value_or(window.height()) - chrome});
    // In a very low window the limit can be negative; raising it to 0 keeps the bounds of clamp()
    // in order and leaves an empty box.
    const int boxHeight = std::clamp(heightOf(_scroll->widget(), boxWidth), 0, std::max(0, limit));
    y += content.top();
    g.box = QRect(content.left(), y, boxWidth, boxHeight);
    y += boxHeight + content.bottom();

    if (!actionSizes.isEmpty()) {
        y += _st.actionsPadding.top();
        // Packed at the end; the first action is the leftmost.
        int x = width - _st.actionsPadding.right() - actionsWidth;
        for (const QSize &size : actionSizes) {
            g.actions.append(QRect(x, y + (actionsHeight - size.height()) / 2, size.width(), size.height()));
            x += size.width() + _st.actionGap;
        }
        y += actionsHeight + _st.actionsPadding.bottom();
    }
    g.size = QSize(width, y);
    return g;
}

QSize CommonDialog::sizeHint() const
{
    return geometryFor(windowSize()).size;
}

void CommonDialog::relayout()
{
    const Geometry g = geometryFor(windowSize());
    // Right to left: the title starts at the right, the actions pack left.
    const bool mirrored = isRightToLeft();
    // In a dialog 348 wide, a part at x 24 that is 100 wide moves to 224, so it keeps its distance
    // of 24 from the other edge.
    const auto mirror = [&](QRect r) {
        if (mirrored)
            r.moveLeft(g.size.width() - r.x() - r.width());
        return r;
    };
    _title->setVisible(!_title->text().isEmpty());
    _title->setGeometry(mirror(g.title));
    if (_titleAction)
        _titleAction->setGeometry(mirror(g.titleAction));
    _scroll->setGeometry(mirror(g.box));
    if (QWidget *content = _scroll->widget()) {
        // The content gets its full height even when the box is lower; the difference is what
        // scrolls.
        content->resize(g.box.width(), dialogframe::heightOf(content, g.box.width()));
    }
    for (int i = 0; i < int(_actions.size()) && i < g.actions.size(); ++i) {
        if (_actions[size_t(i)])
            _actions[size_t(i)]->setGeometry(mirror(g.actions[i]));
    }
    // While a field is held in place its route places the dialog again on
    // every change of the content, also one that moves the field within a
    // dialog whose size stays.
    if (size() != g.size || _placeAnchor)
        updateGeometry();
    // With a parent the size is left to whoever places the dialog. Without one it resizes itself,
    // which comes back here through resizeEvent() and stops once the sizes match.
    if (size() != g.size && !parentWidget())
        resize(g.size);
    update();
}

// Moves the event filter to the current top-level window, whose resizing changes the geometry. The
// dialog never filters itself, as resizeEvent() covers its own size.
void CommonDialog::watchWindow()
{
    QWidget *top = window();
    if (top == _watched)
        return;
    if (_watched)
        _watched->removeEventFilter(this);
    _watched = top != this ? top : nullptr;
    if (_watched)
        _watched->installEventFilter(this);
}

bool CommonDialog::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        watchWindow();
        relayout();
        break;
    case QEvent::Show:
        // Checked again on show because ParentChange goes only to the reparented widget: moving an
        // ancestor to another window would go unnoticed.
        watchWindow();
        relayout();
        // Only the first show sets the focus, so a later hide and show does not pull it away from
        // the field in use. The flag is set even without a widget, which lets setInitialFocus()
        // act at once afterwards.
        if (!std::exchange(_focused, true) && _initialFocus)
            _initialFocus->setFocus(Qt::OtherFocusReason);
        break;
    case QEvent::LayoutRequest:
    case QEvent::LayoutDirectionChange:
        relayout();
        break;
    default:
        break;
    }
    return View::event(event);
}

bool CommonDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _watched && event->type() == QEvent::Resize)
        relayout();
    if (watched == _scroll->viewport() && event->type() == QEvent::LayoutRequest)
        relayout();
    // Both cases only observe; the events still go on to their receivers.
    return View::eventFilter(watched, event);
}

void CommonDialog::resizeEvent(QResizeEvent *)
{
    relayout();
}

void CommonDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = _st.radius;
    painter.fillPath(ui::superellipsePath(QRectF(rect()), ui::BorderRadius{radius, radius, radius, radius}),
                     look().color(&colour::ColorScheme::surfaceContainerHigh));
}

void CommonDialog::mousePressEvent(QMouseEvent *event)
{
    // Presses on the dialog stay on it: only the barrier dismisses.
    event->accept();
}

void CommonDialog::mouseReleaseEvent(QMouseEvent *event)
{
    // Accepted like the press, so that the release does not travel on to the parent either.
    event->accept();
}

namespace dialogparts {

// The button has no parent yet: it belongs to the caller until something such as setActions()
// takes it over.
Button *textButton(const QString &label, std::function<void()> onPressed)
{
    auto *button = new Button(ButtonKind::text);
    button->setLabel(label);
    button->setOnPressed(std::move(onPressed));
    return button;
}

Column::Column(const QList<QWidget *> &children, int spacing, QWidget *parent)
    : VStack(parent, {.spacing = spacing})
{
    for (QWidget *child : children)
        add(child);
}

} // namespace dialogparts
