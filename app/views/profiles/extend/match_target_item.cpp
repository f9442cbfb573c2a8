/*
 * Shows the MATCH target as one pressable row. The caller pushes content through setContent, the
 * text's style callback reads the error flag from the stored content, and a press goes through
 * select to the callback given at construction.
 */
#include "app/views/profiles/extend/match_target_item.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/monospace.h"

#include "platform/ui/look/look_styles.h"

#include <QVBoxLayout>

namespace extendview {

MatchTargetItem::MatchTargetItem(std::function<void()> onSelect, QWidget *parent)
    : ui::View(parent)
    , _onSelect(std::move(onSelect))
{
    _text = new RowText({}, [this](const ui::ThemeContext &theme) {
        const QColor colour = _content.error ? theme.colorScheme.error : theme.colorScheme.onSurfaceVariant;
        return toJetBrainsMono(theme.textTheme.bodyMedium).withColor(colour);
    }, 1);
    _button = new MoreActionButton(currentAppLocalizations().matchTarget(), [this] { select(); }, _text, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_button);
}

void MatchTargetItem::setContent(const MatchTargetContent &content)
{
    const bool restyle = content.error != _content.error;
    // Stored before the text is set, because the style callback reads _content.error; with the old
    // content the row would keep the previous colour.
    _content = content;
    // The text takes its style again only when it changes.
    if (restyle)
        _text->setText({});
    _text->setText(_content.text);
}

void MatchTargetItem::select()
{
    if (_onSelect)
        _onSelect();
}

} // namespace extendview
