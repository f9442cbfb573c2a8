/*
 * Shows one proxy as a row and sends taps and check box clicks back through two intents. Content
 * arrives through setContent, which pushes it to the child widgets and to the row's own entry.
 * Both intents read the id from the stored content when they fire, so a reused row acts on the
 * proxy it shows at that moment.
 */
#include "app/views/profiles/custom/custom_proxy_item.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/text.h"

CustomProxyItem::CustomProxyItem(Intent onToggle, Intent onOpen, QWidget *parent)
    : EntryRow({.onTap = [this] { tap(); }}, EntryPlace::own, parent)
    , _onToggle(std::move(onToggle))
    , _onOpen(std::move(onOpen))
    , _title(new EmojiText({.text = {}, .maxLines = 1, .overflow = TextOverflow::ellipsis}))
    , _subtitle(RowText::subtitle(QString()))
    , _issues(new CustomIssueButton)
    , _check(new CommonCheckBox(false, [this](bool) {
        // The box's new value is ignored; the intent only gets the id, and the selected state
        // comes back with the next content.
        if (_onToggle)
            _onToggle(_content.id);
    }))
{
    // The tip button and the check box side by side at the row's end.
    setParts({.title = _title, .detail = _subtitle, .trailing = endOf({_issues, _check}),
              .padding = QMarginsF(16, 0, 8, 0)});
    // Hidden until content with issues arrives.
    _issues->hide();
}

void CustomProxyItem::setContent(const customproxies::ItemContent &content)
{
    // The flag lets the first content through even when it equals the default one, which would
    // otherwise leave the row unfilled.
    if (_set && content == _content)
        return;
    _set = true;
    _content = content;
    _title->setContent({.text = content.name, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    _subtitle->setText(content.type);
    _issues->setMessage(content.issues);
    const bool hasIssues = !content.issues.isEmpty();
    showEndPart(_issues, hasIssues);
    _check->setValue(content.selected);
    _check->setAccessibleName(content.name);
    setEntry({.name = content.name,
              .description = content.type,
              .position = content.position,
              .selected = content.selected,
              .invalid = hasIssues});
    updateGeometry();
}

void CustomProxyItem::tap()
{
    // While selecting, a tap does the same as the check box.
    const Intent &run = _content.selecting ? _onToggle : _onOpen;
    if (run)
        run(_content.id);
}
