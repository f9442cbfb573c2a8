#pragma once

// The desktop's text scale ("text-scaling-factor" of its interface
// settings), as the desktop text-scale reader last gave it; 1 where the
// desktop gives none. The window uses it while the theme settings follow the
// system, and the theme page shows it.

#include "app/providers/notifier_mixin.h"

#include "platform/cells/cells.h"

class SystemTextScale : public AutoDisposeNotifierMixin<double>
{
public:
    double build(cells::Ref &) override { return 1.0; }
};

extern const cells::NotifierProvider<SystemTextScale> systemTextScaleProvider;
