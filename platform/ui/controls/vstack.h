#pragma once

// Views one below another, each as tall as it answers for the stack's width
// (height for width), inside a padding and `spacing` apart. A hidden child
// takes no room; toggling a child shows or hides it animated (the child's
// own fade) or instantly, and the stack reflows when the child's visibility
// changes. The stack answers its own height for a width the same way.
//
//   auto *stack = new ui::VStack(parent, {.padding = QMargins(16, 0, 16, 16), .spacing = 8});
//   stack->add(header);
//   stack->add(body);
//   stack->toggle(body, false, ui::Anim::instant);   // restoring a state

#include "platform/ui/controls/view.h"

#include <QMargins>

#include <vector>

namespace ui {

struct VStackOptions
{
    QMargins padding;
    int spacing = 0;
};

class VStack : public View
{
public:
    explicit VStack(QWidget *parent = nullptr, VStackOptions options = {});

    // Takes `child` (reparented to the stack) at the end; answers it.
    QWidget *add(QWidget *child);
    // Puts `child` back in the order at `index` (clamped), or at the end.
    QWidget *insert(int index, QWidget *child);
    [[nodiscard]] const std::vector<QWidget *> &children() const { return _children; }

    void setPadding(QMargins padding);
    [[nodiscard]] QMargins padding() const { return _options.padding; }
    void setSpacing(int spacing);
    [[nodiscard]] int spacing() const { return _options.spacing; }

    // Shows or hides `child` of this stack: a view fades (or not, with
    // Anim::instant); a plain widget shows or hides at once.
    void toggle(QWidget *child, bool shown, Anim anim = Anim::animated);

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] static int heightOf(const QWidget *child, int width);
    void relayout();

    VStackOptions _options;
    std::vector<QWidget *> _children;
};

} // namespace ui
