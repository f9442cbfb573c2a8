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
#include "platform/ui/controls/view.h"

#include <functional>

class CommonCheckBox;
class CustomIssueButton;
class DecorationListItem;
class EmojiText;
class ItemPositionProvider;
class RowText;

class CustomProxyItem final : public ui::View
{
public:
    using Intent = std::function<void(qint64 id)>;
    CustomProxyItem(Intent onToggle, Intent onOpen, QWidget *parent = nullptr);

    void setContent(const customproxies::ItemContent &content);
    [[nodiscard]] const customproxies::ItemContent &content() const { return _content; }

    // What a tap does now.
    void tap();

    [[nodiscard]] DecorationListItem *item() const { return _item; }
    [[nodiscard]] EmojiText *title() const { return _title; }
    [[nodiscard]] RowText *subtitle() const { return _subtitle; }
    [[nodiscard]] CustomIssueButton *issueButton() const { return _issues; }
    [[nodiscard]] CommonCheckBox *checkBox() const { return _check; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Intent _onToggle;
    Intent _onOpen;
    customproxies::ItemContent _content;
    bool _set = false;
    ItemPositionProvider *_position;
    EmojiText *_title;
    RowText *_subtitle;
    CustomIssueButton *_issues;
    CommonCheckBox *_check;
    DecorationListItem *_item;
};
