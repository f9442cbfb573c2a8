/*
 * Holds the label's rules as plain functions without widget state, so the button supplies its
 * flag, the shown time and whether its label is closed.
 */
#include "app/widgets/buttons/start_button_content.h"

#include "app/foundation/text/date_helpers.h"
#include "app/l10n/l10n.h"

namespace startbutton {

LabelSample sampleOf(bool suspend, std::optional<qint64> shownRunTime)
{
    if (suspend)
        return LabelSample::suspended;
    // The limit itself is wide: 360,000,000 ms is 100 hours, the first time with three hour
    // digits.
    return shownRunTime && *shownRunTime >= kWideRunTime ? LabelSample::wide : LabelSample::narrow;
}

QString sampleText(LabelSample sample, const AppLocalizations &texts)
{
    switch (sample) {
    case LabelSample::narrow: return QStringLiteral("99:99:99");
    case LabelSample::wide: return QStringLiteral("999:99:99");
    case LabelSample::suspended: return texts.suspended();
    }
    return {};
}

double samplePadding(LabelSample sample)
{
    return sample == LabelSample::suspended ? 24 : 16;
}

QString labelText(bool suspend, std::optional<qint64> shownRunTime, const AppLocalizations &texts)
{
    return suspend ? texts.suspended() : getTimeText(shownRunTime);
}

std::optional<std::optional<qint64>> nextShownRunTime(std::optional<qint64> shown, std::optional<qint64> value,
                                                      bool labelClosed)
{
    if (value == shown)
        return std::nullopt;
    // After a stop, a shown 5000 stays until the label has closed; a new time, even 0, replaces it
    // at once.
    if (!value && !labelClosed)
        return std::nullopt;
    return value;
}

} // namespace startbutton
