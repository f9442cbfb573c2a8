#pragma once

// The frame of a page of connection records: its title and bar actions,
// and the search text and keywords handed to the page's list state.

#include "app/models/live_lists.h"
#include "app/widgets/scaffold/scaffold.h"

[[nodiscard]] CommonScaffoldContent trackerFrameContent(std::function<QString()> title,
                                                        TrackerInfoListController *state,
                                                        QList<IconButtonData> barActions = {});
