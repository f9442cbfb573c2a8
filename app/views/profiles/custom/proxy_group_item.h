#pragma once

// One row of the proxy groups of a custom profile: the group's 32 × 32 icon
// (the name's monogram without one), its name on one line with the whole
// name as tooltip, its type below, and at its end the tip of its problems
// and a round check box. Marked selected and invalid as its content says.
// A tap toggles the selection while rows are selected, else opens the
// group; the check box toggles in both.
//
//   auto *row = new ProxyGroupItem([this, id] { toggle(id); }, [this, id] { open(id); });
//   row->setContent(content);

#include "app/views/profiles/custom/proxy_groups_content.h"
#include "app/widgets/lists/entry_row.h"

#include <functional>

class CommonCheckBox;
class CommonTargetIcon;
class CustomIssueButton;
class RowText;
class TooltipText;

class ProxyGroupItem final : public EntryRow
{
public:
    ProxyGroupItem(std::function<void()> onToggle, std::function<void()> onOpen, QWidget *parent = nullptr);

    void setContent(const ProxyGroupItemContent &content);
    [[nodiscard]] const ProxyGroupItemContent &content() const { return _content; }
    // How often a new content was applied (an equal one is not).
    [[nodiscard]] int applied() const { return _applied; }

    // What a tap on the row does.
    void tap();

    [[nodiscard]] CommonTargetIcon *icon() const { return _icon; }
    [[nodiscard]] TooltipText *title() const { return _title; }
    [[nodiscard]] RowText *subtitle() const { return _subtitle; }
    [[nodiscard]] CustomIssueButton *issueButton() const { return _issues; }
    [[nodiscard]] CommonCheckBox *checkBox() const { return _check; }

private:
    std::function<void()> _onToggle;
    std::function<void()> _onOpen;
    ProxyGroupItemContent _content;
    int _applied = 0;
    CommonTargetIcon *_icon;
    TooltipText *_title;
    RowText *_subtitle;
    CustomIssueButton *_issues;
    CommonCheckBox *_check;
};
