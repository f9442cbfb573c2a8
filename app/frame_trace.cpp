/*
 * Times the GUI thread from two sources: an event filter on the application and the signals of the
 * event dispatcher. Waking up or the first event opens a busy span, and loopWaits closes it.
 * Window repaints are delivered from inside the filter so that they can be timed, and a finished
 * repaint also settles the pending input. takeReading condenses the collected lists into figures
 * and empties them.
 */
#include "app/frame_trace.h"

#if defined(LARKMOOR_TEST_HOOKS)

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

// Spans shorter than this are not kept: thousands of them a second say
// nothing about a frame.
constexpr double keptBusyMs = 1.0;
constexpr std::size_t listedBusySpans = 20;

// The value at share `q` of `values` (sorted here), 0 when empty.
double quantile(std::vector<double> &values, double q)
{
    if (values.empty())
        return 0;
    // Sorts the caller's list in place, which takeReading relies on for its maxima.
    std::sort(values.begin(), values.end());
    // Picks the nearest rank without interpolating: for ten values and q = 0.95, 0.95 * 9 + 0.5 =
    // 9.05 gives index 9, the largest.
    const auto index = std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5));
    return values[index];
}

bool isRepaintOfWindow(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest)
        return false;
    if (watched->isWindowType())
        return true;
    const auto *widget = qobject_cast<QWidget *>(watched);
    return widget && widget->isWindow();
}

bool isUserInput(QObject *watched, QEvent *event)
{
    // Counted once, where the window system hands it to the window, not
    // again at the widget it reaches.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        return true;
    default:
        return false;
    }
}

} // namespace

FrameTrace::FrameTrace(QObject *parent)
    : QObject(parent)
{
    _clock.start();
    QCoreApplication::instance()->installEventFilter(this);
    // Without a dispatcher nothing calls loopWaits, so no busy span is ever recorded.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &FrameTrace::loopWaits);
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
            if (!_busySince)
                _busySince = nowMs();
        });
    }
}

void FrameTrace::loopWaits()
{
    if (!_busySince)
        return;
    const double span = nowMs() - *_busySince;
    _busySince.reset();
    if (span >= keptBusyMs)
        _busyMs.push_back(span);
}

void FrameTrace::repainted(double startMs, double endMs)
{
    _paintMs.push_back(endMs - startMs);
    if (_inputSince) {
        _inputToPaintMs.push_back(endMs - *_inputSince);
        _inputSince.reset();
    }
}

bool FrameTrace::eventFilter(QObject *watched, QEvent *event)
{
    if (!_busySince)
        _busySince = nowMs();
    // Only events from the window system count, not ones the program sends itself. The first input
    // of a burst is kept, so the figure covers the longest wait.
    if (event->spontaneous() && isUserInput(watched, event) && !_inputSince)
        _inputSince = nowMs();
    // sendEvent below runs this filter again for the same event. The depth lets that second pass
    // through to the window; without it the filter would call itself endlessly.
    if (_repaintDepth > 0 || !isRepaintOfWindow(watched, event))
        return false;
    // The repaint is delivered from here, so that its whole length is seen;
    // the filters after this one see it in that delivery.
    ++_repaintDepth;
    const double start = nowMs();
    QCoreApplication::sendEvent(watched, event);
    --_repaintDepth;
    repainted(start, nowMs());
    // The event has already been delivered, so it is stopped here; otherwise the window would
    // paint twice.
    return true;
}

nlohmann::json FrameTrace::takeReading()
{
    const double now = nowMs();
    std::vector<double> busy = std::move(_busyMs);
    std::sort(busy.begin(), busy.end(), std::greater<>());
    nlohmann::json longest = nlohmann::json::array();
    for (std::size_t i = 0; i < std::min(busy.size(), listedBusySpans); ++i)
        longest.push_back(busy[i]);
    // The order of entries matters: braced initialisers are evaluated left to right, and each
    // quantile call sorts its list before back() reads the maximum from it.
    nlohmann::json reading = {
        {"spanMs", now - _readingStartMs},
        {"busyMs", std::move(longest)},
        {"longestBusyMs", busy.empty() ? 0.0 : busy.front()},
        {"busyOver16Ms", std::count_if(busy.begin(), busy.end(), [](double ms) { return ms > 16.7; })},
        {"paints", _paintMs.size()},
        {"paintP50Ms", quantile(_paintMs, 0.5)},
        {"paintP95Ms", quantile(_paintMs, 0.95)},
        {"paintMaxMs", _paintMs.empty() ? 0.0 : _paintMs.back()},
        {"inputs", _inputToPaintMs.size()},
        {"inputToPaintP95Ms", quantile(_inputToPaintMs, 0.95)},
        {"inputToPaintMaxMs", _inputToPaintMs.empty() ? 0.0 : _inputToPaintMs.back()},
    };
    _busyMs.clear();
    _paintMs.clear();
    _inputToPaintMs.clear();
    // An input still waiting for its repaint is dropped, but an open busy span carries on and
    // counts in full in the next reading.
    _inputSince.reset();
    _readingStartMs = now;
    return reading;
}

#endif
