#pragma once

// A row of widgets at their own widths, side by side, that scrolls sideways
// when it is wider than its box: the wheel (either axis) and a drag move it,
// a widget given keyboard focus scrolls into view, and `bringIntoView`
// shows one of its widgets whole.
//
//   auto *row = new SideScrollRow(parent);
//   row->setWidgets({first, second, third});
//   row->bringIntoView(second);

#include "platform/ui/controls/view.h"

#include <QList>
#include <QPointer>

class SideScrollRow final : public ui::View
{
public:
    // `padding` stays clear before the first widget and after the last.
    explicit SideScrollRow(QWidget *parent = nullptr, int spacing = 8, int padding = 0);

    // Takes the widgets (deleting the ones before) and scrolls to the start.
    void setWidgets(const QList<QWidget *> &widgets);
    [[nodiscard]] const QList<QPointer<QWidget>> &widgets() const { return _widgets; }

    // The widgets' left edge moves this far left of the row's.
    [[nodiscard]] int offset() const { return _offset; }
    [[nodiscard]] int maxOffset() const;
    void setOffset(int offset);
    // Scrolls the least distance that shows `widget` whole, now and after
    // every resize until the row is scrolled by hand.
    void bringIntoView(QWidget *widget);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    [[nodiscard]] int contentWidth() const;
    void layOut();

    void scrollToShow(QWidget *widget);

    int _spacing;
    int _padding;
    int _offset = 0;
    QPointer<QWidget> _kept;
    QList<QPointer<QWidget>> _widgets;
    // A drag in progress: where it started and the offset then.
    bool _dragging = false;
    bool _pressed = false;
    double _pressX = 0;
    int _pressOffset = 0;
};
