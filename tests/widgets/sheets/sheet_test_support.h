#pragma once

#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/controls/view.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/descendants.h"

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>
#include <QPointer>
#include <QTest>

#include <memory>

// Rows of a fixed height, painted: the content of list pages and sheets.
class TestRows final : public ui::View
{
public:
    TestRows(QWidget *parent, int count, QString label = QStringLiteral("Row"), int rowHeight = 56,
             bool paintsSurface = false)
        : View(parent)
        , _count(count)
        , _label(std::move(label))
        , _rowHeight(rowHeight)
        , _paintsSurface(paintsSurface)
    {
    }

    int heightForWidth(int) const override { return _count * _rowHeight; }
    QSize sizeHint() const override { return {200, _count * _rowHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (_paintsSurface)
            painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
        QFont font = painter.font();
        font.setPixelSize(16);
        painter.setFont(font);
        // Text starts at the reading side, as a page in that direction reads.
        const Qt::Alignment start = isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
        for (int i = 0; i < _count; ++i) {
            const QRect row(0, i * _rowHeight, width(), _rowHeight);
            painter.setPen(look().color(&colour::ColorScheme::onSurface));
            painter.drawText(row.adjusted(24, 0, -24, 0), Qt::AlignVCenter | start,
                             QStringLiteral("%1 %2").arg(_label).arg(i + 1));
            painter.fillRect(QRect(24, row.bottom(), width() - 48, 1),
                             look().color(&colour::ColorScheme::outlineVariant));
        }
    }

private:
    int _count;
    QString _label;
    int _rowHeight;
    bool _paintsSurface;
};

// A navigator filling the host whose pages move over the look's surface
// colour, as the app's own navigators do.
class SurfaceNavigatorHost final : public ui::View
{
public:
    explicit SurfaceNavigatorHost(QWidget *parent)
        : View(parent)
        , navigator(new ui::Navigator(this))
    {
    }

    ui::Navigator *navigator;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        navigator->setGeometry(rect());
        lookChanged();
    }
    void lookChanged() override
    {
        QPalette palette = navigator->palette();
        palette.setColor(QPalette::Window, look().color(&colour::ColorScheme::surface));
        navigator->setPalette(palette);
    }
};

// One wheel notch (±120) in the middle of `target`; a negative angle
// scrolls down.
inline void sendWheel(QWidget *target, int angle)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// A pointer that presses the deepest widget under a window point and keeps
// sending to it until the release, as the window's mouse grab would.
struct TestPointer
{
    explicit TestPointer(QWidget *window)
        : window(window)
    {
    }

    void press(QPoint at)
    {
        grab = window->childAt(at);
        if (!grab)
            grab = window;
        QTest::mousePress(grab, Qt::LeftButton, {}, grab->mapFrom(window, at));
    }
    void move(QPoint at) { QTest::mouseMove(grab, grab->mapFrom(window, at)); }
    void release(QPoint at)
    {
        QTest::mouseRelease(grab, Qt::LeftButton, {}, grab->mapFrom(window, at));
        grab = nullptr;
    }

    QWidget *window;
    QPointer<QWidget> grab;
};

// A 400 × 800 window on a manual clock with motion on, holding a navigator
// with a first page.
struct SheetScene : MotionScene
{
    SheetScene()
    {
        window.resize(400, 800);
        navigator->resize(400, 800);
        firstPage = new TestRows(nullptr, 20, QStringLiteral("Page row"));
        navigator->add(std::make_unique<ui::PageRoute>(firstPage));
        window.show();
    }

    // Pushes a snap sheet over the page and lets it arrive.
    SnapSheetRoute *push(SnapSheet::Builder builder, SnapSheetOptions options = {},
                         QColor barrier = QColor(0, 0, 0, 82))
    {
        auto route = std::make_unique<SnapSheetRoute>(
            ui::ModalBarrierLabels{QStringLiteral("Dismiss"), QStringLiteral("Scrim"), QStringLiteral("Dialog")},
            std::move(builder), barrier, std::move(options));
        auto *raw = static_cast<SnapSheetRoute *>(navigator->pushRoute(std::move(route)));
        settle();
        return raw;
    }

    // A sheet holding a list of `rows` rows on the sheet's own controller.
    SnapSheetRoute *pushList(int rows = 40, SnapSheetOptions options = {})
    {
        return push(
            [this, rows](QWidget *parent, SnapSheetScrollController *controller) {
                auto *view = new ScrollView(parent, controller);
                view->setWidget(new TestRows(nullptr, rows, QStringLiteral("Sheet row")));
                list = view;
                return view;
            },
            std::move(options));
    }

    void settle()
    {
        clock.settle();
        runPosted();
    }

    // A drag of the pointer between two window points in `steps` moves,
    // `step` apart, then a hold of `hold` before the release.
    void drag(QPoint from, QPoint to, int steps, std::chrono::milliseconds step, std::chrono::milliseconds hold = 0ms)
    {
        pointer.press(from);
        for (int i = 1; i <= steps; ++i) {
            advance(step);
            pointer.move(from + (to - from) * i / steps);
        }
        advance(hold);
        pointer.release(to);
    }

    ui::Navigator *navigator = new ui::Navigator(&window);
    QWidget *firstPage = nullptr;
    QPointer<ScrollView> list;
    TestPointer pointer{&window};
};
