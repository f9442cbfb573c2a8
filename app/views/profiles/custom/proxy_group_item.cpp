/*
 * Shows one proxy group as a row with two possible taps, picked at press time from the content
 * last applied. setContent spreads each changed content over the icon, texts, issue button, check
 * box and entry, and tap() later reads the stored copy.
 */
#include "app/views/profiles/custom/proxy_group_item.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/pictures/target_icon.h"
#include "app/widgets/text/text.h"

namespace {

constexpr int iconSide = 32;

} // namespace

ProxyGroupItem::ProxyGroupItem(std::function<void()> onToggle, std::function<void()> onOpen, QWidget *parent)
    : EntryRow({.onTap = [this] { tap(); }}, EntryPlace::section, parent)
    , _onToggle(std::move(onToggle))
    , _onOpen(std::move(onOpen))
    , _icon(new CommonTargetIcon({.url = QString(), .fallbackName = QString()}))
    , _title(new TooltipText({.text = {}, .maxLines = 1, .overflow = TextOverflow::ellipsis}))
    , _subtitle(RowText::subtitle(QString()))
    , _issues(new CustomIssueButton)
    , _check(new CommonCheckBox(false, [this](bool) {
        if (_onToggle)
            _onToggle();
    }))
{
    _icon->setFixedSize(iconSide, iconSide);
    _issues->hide();
    setParts({.title = _title,
              .detail = _subtitle,
              .leading = _icon,
              .trailing = endOf({_issues, _check}, 4, Qt::AlignVCenter)});
    _check->setAccessibleName(QString());
}

void ProxyGroupItem::setContent(const ProxyGroupItemContent &content)
{
    // The counter does the job of a flag: at 0 nothing has been applied, so the first content
    // passes even if it equals a default-built one.
    if (_applied > 0 && content == _content)
        return;
    ++_applied;
    _content = content;
    _icon->setContent({.url = content.icon, .fallbackName = content.name});
    _title->setContent({.text = content.name, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    _subtitle->setText(content.type);
    _issues->setMessage(content.issues);
    showEndPart(_issues, content.invalid());
    _check->setValue(content.selected);
    _check->setAccessibleName(content.name);
    setEntry({.name = content.name,
              .description = content.type,
              .selected = content.selected,
              .invalid = content.invalid()});
    updateGeometry();
}

void ProxyGroupItem::tap()
{
    // With selecting = true a tap on the row runs the same callback as the check box; with false
    // it runs _onOpen, while the box still toggles.
    const std::function<void()> &run = _content.selecting ? _onToggle : _onOpen;
    if (run)
        run();
}
