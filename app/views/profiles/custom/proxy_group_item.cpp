#include "app/views/profiles/custom/proxy_group_item.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/pictures/target_icon.h"
#include "app/widgets/text/text.h"

#include <QHBoxLayout>

namespace {

constexpr int iconSide = 32;

} // namespace

ProxyGroupItem::ProxyGroupItem(std::function<void()> onToggle, std::function<void()> onOpen, QWidget *parent)
    : ui::View(parent)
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
    auto *trailing = new ui::View;
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(_issues, 0, Qt::AlignVCenter);
    row->addWidget(_check, 0, Qt::AlignVCenter);
    _issues->hide();
    _item = new DecorationListItem(
        {.title = _title, .subtitle = _subtitle, .leading = _icon, .trailing = trailing, .onTap = [this] { tap(); }},
        this);
    _check->setAccessibleName(QString());
}

void ProxyGroupItem::setContent(const ProxyGroupItemContent &content)
{
    if (_applied > 0 && content == _content)
        return;
    ++_applied;
    _content = content;
    _icon->setContent({.url = content.icon, .fallbackName = content.name});
    _title->setContent({.text = content.name, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    _subtitle->setText(content.type);
    _issues->setMessage(content.issues);
    if (_issues->isVisibleTo(this) != content.invalid()) {
        _issues->setVisible(content.invalid());
        // The slot the row keeps its end in places it by its size hint:
        // it is told that the end grew or shrank.
        QWidget *end = _issues->parentWidget();
        end->updateGeometry();
        if (QWidget *slot = end->parentWidget()) {
            slot->updateGeometry();
            end->resize(end->sizeHint());
        }
    }
    _check->setValue(content.selected);
    _check->setAccessibleName(content.name);
    _item->setSelected(content.selected);
    _item->setInvalid(content.invalid());
    _item->setAccessibleName(content.name);
    _item->setAccessibleDescription(content.type);
    updateGeometry();
}

void ProxyGroupItem::tap()
{
    const std::function<void()> &run = _content.selecting ? _onToggle : _onOpen;
    if (run)
        run();
}

int ProxyGroupItem::heightForWidth(int width) const
{
    return _item->hasHeightForWidth() ? _item->heightForWidth(width) : _item->sizeHint().height();
}

QSize ProxyGroupItem::sizeHint() const
{
    return _item->sizeHint();
}

void ProxyGroupItem::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    _item->setGeometry(rect());
}
