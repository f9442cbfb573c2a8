#pragma once

#include <QPointer>
#include <QTest>
#include <QWidget>

// A pointer that presses the deepest widget under a point and sends its
// moves and release where the window would: to the widget holding the
// mouse grab, else to the pressed widget.
struct DragPointer
{
    // Presses at `local` in `target` (the deepest widget there takes it).
    void press(QWidget *target, QPoint local)
    {
        QWidget *under = target->childAt(local);
        pressed = under ? under : target;
        global = target->mapToGlobal(local);
        QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->mapFromGlobal(global));
    }
    // Moves by `dx` pixels sideways.
    void move(int dx)
    {
        global += QPoint(dx, 0);
        QWidget *to = receiver();
        QTest::mouseMove(to, to->mapFromGlobal(global));
    }
    void release()
    {
        QWidget *to = receiver();
        QTest::mouseRelease(to, Qt::LeftButton, {}, to->mapFromGlobal(global));
        pressed = nullptr;
    }

    [[nodiscard]] QWidget *receiver() const
    {
        if (QWidget *grabber = QWidget::mouseGrabber())
            return grabber;
        return pressed;
    }

    QPointer<QWidget> pressed;
    QPoint global;
};
