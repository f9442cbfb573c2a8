#pragma once

// The application's own title bar for a window without the desktop's: a
// drag area across its whole size with the title centred over it. The
// title takes no pointer input, so a press anywhere on the bar belongs to
// the drag area: a press and a move past the drag distance report one drag
// (for the desktop to move the window), a double click reports a double
// tap. Opaque, it fills the highest surface-container colour with a bottom
// border line in outline-variant; see-through, it paints the title alone.

#include "platform/ui/controls/view.h"

#include <QPoint>
#include <QString>

#include <optional>

class WindowHeaderBar final : public ui::View
{
    Q_OBJECT

public:
    struct Content
    {
        int height = 28;
        QString title;
        bool transparent = false;

        friend bool operator==(const Content &, const Content &) = default;
    };

    explicit WindowHeaderBar(QWidget *parent = nullptr);

    void setContent(Content content);
    [[nodiscard]] const Content &content() const { return _content; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

signals:
    // Once per press, when the pointer has moved far enough while pressed.
    void dragStarted();
    void doubleTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    Content _content;
    // Where the press that may become a drag began; none when no such
    // press is held or its drag has been reported.
    std::optional<QPoint> _pressAt;
};
