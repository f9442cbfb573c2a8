#pragma once

// Scrolls the kit scroll view around a grid slot so that the slot and the
// room asked for around it show: the least scroll that shows it all, or its
// top at the viewport's top when it is taller than the viewport, over
// 300 ms on the ease-out cubic. A slot outside any scroll view, or one
// already in view, scrolls nothing.

#include <QMarginsF>
#include <QPointer>

#include <memory>

class QWidget;
class ScrollView;

namespace ui {
class ScrollAnimation;
}

namespace supergrid {

class SlotRevealer final
{
public:
    SlotRevealer();
    ~SlotRevealer();

    // Starts the scroll; false when none is needed or possible.
    bool reveal(QWidget *slot, const QMarginsF &insets);
    [[nodiscard]] bool isScrolling() const;

    // The nearest kit scroll view whose content holds `widget`.
    [[nodiscard]] static ScrollView *scrollViewOf(const QWidget *widget);

private:
    QPointer<ScrollView> _view;
    std::unique_ptr<ui::ScrollAnimation> _scroll;
};

} // namespace supergrid
