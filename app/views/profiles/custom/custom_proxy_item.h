#pragma once

// One row of the custom proxies page: the proxy's name (one line, cut with
// an ellipsis) over its type, then the tip button while it has issues and
// the selection check box. A tap toggles the row while rows are selected,
// else opens the proxy. The intents carry the id of the proxy the row shows
// now, so a row a list reuses for another proxy acts on that one.
//
//   auto *row = new CustomProxyItem([this](qint64 id) { toggle(id); }, [this](qint64 id) { open(id); });
//   row->setContent(customProxyItemContent(ref, proxy, selecting, selected, position));

#include "app/views/profiles/custom/custom_proxies_content.h"
#include "app/widgets/lists/entry_row.h"

#include <functional>

class CommonCheckBox;
class CustomIssueButton;
class EmojiText;
class RowText;

class CustomProxyItem final : public EntryRow
{
public:
    using Intent = std::function<void(qint64 id)>;
    CustomProxyItem(Intent onToggle, Intent onOpen, QWidget *parent = nullptr);

    void setContent(const customproxies::ItemContent &content);
    [[nodiscard]] const customproxies::ItemContent &content() const { return _content; }

    // What a tap does now.
    void tap();

    [[nodiscard]] EmojiText *title() const { return _title; }
    [[nodiscard]] RowText *subtitle() const { return _subtitle; }
    [[nodiscard]] CustomIssueButton *issueButton() const { return _issues; }
    [[nodiscard]] CommonCheckBox *checkBox() const { return _check; }

private:
    Intent _onToggle;
    Intent _onOpen;
    customproxies::ItemContent _content;
    bool _set = false;
    EmojiText *_title;
    RowText *_subtitle;
    CustomIssueButton *_issues;
    CommonCheckBox *_check;
};
