#pragma once

// One action's row of the hot keys page: the action's glyph and label, the
// registration failure as an error subtitle (the failure text as its
// tooltip), and at its end "Not set" or the small key caps with a Remove
// button. A plain widget: content in, taps out.

#include "app/views/hotkey/hotkey_content.h"
#include "app/widgets/chips/key_caps.h"

#include "app/widgets/lists/entry_row.h"

#include <functional>

class Button;
class RowText;
class Tooltip;

struct HotKeyRowIntents
{
    std::function<void()> onTap;
    std::function<void()> onRemove;
};

class HotKeyRow final : public EntryRow
{
public:
    HotKeyRow(HotKeyRowContent content, HotKeyRowIntents intents, QWidget *parent = nullptr);

    void setContent(const HotKeyRowContent &content);
    [[nodiscard]] const HotKeyRowContent &content() const { return _content; }

    [[nodiscard]] RowText *subtitle() const { return _subtitle; }
    [[nodiscard]] Tooltip &failureTooltip() const { return *_failureTip; }
    // "Not set" while unbound, else null.
    [[nodiscard]] RowText *notSet() const { return _notSet; }
    // The caps and Remove while bound, else null.
    [[nodiscard]] KeyCaps *caps() const { return _caps; }
    [[nodiscard]] Button *removeButton() const { return _remove; }

private:
    HotKeyRowContent _content;
    HotKeyRowIntents _intents;
    void build();
    [[nodiscard]] KeyCapsContent capsContent() const;

    RowText *_title = nullptr;
    RowText *_subtitle = nullptr;
    Tooltip *_failureTip = nullptr;
    // "Not set" while unbound, else null.
    RowText *_notSet = nullptr;
    // The caps and Remove while bound, else null.
    KeyCaps *_caps = nullptr;
    Button *_remove = nullptr;
    bool _built = false;
    bool _builtBound = false;
    QStringList _builtCaps;
};
