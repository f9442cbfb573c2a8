#include "app/views/profiles/custom/proxy_dialer_item.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/screen_support/page_scopes.h"
#include "app/widgets/text/text.h"

ProxyDialerItem::ProxyDialerItem(std::function<void()> onTap, QWidget *parent)
    : ui::View(parent)
    , _position(new ItemPositionProvider(this, ItemPosition::startAndEnd))
    , _title(new TooltipText({.text = {}, .maxLines = 1, .overflow = TextOverflow::ellipsis}))
    , _subtitle(RowText::subtitle(QString()))
    , _issues(new CustomIssueButton)
    , _item(new DecorationListItem(
          {.title = _title, .subtitle = _subtitle, .trailing = _issues, .onTap = std::move(onTap)}, this))
{
    _subtitle->hide();
    _issues->hide();
}

void ProxyDialerItem::setContent(const dialerproxies::DialerRowContent &content)
{
    if (_set && content == _content)
        return;
    _set = true;
    _content = content;
    _title->setContent({.text = content.name, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    _subtitle->setText(content.dialer.value_or(QString()));
    _subtitle->setVisible(content.dialer.has_value());
    _issues->setMessage(content.issues);
    _issues->setVisible(!content.issues.isEmpty());
    _item->setInvalid(!content.issues.isEmpty());
    _item->setAccessibleName(content.name);
    _item->setAccessibleDescription(content.dialer.value_or(QString()));
    updateGeometry();
}

void ProxyDialerItem::setPosition(ItemPosition position)
{
    _position->setValue(position);
}

int ProxyDialerItem::heightForWidth(int width) const
{
    return _item->hasHeightForWidth() ? _item->heightForWidth(width) : _item->sizeHint().height();
}

QSize ProxyDialerItem::sizeHint() const
{
    return _item->sizeHint();
}

void ProxyDialerItem::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    _item->setGeometry(rect());
}
