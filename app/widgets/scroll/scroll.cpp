/*
 * Scrolls one content widget by moving it inside the viewport, with a controller that creates the
 * scroll position and carries its offset on to the next one. relayout() is the centre: showing,
 * resizing, a new widget and the content's layout requests lead there, and it creates the position
 * if needed, sets the bar's range, applies the start offset once and places the content. Drags go
 * to the position; changes of the bar's value come back through scrollContentsBy(), which places
 * the content again. The position exists only after the view is visible, so code that asks for it
 * earlier must handle null.
 */
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/style/scroll_bar_style.h"

#include "app/widgets/scroll/scroll_behavior.h"

#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <stdexcept>

ScrollController::ScrollController(double initialScrollOffset, QObject *parent)
    : QObject(parent)
    , _initialOffset(initialScrollOffset)
{
}

ScrollController::~ScrollController()
{
    // Drops the connections while `_positions` still exists; ~QObject would do so only after the
    // members are gone. The positions themselves are not deleted.
    for (ui::ScrubbableScrollPosition *position : _positions)
        disconnect(position, nullptr, this, nullptr);
}

ui::ScrubbableScrollPosition *ScrollController::createPosition(QScrollBar *bar,
                                                               std::shared_ptr<const ui::ScrollPhysics> physics,
                                                               ui::FrameTicker *frames, QWidget *wheelSource)
{
    ui::ScrubbableScrollPosition *position = makePosition(bar, std::move(physics), frames, wheelSource);
    _positions.push_back(position);
    // `destroyed` is emitted from ~QObject, when the derived parts are gone, so detach() may
    // compare the address but not call into it.
    connect(position, &QObject::destroyed, this, [this, position] { detach(position); });
    connect(position, &ui::ScrollPosition::pixelsChanged, this, [this](double pixels) { _initialOffset = pixels; });
    // Emitted last, so listeners find the position already in `_positions`.
    emit positionAttached(position);
    return position;
}

ui::ScrubbableScrollPosition *ScrollController::position() const
{
    if (_positions.size() > 1)
        throw std::logic_error("a scroll controller with several positions was asked for its one position");
    return _positions.empty() ? nullptr : _positions.front();
}

ui::ScrubbableScrollPosition *ScrollController::makePosition(QScrollBar *bar,
                                                             std::shared_ptr<const ui::ScrollPhysics> physics,
                                                             ui::FrameTicker *frames, QWidget *wheelSource)
{
    return new ui::ScrubbableScrollPosition(bar, std::move(physics), frames, wheelSource);
}

void ScrollController::detach(ui::ScrubbableScrollPosition *position)
{
    std::erase(_positions, position);
}

ScrollView::ScrollView(QWidget *parent, ScrollController *controller, std::shared_ptr<const ui::ScrollPhysics> physics,
                       ScrollViewOptions options)
    : QAbstractScrollArea(parent)
    , _controller(controller)
    , _physics(physics ? std::move(physics) : std::make_shared<ui::ScrollPhysics>())
    , _options(options)
{
    if (!_controller) {
        _ownController = std::make_unique<ScrollController>();
        _controller = _ownController.get();
    }
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(defaultScrollBar.wheelLine);
    // A finger moving down shows what lies above: the offset falls, or
    // grows on a reversed axis.
    const double sign = _options.reverse ? 1 : -1;
    // The later callbacks use `_position` without a test, because onDown refuses the press while
    // it is null. With `sign` -1 a move of 10 down gives dragUpdate(-10), on a reversed axis +10.
    _drag = new ui::DragRecognizer(viewport(), ui::DragAxis::vertical,
                                   {
                                       .onDown = [this](QPointF) { return acceptsDrag(); },
                                       .onStart = [this] { _position->dragStart(); },
                                       .onUpdate = [this, sign](double dy) { _position->dragUpdate(sign * dy); },
                                       .onEnd = [this, sign](double vy) { _position->dragEnd(sign * vy); },
                                       .onCancel = [this] { _position->dragEnd(0); },
                                   });
}

bool ScrollView::acceptsDrag() const
{
    return _position && _position->physics().shouldAcceptUserOffset(*_position);
}

