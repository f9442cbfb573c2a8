#pragma once

// One row of the dialer screen: the custom proxy's name (one line, its full
// text as a tooltip), the proxy or group it dials through under it, and,
// while the link has problems, the tip button and the invalid mark. A tap
// asks for the dialer sheet.
//
//   auto *row = new ProxyDialerItem([this, id] { select(id); });
//   row->setContent(content, itemPositionOf(index, count));

#include "app/enum/ui_enums.h"
#include "app/views/profiles/custom/dialer_proxies_content.h"
#include "platform/ui/controls/view.h"

#include <functional>

class CustomIssueButton;
class DecorationListItem;
class ItemPositionProvider;
class RowText;
class TooltipText;

class ProxyDialerItem final : public ui::View
{
public:
    explicit ProxyDialerItem(std::function<void()> onTap, QWidget *parent = nullptr);

    void setContent(const dialerproxies::DialerRowContent &content);
    [[nodiscard]] const dialerproxies::DialerRowContent &content() const { return _content; }
    void setPosition(ItemPosition position);

    [[nodiscard]] DecorationListItem *item() const { return _item; }
    [[nodiscard]] TooltipText *title() const { return _title; }
    [[nodiscard]] RowText *subtitle() const { return _subtitle; }
    [[nodiscard]] CustomIssueButton *issueButton() const { return _issues; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    dialerproxies::DialerRowContent _content;
    bool _set = false;
    ItemPositionProvider *_position;
    TooltipText *_title;
    RowText *_subtitle;
    CustomIssueButton *_issues;
    DecorationListItem *_item;
};
