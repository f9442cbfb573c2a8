#pragma once

// A diagonal ribbon over the top-trailing corner of a window, carrying a
// short message ("SAFE MODE") in white on translucent dark red. It paints
// itself, lets the pointer through and stays on top of the window's overlay,
// so pages, sheets, dialogs and overlay entries opened later never cover it.

#include "platform/ui/controls/view.h"

#include <QString>

class CornerRibbon final : public ui::View
{
public:
    // The message; an empty one hides the ribbon.
    void setMessage(const QString &message);
    [[nodiscard]] const QString &message() const { return _message; }

    // The ribbon's band in the ribbon's own coordinates, for tests: the
    // point at the middle of its centre line.
    [[nodiscard]] QPointF bandCentre() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;

private:
    friend CornerRibbon *mountCornerRibbon(QWidget *window);
    explicit CornerRibbon(QWidget *window);

    [[nodiscard]] QFont font() const;
    // The distance from the corner to the band's centre line, along the
    // diagonal: far enough in that the message fits between the edges.
    [[nodiscard]] double inset() const;
    void place();

    QString _message;
};

// Makes a hidden ribbon on `window`, which owns it.
CornerRibbon *mountCornerRibbon(QWidget *window);
