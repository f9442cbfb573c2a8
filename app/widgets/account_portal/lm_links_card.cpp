/*
 * Builds two pressable rows with a divider between them inside one card, and reports the address
 * that belongs to the pressed row. The widgets and labels are made once in the constructor; the
 * content is only stored, as nothing visible depends on it. A press reads the stored content and
 * `onOpen` at that moment, so both can be set or changed after construction.
 */
#include "app/widgets/account_portal/lm_links_card.h"

#include "app/icons/account_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/simple_home_glyphs.h"
#include "app/widgets/account_portal/lm_card.h"
#include "app/widgets/account_portal/lm_pill.h"
#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_text.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/style/account_portal_style.h"
#include "app/widgets/style/simple_home_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace lmlinkscard {

namespace {

const SimpleHomeStyle &S = defaultSimpleHome;


class LinkFace final : public LmLaidView
{
public:
    LinkFace(Glyph glyph, const QString &label)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(int(S.linkSide), int(S.linkEnd), int(S.linkSide), int(S.linkEnd));
        row->setSpacing(int(S.linkIconGap));
        row->addWidget(new LmAccentTile(std::move(glyph), S.linkIcon, this), 0, Qt::AlignVCenter);
        auto *text = new LmText([](const ui::Look &l) { return lmTitleStyle(l, 15); }, this);
        text->setText(label);
        // The label takes the spare width, which pushes the chevron to the end.
        row->addWidget(text, 1, Qt::AlignVCenter);
        row->addWidget(new LmGlyph(kitglyphs::chevronForward(), S.chevron, &lmSecondaryLabel, this), 0,
                       Qt::AlignVCenter);
    }
};

// The divider between the rows, from 54 on the left.
class Divider final : public ui::View
{
public:
    explicit Divider(QWidget *parent)
        : View(parent)
    {
        setFixedHeight(1);
    }
    [[nodiscard]] QSize sizeHint() const override { return {10, 1}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(lmBorder(look()), S.dividerWidth));
        // At 0.5 the line runs along the middle of the 1 px strip, so a stroke up to 1 wide is not
        // cut: 0.7 covers 0.15 to 0.85.
        painter.drawLine(QPointF(S.linkDividerStart, 0.5), QPointF(width() - 1, 0.5));
    }
};

// The face is put together from separate pieces, so the pressable itself carries the label as its
// accessible name.
LmPressable *linkRow(Glyph glyph, const QString &label, QWidget *parent)
{
    auto *pressable = new LmPressable(parent);
    pressable->setPressedScale(defaultLmStyle.pressedScale);
    pressable->setChild(new LinkFace(std::move(glyph), label));
    pressable->setAccessibleName(label);
    return pressable;
}

} // namespace

} // namespace lmlinkscard

LmLinksCard::LmLinksCard(QWidget *parent)
    : LmLaidView(parent)
{
    using lmtext::text;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _guide = lmlinkscard::linkRow(simplehomeglyphs::book(), text(lmtext::kGuide), body);
    _guide->setObjectName(QStringLiteral("lmLinkGuide"));
    _guide->setOnTap([this] {
        // Without a handler the press does nothing; an empty address is still passed on as it is.
        if (onOpen)
            onOpen(_content.guideUrl);
    });
    _support = lmlinkscard::linkRow(accountglyphs::headset(), text(lmtext::kContactSupport), body);
    _support->setObjectName(QStringLiteral("lmLinkSupport"));
    _support->setOnTap([this] {
        if (onOpen)
            onOpen(_content.supportUrl);
    });
    column->addWidget(_guide);
    column->addWidget(new lmlinkscard::Divider(body));
    column->addWidget(_support);
    // The card pads only above and below; the rows bring their own side margins, so a press
    // reaches across the card's full width.
    auto *card = new LmCard(body, QMarginsF(0, lmlinkscard::S.linksEnd, 0, lmlinkscard::S.linksEnd), this);
    card->setObjectName(QStringLiteral("lmLinksCard"));
    outer->addWidget(card);
}

void LmLinksCard::setContent(const LmLinksContent &content)
{
    _content = content;
}
