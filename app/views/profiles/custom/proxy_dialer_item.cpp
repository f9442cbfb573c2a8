/*
 * Shows one dialer content in an entry row: each changed content is copied to the title, subtitle,
 * issue button and entry together, while taps go straight to the callback given at construction.
 */
#include "app/views/profiles/custom/proxy_dialer_item.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/text.h"

ProxyDialerItem::ProxyDialerItem(std::function<void()> onTap, QWidget *parent)
    : EntryRow({.onTap = std::move(onTap)}, EntryPlace::own, parent)
    , _title(new TooltipText({.text = {}, .maxLines = 1, .overflow = TextOverflow::ellipsis}))
    , _subtitle(RowText::subtitle(QString()))
    , _issues(new CustomIssueButton)
{
    setParts({.title = _title, .detail = _subtitle, .trailing = _issues});
    _subtitle->hide();
    _issues->hide();
}

void ProxyDialerItem::setContent(const dialerproxies::DialerRowContent &content)
{
    // _set lets the first content through even when it equals a default-built one.
    if (_set && content == _content)
        return;
    _set = true;
    _content = content;
    _title->setContent({.text = content.name, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    _subtitle->setText(content.dialer.value_or(QString()));
    // Visibility follows the optional, not the text: a dialer holding an empty string still shows
    // its line.
    _subtitle->setVisible(content.dialer.has_value());
    _issues->setMessage(content.issues);
    _issues->setVisible(!content.issues.isEmpty());
    setEntry({.name = content.name,
              .description = content.dialer.value_or(QString()),
              .position = entry().position,
              .invalid = !content.issues.isEmpty()});
    updateGeometry();
}
