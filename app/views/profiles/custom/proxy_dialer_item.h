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
#include "app/widgets/lists/entry_row.h"

#include <functional>

class CustomIssueButton;
class RowText;
class TooltipText;

class ProxyDialerItem final : public EntryRow
{
public:
    explicit ProxyDialerItem(std::function<void()> onTap, QWidget *parent = nullptr);

    void setContent(const dialerproxies::DialerRowContent &content);
    [[nodiscard]] const dialerproxies::DialerRowContent &content() const { return _content; }

    [[nodiscard]] TooltipText *title() const { return _title; }
    [[nodiscard]] RowText *subtitle() const { return _subtitle; }
    [[nodiscard]] CustomIssueButton *issueButton() const { return _issues; }

private:
    dialerproxies::DialerRowContent _content;
    bool _set = false;
    TooltipText *_title;
    RowText *_subtitle;
    CustomIssueButton *_issues;
};
