/*
 * Builds the header that shows the two extend modes as cards with a description below, and reports
 * which card was pressed. The constructor lays the widgets out once; setContent() then fills in
 * the selection and the description. A press goes out through the pick callback and does not
 * select the card itself, so the mark moves when the owner sends new content.
 */
#include "app/views/profiles/extend/extend_title.h"

#include "app/icons/extend_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/sideways_scroll.h"

#include "platform/ui/look/look_styles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace extendview {

ExtendTitle::ExtendTitle(std::function<void(ExtendType)> onPick, QWidget *parent)
    : ui::View(parent)
    , _onPick(std::move(onPick))
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ListHeader(texts.extendMode(), {}, QMarginsF(16, 0, 16, 0)));

    // Makes both cards alike; the type is captured by value, so a press on the script card reports
    // ExtendType::script.
    auto cardOf = [this](ExtendType type, const QString &label, const Glyph &glyph) {
        auto *card = new CommonCard({.onPressed =
                                         [this, type] {
                                             if (_onPick)
                                                 _onPick(type);
                                         },
                                     .info = Info{label, glyph},
                                     .infoPadding = QMarginsF(16, 14, 20, 14)},
                                    nullptr);
        // Maximum makes the size hint the widest a card may get, so spare room goes to the stretch
        // at the end of the row.
        card->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        return card;
    };
    _standard = cardOf(ExtendType::standard, texts.standard(), extendglyphs::star());
    _script = cardOf(ExtendType::script, texts.script(), extendglyphs::code());
    // The cards keep their widths: a narrow view scrolls them sideways.
    auto *row = new QWidget;
    auto *cards = new QHBoxLayout(row);
    cards->setContentsMargins(16, 4, 16, 0);
    cards->setSpacing(16);
    cards->addWidget(_standard);
    cards->addWidget(_script);
    cards->addStretch(1);
    _cards = new SidewaysScrollView;
    _cards->setWidget(row);
    column->addWidget(_cards);
    column->addSpacing(12);

    _description = new RowText({}, [](const ui::ThemeContext &theme) {
        return theme.textTheme.bodySmall.withColor(theme.colorScheme.onSurface).toLight();
    });
    auto *description = new QHBoxLayout;
    description->setContentsMargins(16, 0, 16, 0);
    description->addWidget(_description);
    column->addLayout(description);
}

void ExtendTitle::setContent(const TitleContent &content)
{
    _content = content;
    // The cards are matched by position, not by type: entry 0 must be the standard mode and entry
    // 1 the script mode.
    _standard->setSelected(_content.cards.at(0).selected);
    _script->setSelected(_content.cards.at(1).selected);
    _description->setText(_content.description);
}

CommonCard *ExtendTitle::card(ExtendType type) const
{
    // Any type other than script gets the standard card, so the result is never null.
    return type == ExtendType::script ? _script : _standard;
}

} // namespace extendview
