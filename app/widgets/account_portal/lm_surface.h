#pragma once

// A plain area in the theme's surface colour: what the portal's pages stand
// on (the login page's scrolled body, the gate's spinner page).

#include "platform/ui/controls/view.h"

class LmSurface : public ui::View
{
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent *event) override;
};
