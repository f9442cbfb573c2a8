#pragma once

// Frames that end when the test says: what `runAfterFrame` schedules while
// this lives waits for `endFrame`.

#include "app/common/tasks/timing.h"

#include <functional>
#include <utility>
#include <vector>

class ManualFrames
{
public:
    ManualFrames()
    {
        setFrameScheduler([this](std::function<void()> callback) {
            _due.push_back(std::move(callback));
            return true;
        });
    }
    ~ManualFrames() { setFrameScheduler({}); }
    ManualFrames(const ManualFrames &) = delete;
    ManualFrames &operator=(const ManualFrames &) = delete;

    // Runs what waited for the end of this frame; what they schedule waits
    // for the next one.
    void endFrame()
    {
        for (const std::function<void()> &callback : std::exchange(_due, {}))
            callback();
    }

private:
    std::vector<std::function<void()>> _due;
};
