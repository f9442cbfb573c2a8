#pragma once

// A push whose entrance starts with the frame after the one that first
// builds and lays out the new page: the ticker of the route's controller is
// muted through the push and given back to the tree's ticker mode after
// that frame. No timer, no frame of its own: one muted ticker and one
// post-frame callback per push.

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"

#include <QPointer>

namespace ui {

template <class Base>
class DeferredPush : public Base
{
public:
    using Base::Base;

protected:
    void didPush() override
    {
        AnimationController *controller = this->controller();
        Navigator *navigator = this->navigator();
        // Muted already (animations off at the navigator): nothing to defer.
        if (!controller || !navigator || controller->ticker().isMuted()) {
            Base::didPush();
            return;
        }
        controller->ticker().setMuted(true);
        Base::didPush();
        navigator->frames().addPostFrameCallback(
            [this, navigator = QPointer<Navigator>(navigator)] {
                if (navigator && this->controller())
                    this->controller()->ticker().setMuted(!navigator->tickersEnabled());
            },
            this);
    }
};

} // namespace ui
