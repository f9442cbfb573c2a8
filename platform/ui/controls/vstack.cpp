/*
 * Stacks child widgets vertically and keeps their geometry in step with whatever can change it.
 * Children sit in an ordered vector, and every path that changes the order, options, size or
 * visibility ends in relayout(), which places the children and tells the parent layout that the
 * size answers may have changed. heightForWidth() sums the same padding, spacing and heightOf()
 * values that relayout() uses, so the two must be changed together.
 */
#include "platform/ui/controls/vstack.h"

#include <QChildEvent>
#include <QEvent>

#include <algorithm>

namespace ui {

VStack::VStack(QWidget *parent, VStackOptions options)
    : View(parent)
    , _options(options)
{
}

QWidget *VStack::add(QWidget *child)
{
    return insert(int(_children.size()), child);
}

QWidget *VStack::insert(int index, QWidget *child)
{
    if (!child)
        return child;
    // A child already in the stack is moved, not duplicated, and the index counts positions after
    // its removal. With three children, add() of the first passes 3, which is clamped to 2, the
    // new end.
    std::erase(_children, child);
    index = std::clamp(index, 0, int(_children.size()));
    _children.insert(_children.begin() + index, child);
    if (child->parentWidget() != this) {
        // A widget reparented from a hidden parent stays hidden unless shown.
        const bool hidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
        child->setParent(this);
        // setParent() hides the widget, so the wish read before it is applied again here.
        child->setVisible(!hidden);
    }
    // Reports later shows and hides of the child. The filter goes in after the setVisible() above,
    // so the relayout() below is what places the new child.
    child->installEventFilter(this);
    relayout();
    return child;
}

void VStack::setPadding(QMargins padding)
{
    if (padding == _options.padding)
        return;
    _options.padding = padding;
    relayout();
}

void VStack::setSpacing(int spacing)
{
    if (spacing == _options.spacing)
        return;
    _options.spacing = spacing;
    relayout();
}

void VStack::toggle(QWidget *child, bool shown, Anim anim)
{
    if (!child || std::find(_children.begin(), _children.end(), child) == _children.end())
        return;
    if (auto *view = dynamic_cast<View *>(child))
        view->toggle(shown, anim);
    else
        child->setVisible(shown);
    relayout();
}

int VStack::heightOf(const QWidget *child, int width)
{
    // A plain widget without a size hint answers -1; its minimum and
    // maximum (a fixed height) bound whatever it answers.
    const int answer = child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
    // A fixed height of 40 turns an answer of -1 into 40; with a minimum of 0 it becomes 0.
    return std::clamp(answer, child->minimumHeight(), child->maximumHeight());
}

int VStack::heightForWidth(int width) const
{
    const int inner = std::max(0, width - _options.padding.left() - _options.padding.right());
    int height = 0;
    int shown = 0;
    for (const QWidget *child : _children) {
        if (child->isHidden())
            continue;
        height += heightOf(child, inner);
        ++shown;
    }
    // With padding 0 above and 16 below, spacing 8 and shown heights 20 and 30, the result is 0 +
    // 20 + 8 + 30 + 16 = 74.
    if (shown > 1)
        height += _options.spacing * (shown - 1);
    return _options.padding.top() + height + _options.padding.bottom();
}

QSize VStack::sizeHint() const
{
    int width = 0;
    for (const QWidget *child : _children)
        if (!child->isHidden())
            width = std::max(width, child->sizeHint().width());
    width += _options.padding.left() + _options.padding.right();
    return {width, heightForWidth(width)};
}

QSize VStack::minimumSizeHint() const
{
    return {0, 0};
}

bool VStack::event(QEvent *event)
{
    if (event->type() == QEvent::ChildRemoved) {
        QObject *gone = static_cast<QChildEvent *>(event)->child();
        // The pointer is only compared, never used, because the child may already be in its
        // destructor.
        if (std::erase(_children, gone) > 0)
            relayout();
    } else if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        // A child that changed its height while the stack was hidden posted
        // no request: the stack lays out again when it shows.
        relayout();
    }
    return View::event(event);
}

bool VStack::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // The filter stays installed on a child that has moved to another parent, so its events
        // are ignored here.
        if (watched->parent() == this)
            relayout();
        break;
    default:
        break;
    }
    return View::eventFilter(watched, event);
}

void VStack::resizeEvent(QResizeEvent *)
{
    relayout();
}

void VStack::relayout()
{
    const int inner = std::max(0, width() - _options.padding.left() - _options.padding.right());
    int y = _options.padding.top();
    bool first = true;
    for (QWidget *child : _children) {
        if (child->isHidden())
            continue;
        if (!first)
            y += _options.spacing;
        first = false;
        const int h = heightOf(child, inner);
        child->setGeometry(_options.padding.left(), y, inner, h);
        y += h;
    }
    updateGeometry();
}

} // namespace ui
