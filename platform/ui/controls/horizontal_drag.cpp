/*
 * Tells whether a widget keeps sideways drags for itself. A mark stored as a dynamic property
 * decides first, and only an unmarked widget is judged by its Qt class.
 */
#include "platform/ui/controls/horizontal_drag.h"

#include <QAbstractSlider>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

namespace ui {

namespace {

constexpr const char *kProperty = "larkmoorHorizontalDrag";

} // namespace

void setHorizontalDragHandler(QWidget *widget, bool handles)
{
    widget->setProperty(kProperty, handles);
}

bool isHorizontalDragHandler(const QWidget *widget)
{
    // An unset property reads as an invalid QVariant, so a mark of false still counts: a line edit
    // marked false answers false.
    const QVariant marked = widget->property(kProperty);
    if (marked.isValid())
        return marked.toBool();
    if (qobject_cast<const QLineEdit *>(widget))
        return true;
    // The viewport of an editor receives its presses.
    for (const QWidget *w : {widget, static_cast<const QWidget *>(widget->parentWidget())}) {
        if (qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
            return true;
    }
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(widget))
        return slider->orientation() == Qt::Horizontal;
    return false;
}

} // namespace ui
