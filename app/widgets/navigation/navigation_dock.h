#pragma once

// The bottom navigation of the mobile layout with floating navigation: the
// floating navigation bar and, beside it, an optional round trailing action
// (the start button), floating over the lower edge of the page area with a
// margin all round. It paints in a widget of its own above the pages.
//
// The trailing slot pops its action in and out; presses up to 8 px around
// the bar or the action land on them at their centre line. The dock also
// tells pages the space to leave for it (`insetOf`) and a widget whether it
// sits in the trailing slot (`isDocked`).
//
//   auto *dock = new NavigationDock({.destinations = items, .selectedIndex = 0}, [=](int i) { go(i); },
//                                   startButton, pages);
//   page->setBottomInset(NavigationDock::insetOf(page));

#include "app/widgets/navigation/floating_navigation_bar.h"

#include "platform/ui/scope/scope.h"

#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>

// Marks the widgets below its host as inside the dock's trailing slot. It
// carries no data and never notifies.
class DockedMarker final : public ui::InheritedScope<DockedMarker, bool>
{
public:
    explicit DockedMarker(QWidget *host)
        : InheritedScope(host, true)
    {
    }

    static bool updateShouldNotify(bool, bool) { return false; }
};

namespace dock {
class SlotLayer;
class TrailingBox;
} // namespace dock

namespace ui {
class Ticker;
} // namespace ui

class NavigationDock final : public ui::View
{
public:
    // The dock takes `trailing` (and deletes it when it leaves).
    NavigationDock(FloatingNavigationBar::Content content, std::function<void(int)> onSelected,
                   QWidget *trailing = nullptr, QWidget *parent = nullptr, const DockStyle &st = defaultDock);
    ~NavigationDock() override;

    // A new configuration: the bar moves its lens; a trailing widget that
    // comes or goes switches the slot.
    void setContent(FloatingNavigationBar::Content content, std::function<void(int)> onSelected,
                    QWidget *trailing = nullptr);

    // The dock's height at the text scale `at` sees: 62 at normal size.
    [[nodiscard]] static double heightOf(QWidget *at);
    // The height plus the margin below the dock, at least 21 or the system's
    // bottom inset: what page content leaves free at the bottom.
    [[nodiscard]] static double insetOf(QWidget *at);
    // Whether `at` lies inside the dock's trailing slot; `at` is registered
    // with the slot's marker, which never notifies.
    [[nodiscard]] static bool isDocked(QWidget *at);

    [[nodiscard]] FloatingNavigationBar *bar() const { return _bar; }
    // The round button around the trailing widget; null without one.
    [[nodiscard]] QWidget *trailingButton() const { return _entering; }
    // The row of the bar and the trailing slot, and the pill of the bar, in
    // the dock's coordinates.
    [[nodiscard]] QRectF rowRect() const;
    [[nodiscard]] QRectF barPill() const;
    // The trailing slot's width now (it follows a switch over 500 ms).
    [[nodiscard]] double slotWidth() const;
    [[nodiscard]] bool isSwitching() const;
    // Whether the action that left is still painted on its way out.
    [[nodiscard]] bool isLeaving() const { return _leaving.has_value(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void lookChanged() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const DockStyle &_st;

    struct Leaving
    {
        QImage picture;
        QRectF at;
    };

    [[nodiscard]] double barHeight() const;
    [[nodiscard]] double bottomMargin() const;
    [[nodiscard]] double slotTarget() const;
    [[nodiscard]] QRectF trailingRect() const;
    void setTrailing(QWidget *trailing);
    void relayout();
    void startSwitch();
    void switchTick(double elapsedMs);
    [[nodiscard]] QImage pictureOf(QWidget *button);
    void suppressPaint(QWidget *button, bool suppress);
    void forward(QMouseEvent *event);
    void paintSlot(QPainter &painter);

    FloatingNavigationBar *_bar = nullptr;
    QWidget *_layer = nullptr;
    QPointer<QWidget> _trailing;
    QPointer<QWidget> _entering;
    QImage _enteringPicture;
    std::optional<Leaving> _leaving;
    std::unique_ptr<ui::Ticker> _ticker;
    double _slotFrom = 0;
    double _slotWidth = 0;
    double _elapsedMs = 0;
    bool _switching = false;
    bool _grabbing = false;
    QPointer<QWidget> _forwardTo;
};
