#pragma once

// What a frame costs on the GUI thread, in test builds (LARKMOOR_TEST_HOOKS)
// with the test control open: the event loop's busy spans (from the first
// event after it last went to wait until it waits again), the time each
// window's repaint takes (the paint of its widgets and the flush to the
// screen), and from each wheel or key input to the end of the repaint that
// follows it. The test control hands out the figures and starts afresh.

#if defined(LARKMOOR_TEST_HOOKS)

#include <QElapsedTimer>
#include <QObject>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class FrameTrace final : public QObject
{
public:
    // Installed on the application for the rest of the run.
    explicit FrameTrace(QObject *parent);

    // {"busyMs": [...longest first, at most 20], "longestBusyMs", "paints",
    //  "paintP50Ms", "paintP95Ms", "paintMaxMs", "inputs", "inputToPaintMaxMs",
    //  "inputToPaintP95Ms", "spanMs"} since the last reading, which starts a
    // new one.
    [[nodiscard]] nlohmann::json takeReading();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] double nowMs() const { return double(_clock.nsecsElapsed()) / 1e6; }
    void loopWaits();
    void repainted(double startMs, double endMs);

    QElapsedTimer _clock;
    double _readingStartMs = 0;
    // Set while the loop is busy: when its span began.
    std::optional<double> _busySince;
    std::vector<double> _busyMs;
    std::vector<double> _paintMs;
    std::vector<double> _inputToPaintMs;
    // Inputs not yet followed by a repaint: when the first arrived.
    std::optional<double> _inputSince;
    int _repaintDepth = 0;
};

#endif