// The body runs before the members go, so a controller owned by the view is still there to hear
// the position's `destroyed`.
ScrollView::~ScrollView()
{
    // The position goes with the bar; a controller that outlives the view
    // keeps its offset for the next one.
    delete _position.data();
}

void ScrollView::setWidget(QWidget *content)
{
    if (_content == content)
        return;
    if (_content) {
        _content->removeEventFilter(this);
        delete _content.data();
    }
    _content = content;
    if (content) {
        content->setParent(viewport());
        content->installEventFilter(this);
        // A view not yet shown shows it with itself, once it is in its tree.
        if (viewport()->isVisible())
            content->show();
    }
    relayout();
}

int ScrollView::contentHeight() const
{
    return heightForWidth(viewport()->width());
}

void ScrollView::relayout()
{
    // Steps below can lead back here, for instance through a layout request from the content as it
    // is resized; the flag stops a nested pass.
    if (_laying)
        return;
    _laying = true;
    ensurePosition();
    const int height = contentHeight();
    QScrollBar *bar = verticalScrollBar();
    const int oldMax = bar->maximum();
    bar->setPageStep(viewport()->height());
    // Content 1000 high in a viewport of 400 gives a range of 0 to 600; shorter content gives 0 to
    // 0.
    bar->setRange(0, std::max(0, height - viewport()->height()));
    // New extents may turn the drag under way down: it ends where it is.
    if (bar->maximum() != oldMax && _drag->isPressed() && !acceptsDrag())
        _drag->cancel();
    // Waits for both the position and the new range, since the clamp needs real extents: a kept
    // offset of 900 with a maximum of 600 lands at 600. The flag lets this happen once, so later
    // passes leave the user's offset alone.
    if (_offsetPending && _position && isVisible()) {
        _offsetPending = false;
        const double offset = _controller ? _controller->initialScrollOffset() : 0;
        const ui::ScrollMetrics metrics = _position->metrics();
        _position->jumpTo(std::clamp(offset, metrics.minScrollExtent, metrics.maxScrollExtent));
    }
    placeContent();
    _laying = false;
}

void ScrollView::ensurePosition()
{
    // Made once the view is shown in its tree, so that it runs on the frame
    // ticker above it.
    if (_position || !_controller || !isVisible())
        return;
    _position = _controller->createPosition(verticalScrollBar(), _physics, &ui::FrameTicker::of(this), viewport());
    _position->setAxisReversed(_options.reverse);
    applyScrollBehavior(this, _controller, Qt::Vertical, _options.reverse);
}

void ScrollView::placeContent()
{
    if (!_content)
        return;
    const int width = viewport()->width();
    const int height = contentHeight();
    const int offset = verticalScrollBar()->value();
    // With a viewport of 400 and content of 1000 the top is at -600 for offset 0 and at -500 for
    // offset 100, so a growing offset reveals what lies higher. Content 100 high sits at 300.
    if (_options.reverse) {
        // The end sits at the viewport's bottom at offset 0, a short content
        // there too.
        _content->setGeometry(0, viewport()->height() - height + offset, width, height);
        return;
    }
    _content->setGeometry(0, -offset, width, std::max(height, viewport()->height()));
}

QSize ScrollView::sizeHint() const
{
    return {_content ? _content->sizeHint().width() : 0, contentHeight()};
}

int ScrollView::heightForWidth(int width) const
{
    if (!_content)
        return 0;
    return _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
}

// The deltas are ignored: the place is computed afresh from the bar's value, so steps cannot add
// up to a drift.
void ScrollView::scrollContentsBy(int, int)
{
    placeContent();
}

void ScrollView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

bool ScrollView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Show)
        relayout();
    // Wheel steps reach the position through its filter; one that passes it
    // is not the view's to take.
    if (event->type() == QEvent::Wheel)
        return false;
    return QAbstractScrollArea::viewportEvent(event);
}

bool ScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _content && event->type() == QEvent::LayoutRequest)
        relayout();
    return QAbstractScrollArea::eventFilter(watched, event);
}
