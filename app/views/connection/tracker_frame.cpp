/*
 * Hands the title, list state and bar actions on to the frame the live lists share, adding
 * nothing.
 */
#include "app/views/connection/tracker_frame.h"

#include "app/shell/live_feed.h"

CommonScaffoldContent trackerFrameContent(std::function<QString()> title, TrackerInfoListController *state,
                                          QList<IconButtonData> barActions)
{
    return liveListFrameContent(std::move(title), state, std::move(barActions));
}
