/*
 * Paints a title bar and turns left-button gestures on it into drag and double-tap signals. A
 * press stores its position, and moves are measured against it until the drag is reported, the
 * button is released or a double click comes. That stored position is the only gesture state;
 * without it, moves go to the base class.
 */
#include "app/widgets/scaffold/window_header_bar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

WindowHeaderBar::WindowHeaderBar(QWidget *parent)
    : View(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WindowHeaderBar::setContent(Content content)
{
    if (content == _content)
        return;
    const bool resized = content.height != _content.height;
    _content = std::move(content);
    setAccessibleName(_content.title);
    // Both size methods read the height, so the parent layout has to ask again only when it
    // changes.
    if (resized)
        updateGeometry();
    update();
}

QSize WindowHeaderBar::sizeHint() const
{
    return {0, _content.height};
}

int WindowHeaderBar::heightForWidth(int) const
{
    return _content.height;
}

void WindowHeaderBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ui::Look &look = this->look();
    QRect textArea = rect();
    if (!_content.transparent) {
        painter.fillRect(rect(), look.color(&colour::ColorScheme::surfaceContainerHighest));
        const QRect border(0, height() - 1, width(), 1);
        painter.fillRect(border, look.color(&colour::ColorScheme::outlineVariant));
        // QRect's bottom is inclusive: at height 28 the border takes row 27, and the title is
        // centred in rows 0 to 26.
        textArea.setBottom(border.top() - 1);
    }
    if (_content.title.isEmpty())
        return;
    const ui::TextStyle style = look.textTheme().bodyMedium;
    painter.setFont(style.font(look.textScale()));
    painter.setPen(look.color(&colour::ColorScheme::onSurface));
    const QString title = painter.fontMetrics().elidedText(_content.title, Qt::ElideRight, textArea.width());
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, title);
}

void WindowHeaderBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        View::mousePressEvent(event);
        return;
    }
    _pressAt = event->position().toPoint();
    event->accept();
}

void WindowHeaderBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressAt || !(event->buttons() & Qt::LeftButton)) {
        View::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // The distance is the sum of both axes: with a drag distance of 10, a move of 6 across and 4
    // down starts the drag.
    if ((event->position().toPoint() - *_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the signal, so later moves of the same press cannot report a second drag.
    _pressAt.reset();
    emit dragStarted();
}

void WindowHeaderBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        _pressAt.reset();
        event->accept();
        return;
    }
    View::mouseReleaseEvent(event);
}

void WindowHeaderBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        View::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a double click toggles; it starts no drag.
    _pressAt.reset();
    event->accept();
    emit doubleTapped();
}
