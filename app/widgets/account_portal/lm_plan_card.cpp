/*
 * Shows one account plan, or a text and a buy button in its place, under a header with a refresh
 * action. Both bodies are built once in the constructor, and `setContent` afterwards only fills
 * them and switches which one is visible. It stores the content first and then runs `lookChanged`,
 * which reads the stored content to give the status pill its text and colours. Presses read their
 * handlers at the time of the press, so these may be set after construction.
 */
#include "app/widgets/account_portal/lm_plan_card.h"

#include "app/icons/account_glyphs.h"
#include "app/icons/app_glyphs.h"
#include "app/widgets/account_portal/lm_buttons.h"
#include "app/widgets/account_portal/lm_card.h"
#include "app/widgets/account_portal/lm_pill.h"
#include "app/widgets/account_portal/lm_pressable.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_text.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/style/account_portal_style.h"
#include "app/widgets/style/simple_home_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace lmplancard {

namespace {

const SimpleHomeStyle &S = defaultSimpleHome;

} // namespace

// The used fraction in the accent on `lmFill`, 6 high with radius 4; a
// fraction outside 0..1 is held inside it.
class UsageBar final : public ui::View
{
public:
    explicit UsageBar(QWidget *parent)
        : View(parent)
    {
        setFixedHeight(int(S.barHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Holds the fraction within 0 and 1 before comparing, so 1.2 followed by 1.5 is no change and
    // causes no repaint.
    void setFraction(double fraction)
    {
        fraction = std::clamp(fraction, 0.0, 1.0);
        if (fraction == _fraction)
            return;
        _fraction = fraction;
        update();
    }
    [[nodiscard]] double fraction() const { return _fraction; }
    [[nodiscard]] QSize sizeHint() const override { return {100, int(S.barHeight)}; }
    [[nodiscard]] int heightForWidth(int) const override { return int(S.barHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track(rect());
        painter.setBrush(lmFill(look()));
        painter.drawRoundedRect(track, S.barRadius, S.barRadius);
        if (_fraction <= 0)
            return;
        QRectF used = track;
        used.setWidth(track.width() * _fraction);
        painter.setBrush(lmAccent(look()));
        // The horizontal radius shrinks with a short fill so that its two corners fit: on a track
        // 100 wide, a fraction of 0.04 fills 4 and gets a radius of 2.
        painter.drawRoundedRect(used, std::min(S.barRadius, used.width() / 2), S.barRadius);
    }

private:
    double _fraction = 0;
};

} // namespace lmplancard


LmPlanCard::LmPlanCard(QWidget *parent)
    : LmLaidView(parent)
{
    using lmtext::text;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Has no parent yet; it is handed to the card once it is filled, near the end of the
    // constructor.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header.
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new LmGlyph(accountglyphs::person(), lmplancard::S.planHeaderGlyph, &lmSecondaryLabel, body), 0,
                      Qt::AlignVCenter);
    _header = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 12); }, body);
    _header->setObjectName(QStringLiteral("lmPlanHeader"));
    header->addWidget(_header, 1, Qt::AlignVCenter);
    // A slot of fixed size in which the refresh button and the spinner share one cell, so swapping
    // them does not move the header.
    auto *slot = new QWidget(body);
    slot->setFixedSize(int(lmplancard::S.planRefreshGlyph), int(lmplancard::S.planRefreshGlyph));
    auto *slotLayout = new QGridLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    _refresh = new LmPressable(slot);
    _refresh->setObjectName(QStringLiteral("lmPlanRefresh"));
    _refresh->setChild(new LmGlyph(AppGlyphs::refresh(), lmplancard::S.planRefreshGlyph, &lmSecondaryLabel));
    _refresh->setAccessibleName(text(lmtext::kRefreshTip));
    _refresh->setOnTap([this] { call(onRefresh); });
    _spinner = new CommonCircleLoading(slot);
    _spinner->setObjectName(QStringLiteral("lmPlanSpinner"));
    _spinner->setFixedSize(int(lmplancard::S.planSpinner), int(lmplancard::S.planSpinner));
    slotLayout->addWidget(_refresh, 0, 0, Qt::AlignCenter);
    slotLayout->addWidget(_spinner, 0, 0, Qt::AlignCenter);
    header->addWidget(slot, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(int(lmplancard::S.planGap));

    // Without a plan.
    _empty = new QWidget(body);
    auto *empty = new QVBoxLayout(_empty);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(0);
    _emptyText = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 14); }, _empty);
    _emptyText->setObjectName(QStringLiteral("lmPlanEmpty"));
    _emptyText->setMaxLines(4);
    empty->addWidget(_emptyText);
    empty->addSpacing(int(lmplancard::S.planGap));
    _buy = new LmButton(ButtonKind::filled, text(lmtext::kBuyPlan), lmplancard::S.buttonHeight, _empty);
    _buy->setObjectName(QStringLiteral("lmPlanBuy"));
    _buy->setOnPressed([this] { call(onBuy); });
    empty->addWidget(_buy);
    column->addWidget(_empty);

    // The plan.
    _plan = new QWidget(body);
    auto *plan = new QVBoxLayout(_plan);
    plan->setContentsMargins(0, 0, 0, 0);
    plan->setSpacing(0);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    _name = new LmText([](const ui::Look &l) { return lmTitleStyle(l, 17); }, _plan);
    _name->setObjectName(QStringLiteral("lmPlanName"));
    // Text and colour here only fill the place until `lookChanged` sets the pill from a plan;
    // `_plan` is not shown without one.
    _pill = new TonalChip(lmPillContent(QString(), kLmRed), {}, _plan, lmPill);
    _pill->setObjectName(QStringLiteral("lmPlanStatus"));
    title->addWidget(_name, 0, Qt::AlignVCenter);
    title->addWidget(_pill, 0, Qt::AlignVCenter);
    // Takes the spare width, which keeps the pill next to the name instead of at the far end.
    title->addStretch(1);
    plan->addLayout(title);
    plan->addSpacing(int(lmplancard::S.planGap));
    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(6);
    _remaining = new LmText([](const ui::Look &l) { return lmDigitStyle(l, 26); }, _plan);
    _remaining->setObjectName(QStringLiteral("lmPlanRemaining"));
    // Fixed to its own size, so that the caption follows right after the digits and the stretch
    // takes the rest.
    _remaining->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *left = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 12); }, _plan);
    left->setText(text(lmtext::kTrafficLeft));
    left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Both end on the same line: the caption sits on the digits' base.
    numbers->addWidget(_remaining, 0, Qt::AlignBottom);
    numbers->addWidget(left, 0, Qt::AlignBottom);
    numbers->addStretch(1);
    plan->addLayout(numbers);
    plan->addSpacing(int(lmplancard::S.barGap));
    _bar = new lmplancard::UsageBar(_plan);
    _bar->setObjectName(QStringLiteral("lmPlanBar"));
    plan->addWidget(_bar);
    plan->addSpacing(int(lmplancard::S.usedGap));
    _used = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 12); }, _plan);
    _used->setObjectName(QStringLiteral("lmPlanUsed"));
    plan->addWidget(_used);
    _expiry = new LmText([](const ui::Look &l) { return lmCaptionStyle(l, 12); }, _plan);
    _expiry->setObjectName(QStringLiteral("lmPlanExpiry"));
    // A spacing item of its own, so this gap stays when the expiry text is hidden.
    plan->addSpacing(int(lmplancard::S.expiryGap));
    plan->addWidget(_expiry);
    plan->addSpacing(int(lmplancard::S.buttonsGap));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(int(lmplancard::S.buttonSpacing));
    _renew = new LmButton(ButtonKind::filled, text(lmtext::kRenew), lmplancard::S.buttonHeight, _plan);
    _renew->setObjectName(QStringLiteral("lmPlanRenew"));
    _renew->setOnPressed([this] { call(onRenew); });
    _switch = new LmButton(ButtonKind::tonal, text(lmtext::kSwitchPlan), lmplancard::S.buttonHeight, _plan);
    _switch->setObjectName(QStringLiteral("lmPlanSwitch"));
    _switch->setOnPressed([this] { call(onSwitch); });
    // Only this button stretches, so it takes the whole width when the switch button is hidden.
    buttons->addWidget(_renew, 1);
    buttons->addWidget(_switch, 0);
    plan->addLayout(buttons);
    column->addWidget(_plan);

    const double inside = lmplancard::S.planInside;
    _card = new LmCard(body, QMarginsF(inside, inside, inside, inside), this);
    _card->setObjectName(QStringLiteral("lmPlanCard"));
    outer->addWidget(_card);
    // Puts the card in its state without a plan; it has to come last, as it reaches into the
    // widgets made above.
    setContent({});
}

