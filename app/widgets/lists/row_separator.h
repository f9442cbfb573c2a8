#pragma once

// The hairline under a list row, painted by the row itself at its bottom
// edge: no widget per line and no layout pass for lines.
//
// A RowSeparator belongs to a row's host widget (the row as it stands in
// its column) and paints on the row's canvas (the widget that reaches the
// row's bottom edge, drawn over after the canvas's own paint). The line runs
// from the start edge of the row's title (marked with RowSeparatorStart) to
// the width less `endIndent`, mirrored in right-to-left text; it is
// max(1, round(0.75 × ratio)) device pixels thick and sits on the device
// pixel grid. It is hidden while this row or the next one is highlighted:
// emphasised, pressed, or focused by the keyboard while focus is shown
// (ui::FocusHighlight). Hovering never hides it.
//
// Neighbours are the rows before and after in the same column: the host, or
// the nearest ancestor that stands in a layout of several items, gives the
// sibling; single-child wrappers are looked through.
//
// Once the list rests (the frame ticker wants no further frame) each line
// whose row moved by a fraction of a device pixel since its paint is
// repainted on the grid: one frame to see that the position holds, then one
// repaint. While frames run, nothing is repainted for alignment.
//
//   auto *separator = new RowSeparator(host, card, states);
//   separator->setSeparated(!atEnd);
//   RowSeparatorStart::mark(title);

#include "platform/ui/controls/widget_states.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace ui {
class FrameTicker;
}

class RowSeparator final : public QObject
{
public:
    // `host` owns the separator; `canvas` is `host` or a descendant of it.
    RowSeparator(QWidget *host, QWidget *canvas, std::shared_ptr<ui::WidgetStatesController> states);
    ~RowSeparator() override;

    // The separator of a row host, else null.
    [[nodiscard]] static RowSeparator *of(const QWidget *host);

    [[nodiscard]] QWidget *host() const { return _host; }
    [[nodiscard]] QWidget *canvas() const { return _canvas; }

    void setSeparated(bool separated);
    void setEmphasized(bool emphasized);
    void setEndIndent(double endIndent);
    void setStates(std::shared_ptr<ui::WidgetStatesController> states);
    // A ratio that wins over the paint target's and the window's (a row
    // painted for a snapshot at another ratio).
    void setDevicePixelRatio(std::optional<double> ratio);

    [[nodiscard]] bool isSeparated() const { return _separated; }
    [[nodiscard]] bool isEmphasized() const { return _emphasized; }
    [[nodiscard]] double endIndent() const { return _endIndent; }
    [[nodiscard]] const std::shared_ptr<ui::WidgetStatesController> &states() const { return _states; }
    [[nodiscard]] bool isHighlighted() const { return _highlighted; }

    // The row's title, whose start edge the line begins at.
    void setStart(QWidget *title);
    [[nodiscard]] QWidget *start() const { return _start; }

    // The separator of the row after (forward) or before this one.
    [[nodiscard]] RowSeparator *neighbour(bool forward) const;

    // The line's thickness in logical pixels at `ratio`.
    [[nodiscard]] static double thickness(double ratio);
    [[nodiscard]] double devicePixelRatio() const;
    // The fraction of a device pixel by which the row's bottom edge passes
    // the last whole device pixel of the window; none when unknown.
    [[nodiscard]] std::optional<double> pixelOverhang() const;
    // The overhang the line was last drawn at; none when no line was drawn.
    [[nodiscard]] std::optional<double> lastPaintedOverhang() const { return _lastPainted; }
    // The line's rectangle in the canvas at its last paint; empty when none.
    [[nodiscard]] QRectF lastLine() const { return _lastLine; }
    // Repaints asked for to move the line onto the grid.
    [[nodiscard]] int alignmentRepaints() const { return _alignmentRepaints; }

    // One realignment check; true when one more frame is wanted.
    bool realign();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintLine(QPainter &painter);
    void refreshHighlight();
    void repaint();
    void watch();

    QPointer<QWidget> _host;
    QPointer<QWidget> _canvas;
    QPointer<QWidget> _start;
    std::shared_ptr<ui::WidgetStatesController> _states;
    QMetaObject::Connection _statesLink;
    bool _separated = true;
    bool _emphasized = false;
    bool _highlighted = false;
    bool _painting = false;
    double _endIndent = 0;
    std::optional<double> _ratio;
    std::optional<double> _lastPainted;
    std::optional<double> _pending;
    bool _repaintRequested = false;
    int _alignmentRepaints = 0;
    QRectF _lastLine;
    ui::FrameTicker *_ticker = nullptr;
};

// Marks a row's title: the nearest row separator above it starts its line
// at the title's start edge.
namespace RowSeparatorStart {

void mark(QWidget *title);

} // namespace RowSeparatorStart
