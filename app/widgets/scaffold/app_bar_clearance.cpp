/*
 * Keeps a child below the app bar by reading the bar inset from the surrounding scopes and laying
 * the child out under it.
 */
#include "app/widgets/scaffold/scaffold.h"

#include "platform/ui/look/ui_layout.h"

#include <cmath>

AppBarClearance::AppBarClearance(QWidget *parent, QWidget *child)
    : ui::View(parent), _child(child), _safeArea(new ui::SafeAreaScope(this, QMarginsF()))
{
    // The bar is cleared here, so nothing below floats under it.
    new ui::FloatingBarScope(this, 0);
    _child->setParent(this);
    onScope<ui::FloatingBarScope>([this](double) { refresh(); }, 0.0);
    onScope<ui::SafeAreaScope>([this](const QMarginsF &) { refresh(); }, QMarginsF());
    onScope<ui::SheetProvider>([this](const ui::SheetContext &) { refresh(); }, ui::SheetContext{});
}

void AppBarClearance::refresh()
{
    _inset = ui::appBarInset(this);
    QMarginsF outer = ui::SafeAreaScope::of(this);
    // The top is already spent on the bar inset, so the child must not add it again.
    outer.setTop(0);
    _safeArea->setValue(outer);
    updateGeometry();
    // A new inset need not change this widget's size, so the child is laid out directly.
    resizeEvent(nullptr);
}

QSize AppBarClearance::sizeHint() const
{
    const QSize child = _child->sizeHint();
    return {child.width(), child.height() + int(std::ceil(_inset))};
}

void AppBarClearance::resizeEvent(QResizeEvent *)
{
    const int top = int(std::round(_inset));
    _child->setGeometry(0, top, width(), std::max(0, height() - top));
}