// The fraction as drawn, already held within 0 and 1.
double LmPlanCard::barFraction() const
{
    return _bar->fraction();
}

void LmPlanCard::setContent(const LmPlanCardContent &content)
{
    // `_applied` lets the constructor's call through: its default content equals the still
    // untouched `_content`, and without the flag both bodies would stay visible, as would the
    // button and the spinner.
    if (_applied && content == _content)
        return;
    _content = content;
    _applied = true;
    _header->setText(content.header);
    // One flag drives both, so exactly one of the two is shown.
    _refresh->setVisible(!content.busy);
    _spinner->setVisible(content.busy);
    _empty->setVisible(!content.plan);
    _plan->setVisible(content.plan.has_value());
    _emptyText->setText(content.emptyText);
    // Without a plan these widgets keep their former values, unseen since `_plan` is hidden, and
    // are set again when a plan returns.
    if (content.plan) {
        const LmPlanContent &plan = *content.plan;
        _name->setText(plan.name);
        _remaining->setText(plan.remainingText);
        _bar->setFraction(plan.usedFraction);
        _used->setText(plan.usedText);
        _expiry->setText(plan.expiryText.value_or(QString()));
        _expiry->setVisible(plan.expiryText.has_value());
        _switch->setVisible(plan.canSwitch);
    }
    lookChanged();
    // Swapping the bodies or hiding a line can change the height, so the layout around the card
    // has to ask for it again.
    updateGeometry();
}

// The texts take a function of the look, but the pill's content holds finished colours, so it has
// to be built again from the stored plan when the look or the content changes. Without a plan the
// pill keeps what it had, hidden along with `_plan`.
void LmPlanCard::lookChanged()
{
    if (_content.plan)
        _pill->setContent(
            lmPillContent(_content.plan->statusText, _content.plan->active ? lmGood(look()) : kLmRed));
}
