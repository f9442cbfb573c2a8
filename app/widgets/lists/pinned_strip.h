#pragma once

// The strip above a list's pinned rows, filled with the surface colour: it
// covers the rows scrolled up past the pinned ones, where the app bar above
// draws no background of its own. It takes no pointer events, so the app
// bar's and the list's own stay with them. The list shows and places it.
//
//   auto *strip = new PinnedStrip(body);
//   strip->setGeometry(0, 0, width(), int(std::ceil(pinnedTop)));
//   strip->setVisible(scrollOffset > 0);

#include "platform/ui/controls/view.h"

class PinnedStrip final : public ui::View
{
public:
    explicit PinnedStrip(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
