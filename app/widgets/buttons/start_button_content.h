#pragma once

// What the start button shows: whether a profile exists, the running and
// suspend flags and the run time (read from the cells by
// `startButtonContent`, app/views/shared/start/start_content.h); and the rules its
// label follows: which sample sets the label's width, its text, and which
// run time the label shows next.

#include <QString>

#include <optional>

class AppLocalizations;

struct StartButtonContent
{
    bool hasProfile = false;
    bool started = false;
    bool suspend = false;
    std::optional<qint64> runTime;

    // Running while the Wi-Fi network is excluded.
    [[nodiscard]] bool suspended() const { return started && suspend; }
    friend bool operator==(const StartButtonContent &, const StartButtonContent &) = default;
};

namespace startbutton {

// From 100 hours on the label takes the wide sample.
inline constexpr qint64 kWideRunTime = 360'000'000;

// The text the label's width is measured from.
enum class LabelSample { narrow, wide, suspended };

[[nodiscard]] LabelSample sampleOf(bool suspend, std::optional<qint64> shownRunTime);
// "99:99:99", "999:99:99" or the suspended text.
[[nodiscard]] QString sampleText(LabelSample sample, const AppLocalizations &texts);
// The space after the text: 16 for run times, 24 after "Suspended…".
[[nodiscard]] double samplePadding(LabelSample sample);
// The suspended text while suspend holds (the flag alone decides), else the
// run time's text.
[[nodiscard]] QString labelText(bool suspend, std::optional<qint64> shownRunTime, const AppLocalizations &texts);

// The run time the label shows after the cell gave `value`, or none to
// leave it: a stopped run's last time stays while the label is still open
// or closing.
[[nodiscard]] std::optional<std::optional<qint64>> nextShownRunTime(std::optional<qint64> shown,
                                                                   std::optional<qint64> value, bool labelClosed);

} // namespace startbutton
