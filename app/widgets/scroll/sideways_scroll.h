#pragma once

// A row that scrolls sideways when it is narrower than its content: the
// content keeps its own width (at least the view's) and takes the view's
// height. A horizontal wheel, Shift with the wheel and a drag scroll it; it
// shows no bar. A wider view shows the content from its start.
//
//   auto *row = new SidewaysScrollView;
//   row->setWidget(cards);

#include "platform/ui/controls/view.h"

#include <QPointer>

#include <optional>

class SidewaysScrollView final : public ui::View
{
public:
    explicit SidewaysScrollView(QWidget *parent = nullptr);

    // Takes `content` over.
    void setWidget(QWidget *content);
    [[nodiscard]] QWidget *widget() const { return _content; }

    [[nodiscard]] double offset() const { return _offset; }
    [[nodiscard]] double maxOffset() const;
    // Clamped to [0, maxOffset].
    void setOffset(double offset);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return false; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void place();
    // A press, move or release on the view or its content; true when the
    // drag took it.
    bool drag(QEvent *event);

    QPointer<QWidget> _content;
    double _offset = 0;
    std::optional<double> _pressX;
    double _pressOffset = 0;
    bool _dragging = false;
};
