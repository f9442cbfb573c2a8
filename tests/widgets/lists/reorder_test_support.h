#pragma once

// Rows, a pointer and a window for the reorderable list's tests: a list of
// named rows in a scroll view on a manual clock with motion on.

#include "app/foundation/base/collection_helpers.h"
#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/lists/sort_handle.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/controls/view.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

namespace reordertest {

enum class Grip { none, handle, longPress, sortable };

// A card row with its name; with a handle at its end, a long-press listener
// over it, or a sortable trailing slot (chevron at rest, handle in sort mode).
class TestRow final : public ui::View
{
public:
    TestRow(QString name, int height, Grip grip)
        : _name(std::move(name))
        , _height(height)
    {
        setObjectName(_name);
        if (grip == Grip::handle || grip == Grip::sortable) {
            auto *layout = new QHBoxLayout(this);
            layout->setContentsMargins(16, 0, 8, 0);
            layout->addStretch();
            if (grip == Grip::handle)
                handle = new SortHandle(nullptr, 0);
            layout->addWidget(grip == Grip::handle ? static_cast<QWidget *>(handle)
                                                   : new SortableTrailing(new DisclosureIndicator));
        }
        if (grip == Grip::longPress)
            new DragStartListener(this, DragStartListener::Kind::delayed);
        onScope<ProxyDecoratorProvider>(
            [this](const double &progress) {
                _lift = progress;
                update();
            },
            0.0);
    }

    void setName(QString name)
    {
        _name = std::move(name);
        setObjectName(_name);
        update();
    }
    void setRowHeight(int height)
    {
        _height = height;
        updateGeometry();
    }
    [[nodiscard]] int heightForWidth(int) const override { return _height; }
    [[nodiscard]] QSize sizeHint() const override { return {200, _height}; }

    SortHandle *handle = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(8, 2, -8, -2);
        // A lifted row rounds its corners as it rises.
        painter.fillPath(ui::AppShape::all(4 + 20 * _lift).path(card),
                         look().color(&colour::ColorScheme::surfaceContainerHigh));
        painter.setPen(look().color(&colour::ColorScheme::onSurface));
        painter.setFont(look().textTheme().bodyLarge.font(look().textScale()));
        const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(card.adjusted(20, 0, -20, 0), side | Qt::AlignVCenter, _name);
    }

private:
    QString _name;
    int _height;
    double _lift = 0;
};

// Presses the deepest widget under a window point; later events go to the
// mouse grabber when there is one, else to the pressed widget, as the
// window's routing does.
struct RoutedPointer
{
    explicit RoutedPointer(QWidget *window)
        : window(window)
    {
    }

    [[nodiscard]] QWidget *receiver() const { return QWidget::mouseGrabber() ? QWidget::mouseGrabber() : pressed.data(); }
    void press(QPoint at)
    {
        pressed = window->childAt(at);
        if (!pressed)
            pressed = window;
        QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->mapFrom(window, at));
    }
    // Through QTest, so that its record of the buttons held stays true for
    // the tests that run after.
    void move(QPoint at)
    {
        QWidget *to = receiver();
        QTest::mouseMove(to, to->mapFrom(window, at));
    }
    void release(QPoint at)
    {
        QWidget *to = receiver();
        QTest::mouseRelease(to, Qt::LeftButton, {}, to->mapFrom(window, at));
        pressed = nullptr;
    }

    QWidget *window;
    QPointer<QWidget> pressed;
};

// A 400 × 300 window holding a scroll view over a list of `count` rows
// named A, B, C, … (then "Row n"), each `heightOf(i)` tall.
struct ListScene : MotionScene
{
    ListScene(int count, Grip grip, std::function<int(int)> heightOf = [](int) { return 56; },
              SuperSliverReorderableList::Options options = {})
        : heightOf(std::move(heightOf))
        , grip(grip)
    {
        for (int i = 0; i < count; ++i)
            items.append(i < 26 ? QString(QChar('A' + i)) : QStringLiteral("Row %1").arg(i));
        window.resize(400, 300);
        view = new ScrollView(&window);
        view->resize(400, 300);
        list = new SuperSliverReorderableList(
            [this](int index) {
                ++built;
                return new TestRow(items.at(index), this->heightOf(index), this->grip);
            },
            count,
            [this](int from, int to) {
                moves.emplace_back(from, to);
                items = ListExt::copyAndReorder(items, from, to);
            },
            std::move(options));
        view->setWidget(list);
        window.show();
        settle();
    }

    void settle()
    {
        runPosted();
        clock.settle();
        runPosted();
    }

    [[nodiscard]] ui::ScrollPosition &position() { return *view->position(); }
    [[nodiscard]] TestRow *row(int index) const { return static_cast<TestRow *>(list->rowWidget(index)); }
    // A point of the window over row `index`, `x` from the left.
    [[nodiscard]] QPoint over(int index, int x = 100) const
    {
        const QRectF rect = list->rowRect(index);
        return list->mapTo(&window, QPoint(x, int(rect.center().y())));
    }
    [[nodiscard]] QPoint handleOf(int index) const
    {
        SortHandle *handle = row(index)->handle;
        return handle->mapTo(&window, handle->rect().center());
    }
    // Moves the pointer in steps of 10 px a frame from `from` to `to`.
    void glide(QPoint from, QPoint to)
    {
        const int steps = std::max(1, std::abs(to.y() - from.y()) / 10);
        for (int i = 1; i <= steps; ++i) {
            advance(16ms);
            pointer.move(from + (to - from) * i / steps);
        }
    }

    std::function<int(int)> heightOf;
    Grip grip;
    QList<QString> items;
    std::vector<std::pair<int, int>> moves;
    int built = 0;
    ScrollView *view = nullptr;
    SuperSliverReorderableList *list = nullptr;
    RoutedPointer pointer{&window};
};

[[nodiscard]] inline std::chrono::milliseconds holdInterval()
{
    return std::chrono::milliseconds(QGuiApplication::styleHints()->mousePressAndHoldInterval());
}

} // namespace reordertest
