/*
 * Draws a hairline along the bottom edge of a list row, on top of what the row's canvas has
 * painted, and brings it back onto the device pixel grid when the list comes to rest. An event
 * filter on the canvas drives the painting, while Show and Hide of the host enter the row in, and
 * take it out of, a registry kept per frame ticker. After a frame the registry asks its rows
 * through realign() whether their line has drifted. Setters and state changes end in a repaint of
 * the canvas, and a change of highlight also repaints the row before, whose line depends on it.
 */
#include "app/widgets/lists/row_separator.h"

#include "platform/ui/focus/focus_highlight.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace rowseparator {

constexpr const char *kStartProperty = "_rowSeparatorStart";
// Bounds both walks through the widget tree: up to the layout of several items and down through
// single-child wrappers.
constexpr int kMaxSteps = 32;
// In device pixels: two overhangs closer than this count as the same position, so rounding noise
// asks for no repaint.
constexpr double kSameOverhang = 0.01;

// The separators that are shown, by the frame ticker they rest on, and the
// one after-frame check each ticker runs while it has any.
struct Watched
{
    // The pointers own nothing; a row leaves through unwatch(), on Hide or in its destructor.
    std::set<RowSeparator *> rows;
    // 0 stands for no callback registered yet.
    int callback = 0;
};

std::map<ui::FrameTicker *, Watched> &watchedRows()
{
    static std::map<ui::FrameTicker *, Watched> rows;
    return rows;
}

// Runs after every frame: only when no further frame is coming (the list
// rests) the lines that moved off the grid get their realignment frames.
void check(ui::FrameTicker *ticker)
{
    auto &all = watchedRows();
    const auto found = all.find(ticker);
    if (found == all.end() || found->second.rows.empty() || ticker->frameScheduled())
        return;
    // A copy, because a row that goes during the loop erases itself from the set, and the last one
    // erases the whole entry.
    const std::vector<RowSeparator *> rows(found->second.rows.begin(), found->second.rows.end());
    bool again = false;
    for (RowSeparator *row : rows) {
        // A realignment repaint may end another row; skip the ones gone.
        const auto still = all.find(ticker);
        // realign() stands before `again` in the assignment, so the short circuit can't skip a
        // row's check once another row has asked for a frame.
        if (still != all.end() && still->second.rows.contains(row))
            again = row->realign() || again;
    }
    if (again)
        ticker->scheduleFrame();
}

// The first row on a ticker registers the callback and later rows share it. The callback captures
// the ticker alone and looks the rows up on every run.
void watch(ui::FrameTicker *ticker, RowSeparator *row)
{
    Watched &entry = watchedRows()[ticker];
    if (entry.rows.empty() && entry.callback == 0)
        entry.callback = ticker->addPersistentFrameCallback([ticker] { check(ticker); });
    entry.rows.insert(row);
}

void unwatch(ui::FrameTicker *ticker, RowSeparator *row)
{
    auto &all = watchedRows();
    const auto found = all.find(ticker);
    if (found == all.end())
        return;
    found->second.rows.erase(row);
    if (found->second.rows.empty()) {
        // The callback's id lives in the entry, so it has to be read before the entry is erased.
        ticker->removePersistentFrameCallback(found->second.callback);
        all.erase(found);
    }
}

// The widget that stands for `w` in its parent's layout of several items.
QWidget *inSiblingList(QWidget *w)
{
    // Starts at `w` itself and climbs. Gives null when it meets a window or a widget without a
    // parent first, or after kMaxSteps levels.
    for (int step = 0; w && step < kMaxSteps; ++step, w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (!parent || w->isWindow())
            return nullptr;
        // indexOf() doesn't look into nested layouts, so `w` has to be a direct item. A column
        // holding a single item is a wrapper and is climbed past.
        if (const QLayout *layout = parent->layout(); layout && layout->count() > 1 && layout->indexOf(w) >= 0)
            return w;
    }
    return nullptr;
}

// `w` must stand directly in its parent's layout, as inSiblingList() ensures. Spacers and nested
// layouts have no widget and are stepped over: from item 2 backwards with a spacer at 1, the
// result is item 0.
QWidget *siblingOf(QWidget *w, bool forward)
{
    const QLayout *layout = w->parentWidget()->layout();
    const int step = forward ? 1 : -1;
    for (int i = layout->indexOf(w) + step; i >= 0 && i < layout->count(); i += step) {
        if (QWidget *sibling = layout->itemAt(i)->widget())
            return sibling;
    }
    return nullptr;
}

// Null for no child widget as well as for two or more, since with several there is no single way
// down. Layouts and other plain objects among the children don't count.
QWidget *onlyChild(const QWidget *w)
{
    QWidget *only = nullptr;
    for (QObject *child : w->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        if (only)
            return nullptr;
        only = widget;
    }
    return only;
}

QWidget *findStart(QWidget *canvas)
{
    for (QWidget *w : canvas->findChildren<QWidget *>()) {
        if (w->property(kStartProperty).toBool())
            return w;
    }
    return nullptr;
}

} // namespace rowseparator

