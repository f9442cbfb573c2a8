#pragma once

// A floating navigation bar or a navigation dock on a page of the screen
// fixture, and pointer helpers in the pill's own coordinates.

#include "app/widgets/buttons/buttons.h"
#include "app/widgets/navigation/navigation_dock.h"
#include "tests/widgets/kit_test_support.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <chrono>
#include <functional>
#include <vector>

namespace floatingbartest {

// A filled square over the whole glyph box, so that the lens split shows.
inline const Glyph &blockGlyph()
{
    static const Glyph glyph({GlyphPolyline{
        .vertices = {{2, 2, 0}, {22, 2, 0}, {22, 22, 0}, {2, 22, 0}}, .closed = true, .role = GlyphRole::body}});
    return glyph;
}

inline const Glyph &ringGlyph()
{
    static const Glyph glyph({GlyphCircle{.cx = 12, .cy = 12, .radius = 8}});
    return glyph;
}

inline NavigationDockDestinations destinations(int count, const QStringList &labels = {})
{
    static const QStringList names = {"Home", "Proxies", "Profiles", "Tools", "Logs", "Rules"};
    NavigationDockDestinations list;
    for (int i = 0; i < count; ++i)
        list.push_back({i % 2 ? ringGlyph() : kittest::dotGlyph(), i < labels.size() ? labels[i] : names[i % names.size()]});
    return list;
}

// A start button for the dock's trailing slot: a floating action button.
inline QWidget *startButton(std::function<void()> onPressed)
{
    auto *button = new Button(ButtonKind::fab);
    button->setIcon(blockGlyph());
    button->setTooltip("Start");
    button->setOnPressed(std::move(onPressed));
    return button;
}

// The bar's pill at (32, 40), 296 × 62 unless asked otherwise, on a
// 360 × 140 surface.
struct Stage
{
    explicit Stage(FloatingNavigationBar::Content content, Qt::LayoutDirection direction = Qt::LeftToRight,
                   int pillWidth = 296, QSize page = QSize(360, 140))
        : scene("navigation-dock")
    {
        auto *surface = kittest::pageIn(direction);
        bar = new FloatingNavigationBar(std::move(content), [this](int i) { reports.push_back(i); }, surface);
        scene.mount(surface, page);
        const int left = (page.width() - pillWidth) / 2;
        bar->setGeometry(FloatingNavigationBar::geometryFor(QRect(left, 40, pillWidth, 62)));
        bar->show();
        scene.settle();
    }

    void setContent(FloatingNavigationBar::Content content)
    {
        bar->setContent(std::move(content), [this](int i) { reports.push_back(i); });
    }

    // A point of the pill, x from its left edge; y at its centre unless given.
    [[nodiscard]] QPoint at(double x, double y = 31) const
    {
        const QRectF pill = bar->barRect();
        return QPointF(pill.left() + x, pill.top() + y).toPoint();
    }
    // The centre of slot `i` counted from the left edge.
    [[nodiscard]] double slotX(int i) const
    {
        const double slot = (bar->barRect().width() - 8) / bar->content().destinations.size();
        return 4 + (i + 0.5) * slot;
    }

    // Presses and releases go straight to the bar, as a pair: a press through
    // QTest would leave its global button state down for the next test.
    void press(double x, double y = 31) { send(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton, y); }
    // A move with the button held, one frame of the clock later.
    void drag(double x)
    {
        scene.clock().advance(std::chrono::milliseconds(16));
        send(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
    }
    // Drags to `to` in steps of `step` pixels, one frame apart.
    void dragTo(double from, double to, double step)
    {
        const double dir = to > from ? 1 : -1;
        for (double x = from + dir * step; dir * (to - x) > 0; x += dir * step)
            drag(x);
        drag(to);
    }
    void release(double x)
    {
        send(QEvent::MouseButtonRelease, x, Qt::LeftButton, Qt::NoButton);
    }
    // Rests for longer than the velocity window, so that a release has no speed.
    void rest() { scene.clock().advance(std::chrono::milliseconds(120)); }
    void hover(double x)
    {
        send(QEvent::MouseMove, x, Qt::NoButton, Qt::NoButton);
    }
    void send(QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons, double y = 31)
    {
        const QPointF local = at(x, y);
        QMouseEvent event(type, local, bar->window()->mapFromGlobal(bar->mapToGlobal(local)),
                          bar->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    }

    ScreenScene scene;
    FloatingNavigationBar *bar = nullptr;
    std::vector<int> reports;
};

// A dock along the bottom of a page, as the home page places it.
struct DockStage
{
    DockStage(int count, bool trailing, QSize pageSize, Qt::LayoutDirection direction = Qt::LeftToRight,
              int selected = 0)
        : scene("navigation-dock")
    {
        page = kittest::pageIn(direction);
        dock = new NavigationDock({destinations(count), selected}, [this](int i) { reports.push_back(i); },
                                  trailing ? makeStartButton() : nullptr, page);
        scene.mount(page, pageSize);
        const int height = dock->heightForWidth(pageSize.width());
        dock->setGeometry(0, pageSize.height() - height, pageSize.width(), height);
        dock->show();
        scene.settle();
    }

    QWidget *makeStartButton()
    {
        action = startButton([this] { ++starts; });
        return action;
    }

    ScreenScene scene;
    QWidget *page = nullptr;
    NavigationDock *dock = nullptr;
    QPointer<QWidget> action;
    std::vector<int> reports;
    int starts = 0;
};

} // namespace floatingbartest
