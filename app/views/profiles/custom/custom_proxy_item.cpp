#include "app/views/profiles/custom/custom_proxy_item.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/screen_support/page_scopes.h"
#include "app/widgets/text/text.h"

#include <QHBoxLayout>

namespace {

// The tip button and the check box side by side at the row's end.
QWidget *trailingOf(CustomIssueButton *issues, CommonCheckBox *check)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(issues);
    row->addWidget(check);
    return box;
}

} // namespace

CustomProxyItem::CustomProxyItem(Intent onToggle, Intent onOpen, QWidget *parent)
    : ui::View(parent)
    , _onToggle(std::move(onToggle))
    , _onOpen(std::move(onOpen))
    , _position(new ItemPositionProvider(this, ItemPosition::startAndEnd))
    , _title(new EmojiText({.text = {}, .maxLines = 1, .overflow = TextOverflow::ellipsis}))
    , _subtitle(RowText::subtitle(QString()))
    , _issues(new CustomIssueButton)
    , _check(new CommonCheckBox(false, [this](bool) {
        if (_onToggle)
            _onToggle(_content.id);
    }))
    , _item(new DecorationListItem({.title = _title,
                                    .subtitle = _subtitle,
                                    .trailing = trailingOf(_issues, _check),
                                    .padding = QMarginsF(16, 0, 8, 0),
                                    .onTap = [this] { tap(); }},
                                   this))
{
    _issues->hide();
}

void CustomProxyItem::setContent(const customproxies::ItemContent &content)
{
    if (_set && content == _content)
        return;
    _set = true;
    _content = content;
    _position->setValue(content.position);
    _title->setContent({.text = content.name, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    _subtitle->setText(content.type);
    _issues->setMessage(content.issues);
    const bool hasIssues = !content.issues.isEmpty();
    if (_issues->isVisibleTo(this) != hasIssues) {
        _issues->setVisible(hasIssues);
        // The sortable slot around the row's end takes the end's size hint
        // when it is placed and hears of no later change (it does not follow
        // on its own, or a fading end would be cut): it is told, so the end
        // makes room for the tip that came, or gives back the room of one
        // that went.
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
    _item->setInvalid(!content.issues.isEmpty());
    _item->setAccessibleName(content.name);
    _item->setAccessibleDescription(content.type);
    updateGeometry();
}

void CustomProxyItem::tap()
{
    const Intent &run = _content.selecting ? _onToggle : _onOpen;
    if (run)
        run(_content.id);
}

int CustomProxyItem::heightForWidth(int width) const
{
    return _item->hasHeightForWidth() ? _item->heightForWidth(width) : _item->sizeHint().height();
}

QSize CustomProxyItem::sizeHint() const
{
    return _item->sizeHint();
}

void CustomProxyItem::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    _item->setGeometry(rect());
}