RowSeparator::RowSeparator(QWidget *host, QWidget *canvas, std::shared_ptr<ui::WidgetStatesController> states)
    : QObject(host)
    , _host(host)
    , _canvas(canvas)
{
    setObjectName(QStringLiteral("rowSeparator"));
    canvas->installEventFilter(this);
    // With one widget in both roles the filter above already sees its events.
    if (canvas != host)
        host->installEventFilter(this);
    connect(&ui::FocusHighlight::instance(), &ui::FocusHighlight::modeChanged, this, [this] { refreshHighlight(); });
    setStates(std::move(states));
    // A host that is already on screen sends no further Show for the filter to catch, so it joins
    // the registry here.
    if (host->isVisible())
        watch();
}

RowSeparator::~RowSeparator()
{
    // The ticker is null already if the row was hidden before; otherwise the registry would keep a
    // dangling pointer.
    if (_ticker)
        rowseparator::unwatch(std::exchange(_ticker, nullptr), this);
}

RowSeparator *RowSeparator::of(const QWidget *host)
{
    if (!host)
        return nullptr;
    for (QObject *child : host->children()) {
        // The class has no Q_OBJECT macro, so dynamic_cast has to tell it from the host's other
        // children.
        if (auto *separator = dynamic_cast<RowSeparator *>(child); separator && separator->_host == host)
            return separator;
    }
    return nullptr;
}

void RowSeparator::setSeparated(bool separated)
{
    if (separated == _separated)
        return;
    _separated = separated;
    repaint();
}

void RowSeparator::setEmphasized(bool emphasized)
{
    if (emphasized == _emphasized)
        return;
    _emphasized = emphasized;
    refreshHighlight();
}

void RowSeparator::setEndIndent(double endIndent)
{
    if (endIndent == _endIndent)
        return;
    _endIndent = endIndent;
    repaint();
}

void RowSeparator::setStates(std::shared_ptr<ui::WidgetStatesController> states)
{
    if (states && states == _states)
        return;
    // The old controller may live on in other hands; without this it would go on driving the
    // highlight.
    disconnect(_statesLink);
    // Null is replaced by a fresh controller, so refreshHighlight() can read _states without a
    // check.
    _states = states ? std::move(states) : std::make_shared<ui::WidgetStatesController>();
    _statesLink = connect(_states.get(), &ui::WidgetStatesController::changed, this, [this] { refreshHighlight(); });
    refreshHighlight();
}

void RowSeparator::setDevicePixelRatio(std::optional<double> ratio)
{
    _ratio = ratio;
    repaint();
}

// With null the next paintLine() looks for a marked title again.
void RowSeparator::setStart(QWidget *title)
{
    _start = title;
    repaint();
}

void RowSeparator::refreshHighlight()
{
    const ui::WidgetStates s = _states->value();
    const bool highlighted =
        _emphasized || s.pressed() || (s.focused() && ui::FocusHighlight::instance().showsFocus());
    // A state change need not change the outcome: pressing a row that is already emphasised
    // repaints nothing.
    if (highlighted == _highlighted)
        return;
    _highlighted = highlighted;
    // The line of the row before lies against this row.
    repaint();
    if (RowSeparator *previous = neighbour(false))
        previous->repaint();
}

void RowSeparator::repaint()
{
    if (_canvas)
        _canvas->update();
}

RowSeparator *RowSeparator::neighbour(bool forward) const
{
    QWidget *inList = rowseparator::inSiblingList(_host);
    if (!inList)
        return nullptr;
    QWidget *node = rowseparator::siblingOf(inList, forward);
    // The sibling may be a wrapper around the row's host, so each widget on the way down is asked
    // for a separator before its only child is tried.
    for (int step = 0; node && step < rowseparator::kMaxSteps; ++step) {
        if (RowSeparator *separator = of(node))
            return separator;
        node = rowseparator::onlyChild(node);
    }
    return nullptr;
}

// Never thinner than one device pixel. At ratio 1, round(0.75) is 1, giving 1 logical pixel; at
// ratio 3, round(2.25) is 2, giving 2/3. The ratio must be above 0.
double RowSeparator::thickness(double ratio)
{
    return std::max(1.0, std::round(0.75 * ratio)) / ratio;
}

double RowSeparator::devicePixelRatio() const
{
    if (_ratio)
        return *_ratio;
    return _canvas ? _canvas->devicePixelRatioF() : 1.0;
}

std::optional<double> RowSeparator::pixelOverhang() const
{
    if (!_canvas)
        return std::nullopt;
    const double y =
        _canvas->mapTo(_canvas->window(), QPointF(0, _canvas->height())).y() * devicePixelRatio();
    if (!std::isfinite(y))
        return std::nullopt;
    // The 0.001 absorbs rounding noise: 120.4 gives 0.4, while 99.9995 gives -0.0005 and not
    // nearly a whole pixel.
    return y - std::floor(y + 0.001);
}

