// The baseline of the start-up benchmark: a bare Qt Widgets program that
// shows one window and says so after its first paint.

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace barewindow {

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_said) {
            _said = true;
            std::puts("first frame");
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _said = false;
};

} // namespace barewindow

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(680, 580);
    barewindow::FirstPaint spy;
    window.installEventFilter(&spy);
    window.show();
    return application.exec();
}
