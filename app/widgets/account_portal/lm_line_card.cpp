/*
 * Builds a tappable card for the current line once, in the constructor; `setContent` then changes
 * only its texts, the delay's colour and what is visible. The parts sit in a plain body widget
 * wrapped by the card, and the card is the one item of the outer layout, from which the base class
 * takes its sizes. Parts with nothing to show are hidden, so the layout closes up around them.
 */
#include "app/widgets/account_portal/lm_line_card.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/simple_home_glyphs.h"
#include "app/widgets/account_portal/lm_card.h"
#include "app/widgets/account_portal/lm_pill.h"
#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_text.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/style/simple_home_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lmlinecard {

namespace {

const SimpleHomeStyle &S = defaultSimpleHome;


} // namespace

} // namespace lmlinecard

LmLineCard::LmLineCard(QWidget *parent)
    : LmLaidView(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Needs no parent here: the card's surface adds it to its own layout, which reparents it.
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(lmlinecard::S.lineIconGap));
    row->addWidget(new LmAccentTile(simplehomeglyphs::globe(), lmlinecard::S.lineIcon, body), 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *caption = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 12); }, body);
    caption->setText(lmtext::text(lmtext::kCurrentLine));
    column->addWidget(caption);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    _name = new LmText([](const ui::Look &l) { return lmTitleStyle(l, 16); }, body);
    _name->setObjectName(QStringLiteral("lmLineName"));
    // The name may give way in a narrow card, while the delay keeps its full width. The stretch at
    // the end of the row holds the delay right beside a short name.
    _name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _delay = new LmText([](const ui::Look &l) { return lmDigitStyle(l, 13); }, body);
    _delay->setObjectName(QStringLiteral("lmLineDelay"));
    _delay->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nameRow->addWidget(_name, 0);
    nameRow->addWidget(_delay, 0);
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    _reached = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 12); }, body);
    _reached->setObjectName(QStringLiteral("lmLineReached"));
    column->addWidget(_reached);
    // The column takes all spare width, which pushes the change text and the chevron to the far
    // end.
    row->addLayout(column, 1);

    // Only a text: the press belongs to the card as a whole.
    auto *change = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 13, 600, lmAccent(l)); }, body);
    change->setText(lmtext::text(lmtext::kChange));
    change->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(change, 0, Qt::AlignVCenter);
    row->addWidget(new LmGlyph(kitglyphs::chevronForward(), lmlinecard::S.chevron, &lmAccent, body), 0, Qt::AlignVCenter);

    const double inside = lmlinecard::S.lineInside;
    _card = new LmCard(body, QMarginsF(inside, inside, inside, inside), this);
    _card->setObjectName(QStringLiteral("lmLineCard"));
    _card->setOnTap([this] {
        if (onTap)
            onTap();
    });
    outer->addWidget(_card);
    // Brings the parts to their empty state, with the delay and the reached text hidden.
    setContent({});
}

void LmLineCard::setContent(const LmLineContent &content)
{
    if (_applied && content == _content)
        return;
    _content = content;
    _applied = true;
    _name->setText(content.name);
    const std::optional<qint64> delay = content.delay;
    // A missing, zero or negative delay hides the label; its old text stays but is not seen.
    _delay->setVisible(delay && *delay > 0);
    if (delay && *delay > 0) {
        const int ms = int(*delay);
        _delay->setText(QString::number(ms) + lmtext::text(lmtext::kMs));
        // The style function captures `ms` by value, so it does not depend on `content` after this
        // call returns.
        _delay->setStyle([ms](const ui::Look &l) { return lmDigitStyle(l, 13, lmDelayColor(l, ms)); });
    }
    _reached->setText(content.reachedText);
    _reached->setVisible(!content.reachedText.isEmpty());
    // The name goes on the pressable, as that is what takes the tap; it reads as the caption, a
    // space and the line's name.
    _card->pressable()->setAccessibleName(lmtext::text(lmtext::kCurrentLine) + QStringLiteral(" ") + content.name);
    // Showing or hiding a part can change the card's height, so the layout above is asked again.
    updateGeometry();
}
