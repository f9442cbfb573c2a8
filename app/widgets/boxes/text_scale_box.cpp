/*
 * Puts a look scope of its own between the surrounding look and its child, so that what is below
 * measures and paints at the box's text scale. Changes of the outer look and of the scale both end
 * in refreshLook(), which publishes a look and then has the child and the box measured again.
 */
#include "app/widgets/boxes/text_scale_box.h"

#include <QLayout>

TextScaleBox::TextScaleBox(double textScale, QWidget *parent)
    : View(parent)
    , _scale(textScale)
    , _look(new ui::LookScope(this, ui::LookScope::of(this)))
{
    onScope<ui::LookScope>([this](const ui::LookPtr &) { refreshLook(); });
    refreshLook();
}

void TextScaleBox::setTextScale(double textScale)
{
    if (textScale == _scale)
        return;
    _scale = textScale;
    refreshLook();
}

void TextScaleBox::refreshLook()
{
    const ui::LookPtr outer = ui::LookScope::of(this);
    // A new look only when the outer one or the scale changed: a new look
    // measures everything below again.
    if (outer == _outer && _published == _scale)
        return;
    _outer = outer;
    _published = _scale;
    // With equal scales the outer look itself is handed on, so no second one is built; an outer
    // scale of 1.3 over a box scale of 1 gives a new look of the same theme at 1.
    if (outer->textScale() == _scale)
        _look->setValue(outer);
    else
        _look->setValue(std::make_shared<const ui::Look>(outer->theme(), _scale));
    // The layout drops its cached sizes first, since they were measured at the earlier text scale.
    if (_child && _child->layout())
        _child->layout()->invalidate();
    if (_child)
        _child->updateGeometry();
    updateGeometry();
}

void TextScaleBox::setChild(QWidget *child)
{
    if (_child == child)
        return;
    delete _child;
    _child = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
    }
    updateGeometry();
}

QSize TextScaleBox::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

QSize TextScaleBox::minimumSizeHint() const
{
    return _child ? _child->minimumSizeHint() : QSize();
}

int TextScaleBox::heightForWidth(int width) const
{
    if (!_child)
        return 0;
    if (_child->hasHeightForWidth())
        return _child->heightForWidth(width);
    return _child->sizeHint().height();
}

void TextScaleBox::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}
