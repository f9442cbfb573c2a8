/*
 * Defines the shared provider of the desktop's text scale, initially 1.
 */
#include "app/providers/state/system_text_scale.h"

const cells::NotifierProvider<SystemTextScale> systemTextScaleProvider{"systemTextScaleProvider",
                                                                       cells::Lifetime::keepAlive};
