/*
 * Wraps an icon Button in an ElasticButton that fills the view. Both must agree on whether there
 * is an action, so the elastic press is switched by asking the button, at construction and on each
 * later change.
 */
#include "app/widgets/buttons/entry_button.h"

#include "app/icons/form_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/style/form_styles.h"

EntryButton::EntryButton(bool isAdd, std::function<void()> onPressed, QWidget *parent)
    : EntryButton(isAdd, std::move(onPressed), defaultEntryButtonStyle(), parent)
{
}

EntryButton::EntryButton(bool isAdd, std::function<void()> onPressed, const EntryButtonStyle &style,
                         QWidget *parent)
    : ui::View(parent)
    , _isAdd(isAdd)
    , _button(new Button(ButtonKind::icon))
    , _side(int(style.iconSize) + 8)
{
    _button->setIcon(isAdd ? formglyphs::plusCircle() : formglyphs::minusCircle());
    onTexts([this] {
        const AppLocalizations &texts = currentAppLocalizations();
        _button->setTooltip(_isAdd ? texts.add() : texts.remove());
    });
    ButtonStyle own;
    own.iconSize = style.iconSize;
    own.tapTarget = TapTarget::shrinkWrap;
    // The same 8 units are added in _side, so an icon of 16 gives a 24 by 24 button and a size
    // hint to match.
    own.fixedSize = QSizeF(style.iconSize + 8, style.iconSize + 8);
    own.padding = QMarginsF();
    _button->setStyle(own);
    _button->setOnPressed(std::move(onPressed));
    // Made after setOnPressed, because onPressed has been moved from by now and only the button
    // can tell whether it held an action.
    _elastic = new ElasticButton(_button->hasOnPressed(), _button, this);
}

void EntryButton::setOnPressed(std::function<void()> onPressed)
{
    _button->setOnPressed(std::move(onPressed));
    _elastic->setPressEnabled(_button->hasOnPressed());
}

QSize EntryButton::sizeHint() const
{
    return {_side, _side};
}

void EntryButton::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    _elastic->setGeometry(rect());
}
