#pragma once

// The start button's content from the cells: whether a profile exists, the
// running and suspend flags and the run time. The home page's dock and the
// dashboard both place the button and read it here.

#include "app/widgets/buttons/start_button_content.h"
#include "platform/cells/cells.h"

[[nodiscard]] StartButtonContent startButtonContent(cells::Ref &ref);
