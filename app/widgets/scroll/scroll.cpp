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
    for (ui::ScrubbableScrollPosition *position : _positions)
        disconnect(position, nullptr, this, nullptr);
}

ui::ScrubbableScrollPosition *ScrollController::createPosition(QScrollBar *bar,
                                                               std::shared_ptr<const ui::ScrollPhysics> physics,
                                                               ui::FrameTicker *frames, QWidget *wheelSource)
{
    ui::ScrubbableScrollPosition *position = makePosition(bar, std::move(physics), frames, wheelSource);
    _positions.push_back(position);
    connect(position, &QObject::destroyed, this, [this, position] { detach(position); });
    connect(position, &ui::ScrollPosition::pixelsChanged, this, [this](double pixels) { _initialOffset = pixels; });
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

ScrollView::ScrollView(QWidget *parent, ScrollController *controller, std::shared_ptr<const ui::ScrollPhysics> physics)
    : QAbstractScrollArea(parent)
    , _controller(controller)
    , _physics(physics ? std::move(physics) : std::make_shared<ui::ScrollPhysics>())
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
    _drag = new ui::DragRecognizer(viewport(), ui::DragAxis::vertical,
                                   {
                                       .onDown = [this](QPointF) { return _position != nullptr; },
                                       .onStart = [this] { _position->dragStart(); },
                                       // A finger moving down shows what lies above: the offset falls.
                                       .onUpdate = [this](double dy) { _position->dragUpdate(-dy); },
                                       .onEnd = [this](double vy) { _position->dragEnd(-vy); },
                                       .onCancel = [this] { _position->dragEnd(0); },
                                   });
}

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
    if (_laying)
        return;
    _laying = true;
    ensurePosition();
    const int height = contentHeight();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, height - viewport()->height()));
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
    applyScrollBehavior(this, _controller, Qt::Vertical);
}

void ScrollView::placeContent()
{
    if (!_content)
        return;
    const int width = viewport()->width();
    _content->setGeometry(0, -verticalScrollBar()->value(), width, std::max(contentHeight(), viewport()->height()));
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
