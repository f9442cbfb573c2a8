#pragma once

// The account portal's bottom-sheet panel: the content on the card colour
// inside corners of radius 24, 10 from the window's edges, at most 640 wide
// and centred, clipped to its shape. With a height fraction the panel is at
// most that part of the window's height and the content scrolls inside.
// Used inside a snap sheet whose own surface is clear.

#include "platform/ui/controls/view.h"

#include <QPointer>

#include <optional>

class LmSheetPanel final : public ui::View
{
public:
    LmSheetPanel(QWidget *content, std::optional<double> heightFraction, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return _content; }
    // Where the panel lies in this widget.
    [[nodiscard]] QRectF panelRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] double panelWidth(double width) const;
    [[nodiscard]] std::optional<double> heightCap() const;
    void place();

    QPointer<QWidget> _content;
    std::optional<double> _heightFraction;
};