void RowSeparator::watch()
{
    ui::FrameTicker *ticker = &ui::FrameTicker::of(_host);
    if (ticker == _ticker)
        return;
    if (_ticker)
        rowseparator::unwatch(_ticker, this);
    _ticker = ticker;
    rowseparator::watch(ticker, this);
}

// Say the line was painted at 0.0 and now lies at 0.4. The first check stores 0.4 as pending and
// asks for a frame; the second finds it unchanged and repaints; after that paint the overhangs
// agree and the third check ends the cycle.
bool RowSeparator::realign()
{
    const std::optional<double> current = pixelOverhang();
    if (!_lastPainted || !current)
        return false;
    if (std::abs(*current - *_lastPainted) < rowseparator::kSameOverhang) {
        _pending.reset();
        return false;
    }
    if (_pending && std::abs(*current - *_pending) < rowseparator::kSameOverhang) {
        // The repaint was asked for but hasn't come yet. Asking for more frames would keep the
        // ticker running; paintLine() clears the flag.
        if (_repaintRequested)
            return false;
        _repaintRequested = true;
        ++_alignmentRepaints;
        repaint();
        return true;
    }
    _pending = current;
    return true;
}

void RowSeparator::paintLine(QPainter &painter)
{
    // Cleared before the early returns, so a hidden line reports no overhang and realign() leaves
    // it alone.
    _lastPainted.reset();
    _lastLine = {};
    _repaintRequested = false;
    if (!_separated || _highlighted)
        return;
    if (const RowSeparator *next = neighbour(true); next && next->isHighlighted())
        return;

    QWidget *canvas = _canvas;
    if (!_start)
        _start = rowseparator::findStart(canvas);
    std::optional<QRectF> title;
    if (_start && !_start->size().isEmpty())
        title = QRectF(_start->mapTo(canvas, QPointF(0, 0)), QSizeF(_start->size()));
    const double width = canvas->width();
    double left = 0;
    double right = width;
    // With width 400, an end indent of 16 and a title from 72 to 328, the line runs from 72 to
    // 384, or from 16 to 328 in right-to-left text.
    if (canvas->layoutDirection() == Qt::RightToLeft) {
        left = _endIndent;
        right = title ? title->right() : width;
    } else {
        left = title ? title->left() : 0;
        right = width - _endIndent;
    }
    if (right <= left)
        return;

    // The device position comes from the paint target itself, unless a ratio
    // was given for it.
    double ratio = devicePixelRatio();
    double deviceBottom = 0;
    if (_ratio) {
        deviceBottom = canvas->mapTo(canvas->window(), QPointF(0, canvas->height())).y() * ratio;
    } else {
        ratio = painter.device() ? painter.device()->devicePixelRatioF() : ratio;
        // The engine's device, where there is one, has the last word on the ratio, as the painter
        // may be redirected to another target than the widget.
        if (const QPaintEngine *engine = painter.paintEngine(); engine && engine->paintDevice())
            ratio = engine->paintDevice()->devicePixelRatioF();
        deviceBottom = painter.deviceTransform().map(QPointF(0, canvas->height())).y();
    }
    double overhang = 0;
    if (std::isfinite(deviceBottom))
        overhang = deviceBottom - std::floor(deviceBottom + 0.001);
    _lastPainted = overhang;

    // At ratio 1.5 a row from 0 to 57 ends at device pixel 85.5. The overhang of 0.5 moves the
    // bottom up to 56.67, which is pixel 85, and the line fills pixel 84 to 85.
    const double bottom = canvas->height() - overhang / ratio;
    const QRectF line(QPointF(left, bottom - thickness(ratio)), QPointF(right, bottom));
    _lastLine = line;
    const ui::LookPtr look = ui::LookScope::of(canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(line, look->color(&colour::ColorScheme::outlineVariant));
}

bool RowSeparator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _canvas && event->type() == QEvent::Paint && !_painting) {
        // The canvas gets the same event once more and paints itself; the flag lets that inner
        // event pass this filter instead of recursing. Returning true afterwards keeps the canvas
        // from painting again over the line.
        _painting = true;
        QCoreApplication::sendEvent(_canvas, event);
        _painting = false;
        QPainter painter(_canvas);
        paintLine(painter);
        return true;
    }
    if (watched == _host) {
        switch (event->type()) {
        case QEvent::Show:
            watch();
            break;
        case QEvent::Hide:
            if (_ticker)
                rowseparator::unwatch(std::exchange(_ticker, nullptr), this);
            break;
        case QEvent::Resize:
            if (_highlighted) {
                if (RowSeparator *previous = neighbour(false))
                    previous->repaint();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace RowSeparatorStart {

// Sets a property that paintLine() looks for when it has no start yet. Marking a title repaints
// nothing by itself.
void mark(QWidget *title)
{
    if (title)
        title->setProperty(rowseparator::kStartProperty, true);
}

} // namespace RowSeparatorStart
