/*
 * Builds an account card once, with both of its bodies in place, then only shows, hides and
 * refills them. Data comes in through setContent, which copies it and spreads it over the labels,
 * the chip and the bar; presses go out through the public callbacks, looked up at the moment of
 * the press. Fonts and colours take a separate path, applyStyles, which runs at construction and
 * on each change of look and leaves the texts alone. A change in size is passed upwards with
 * updateGeometry, after which the height is computed afresh from the layout.
 */
#include "app/widgets/account_portal/lm_account_card.h"

#include "app/icons/account_glyphs.h"
#include "app/icons/app_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/widgets/account_portal/lm_style.h"
#include "app/widgets/account_portal/lm_texts.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/text/text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace lmaccountcard {

namespace {

constexpr double kRadius = 16;
constexpr int kInside = 16;
constexpr int kHeaderGap = 8;
// Shared by both bodies, so their button rows keep the same distance from what is above them.
constexpr int kActionsGap = 12;
constexpr int kBarGap = 12;
constexpr int kNumbersGap = 8;
constexpr int kExpiryGap = 4;
constexpr double kHeaderGlyph = 18;
constexpr int kSpinner = 16;
// The compact refresh button, and the slot it shares with the spinner so
// that the header keeps its height while busy.
constexpr int kRefreshSlot = 32;
constexpr double kRefreshGlyph = 20;
constexpr double kBarHeight = 8;
// Padding on one side of the chip's text; the size hint counts this and kChipEnd twice.
constexpr double kChipSide = 8;
constexpr double kChipEnd = 2;

using lmtext::text;

QColor role(const ui::Look &look, ui::ColorRole member)
{
    return look.color(member);
}

} // namespace

// The plan's status on a stadium: primary container when active, error
// container otherwise, the text in the small label style.
class StatusChip final : public ui::View
{
public:
    using View::View;

    // An unchanged status returns early and costs no layout or repaint. Otherwise both requests
    // are needed: a new label can change the width, while a change of `active` alone keeps the
    // size and only needs new colours. The text is painted by hand, so the accessible name is what
    // hands it to a screen reader.
    void set(const QString &label, bool active)
    {
        if (label == _label && active == _active)
            return;
        _label = label;
        _active = active;
        setAccessibleName(label);
        updateGeometry();
        update();
    }

    // Worked out from the current look on each call and never stored, so it cannot go stale when
    // the look changes.
    [[nodiscard]] QColor fill() const
    {
        return role(look(), _active ? &colour::ColorScheme::primaryContainer : &colour::ColorScheme::errorContainer);
    }

    // Rounded up so that a fractional text width is not cut: an advance of 30.4 gives 30.4 + 16 =
    // 46.4, hence 47 pixels.
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(style().font(look().textScale()));
        return {int(std::ceil(metrics.horizontalAdvance(_label) + 2 * kChipSide)),
                int(std::ceil(metrics.height() + 2 * kChipEnd))};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // The label is drawn on a single line and never wraps, so the width has no influence.
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    // Font and text scale both come from the look, so a new one can change the size hint.
    void lookChanged() override { updateGeometry(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        // Half the height turns the short sides into semicircles: a chip 20 high gets a radius of
        // 10.
        const double radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.setFont(style().font(look().textScale()));
        painter.setPen(role(look(), _active ? &colour::ColorScheme::onPrimaryContainer
                                            : &colour::ColorScheme::onErrorContainer));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, _label);
    }

private:
    // Used for measuring and for painting alike; if the two differed, the text would no longer fit
    // its hint.
    [[nodiscard]] ui::TextStyle style() const { return look().textTheme().labelSmall; }

    QString _label;
    bool _active = false;
};

} // namespace lmaccountcard

using namespace lmaccountcard;

LmAccountCard::LmAccountCard(QWidget *parent)
    : View(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kInside, kInside, kInside, kInside);
    // The gaps between the rows differ, so each is added by hand instead of through a common
    // spacing.
    column->setSpacing(0);

    // The header.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *glyph = new GlyphIcon(this, accountglyphs::accountCircle(), {.size = kHeaderGlyph});
    glyph->setObjectName(QStringLiteral("lmCardGlyph"));
    _header = new TooltipLabel(QString(), std::nullopt, 1, this);
    // Button and spinner lie in the same grid cell of this fixed square and setContent shows one
    // at a time. The 16 px spinner is centred with 8 px around it, and the header does not move
    // when they swap.
    auto *refreshSlot = new QWidget(this);
    refreshSlot->setFixedSize(kRefreshSlot, kRefreshSlot);
    auto *slotLayout = new QGridLayout(refreshSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    _refreshIcon = new Button(ButtonKind::icon, refreshSlot);
    _refreshIcon->setObjectName(QStringLiteral("lmCardRefreshIcon"));
    ButtonStyle compact;
    compact.tapTarget = TapTarget::shrinkWrap;
    compact.fixedSize = QSizeF(kRefreshSlot, kRefreshSlot);
    compact.minimumSize = QSizeF(kRefreshSlot, kRefreshSlot);
    compact.iconSize = kRefreshGlyph;
    _refreshIcon->setStyle(compact);
    _refreshIcon->setIcon(AppGlyphs::refresh());
    _refreshIcon->setTooltip(text(lmtext::kRefreshTip));
    // The callback is tested when pressed, so the owner may assign or replace it after
    // construction, and a press without one does nothing.
    _refreshIcon->setOnPressed([this] {
        if (onRefresh)
            onRefresh();
    });
    _spinner = new CommonCircleLoading(refreshSlot);
    _spinner->setFixedSize(kSpinner, kSpinner);
    _spinner->hide();
    slotLayout->addWidget(_spinner, 0, 0, Qt::AlignCenter);
    slotLayout->addWidget(_refreshIcon, 0, 0, Qt::AlignCenter);
    header->addWidget(glyph, 0, Qt::AlignVCenter);
    // The only stretching item in the row: it takes the spare width and keeps the refresh slot at
    // the right edge.
    header->addWidget(_header, 1, Qt::AlignVCenter);
    header->addWidget(refreshSlot, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(kHeaderGap);

    const auto renew = [this] {
        if (onRenew)
            onRenew();
    };

    // Without a plan.
    _noPlan = new QWidget(this);
    // Each body is a widget with its own layout, so hiding that one widget also takes its inner
    // gaps out of the column.
    auto *noPlan = new QVBoxLayout(_noPlan);
    noPlan->setContentsMargins(0, 0, 0, 0);
    noPlan->setSpacing(0);
    _noPlanText = new TooltipLabel(QString(), std::nullopt, 4, _noPlan);
    _noPlanText->setObjectName(QStringLiteral("lmCardNoPlan"));
    noPlan->addWidget(_noPlanText);
    noPlan->addSpacing(kActionsGap);
    auto *noPlanActions = new QHBoxLayout;
    noPlanActions->setSpacing(8);
    _buy = new Button(ButtonKind::tonal, _noPlan);
    _buy->setObjectName(QStringLiteral("lmCardBuy"));
    _buy->setLabel(text(lmtext::kBuyPlan));
    _buy->setOnPressed(renew);
    // Gets no handler here, unlike its neighbours: setContent installs it, because it depends on
    // `busy`.
    _refresh = new Button(ButtonKind::text, _noPlan);
    _refresh->setObjectName(QStringLiteral("lmCardRefresh"));
    _refresh->setLabel(text(lmtext::kRefresh));
    noPlanActions->addWidget(_buy);
    noPlanActions->addWidget(_refresh);
    noPlanActions->addStretch(1);
    noPlan->addLayout(noPlanActions);
    column->addWidget(_noPlan);

    // With a plan.
    _plan = new QWidget(this);
    auto *plan = new QVBoxLayout(_plan);
    plan->setContentsMargins(0, 0, 0, 0);
    plan->setSpacing(0);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    _planName = new TooltipLabel(QString(), std::nullopt, 1, _plan);
    _planName->setObjectName(QStringLiteral("lmCardPlanName"));
    _chip = new StatusChip(_plan);
    _chip->setObjectName(QStringLiteral("lmCardStatus"));
    title->addWidget(_planName, 0, Qt::AlignVCenter);
    title->addWidget(_chip, 0, Qt::AlignVCenter);
    // Takes the spare width, so the chip stays right beside the name.
    title->addStretch(1);
    plan->addLayout(title);
    plan->addSpacing(kBarGap);
    _bar = new LinearProgressBar(_plan, {.value = 0.0, .height = kBarHeight});
    plan->addWidget(_bar);
    plan->addSpacing(kNumbersGap);
    auto *numbers = new QHBoxLayout;
    _used = new TooltipLabel(QString(), std::nullopt, 1, _plan);
    _used->setObjectName(QStringLiteral("lmCardUsed"));
    _remaining = new TooltipLabel(QString(), std::nullopt, 1, _plan);
    _remaining->setObjectName(QStringLiteral("lmCardRemaining"));
    numbers->addWidget(_used, 0);
    numbers->addStretch(1);
    numbers->addWidget(_remaining, 0);
    plan->addLayout(numbers);
    _expiry = new TooltipLabel(QString(), std::nullopt, 1, _plan);
    _expiry->setObjectName(QStringLiteral("lmCardExpiry"));
    auto *expiryBox = new QVBoxLayout;
    expiryBox->setContentsMargins(0, kExpiryGap, 0, 0);
    expiryBox->addWidget(_expiry);
    plan->addLayout(expiryBox);
    plan->addSpacing(kActionsGap);
    auto *planActions = new QHBoxLayout;
    planActions->setSpacing(8);
    _renew = new Button(ButtonKind::tonal, _plan);
    _renew->setObjectName(QStringLiteral("lmCardRenew"));
    _renew->setLabel(text(lmtext::kRenew));
    _renew->setOnPressed(renew);
    _switch = new Button(ButtonKind::text, _plan);
    _switch->setObjectName(QStringLiteral("lmCardSwitch"));
    _switch->setLabel(text(lmtext::kSwitchPlan));
    _switch->setOnPressed([this] {
        if (onSwitchPlan)
            onSwitchPlan();
    });
    planActions->addWidget(_renew);
    planActions->addWidget(_switch);
    planActions->addStretch(1);
    plan->addLayout(planActions);
    column->addWidget(_plan);

    // Must come after every label exists, since it dereferences them all. The default content that
    // follows has no plan, so a new card starts with the body without a plan.
    applyStyles();
    setContent(_content);
}

LmAccountCard::~LmAccountCard() = default;

// Writes every value again without comparing. While there is no plan, the hidden body keeps its
// previous values; they are all replaced before it is seen with a new plan, as both happen in the
// same call.
void LmAccountCard::setContent(const LmAccountCardContent &content)
{
    _content = content;
    _header->setLabel(content.header);
    _spinner->setVisible(content.busy);
    _refreshIcon->setVisible(!content.busy);
    // While busy the handler is empty, so a press cannot ask for a second refresh. The icon button
    // needs no such step, because it is hidden for that time.
    if (content.busy)
        _refresh->setOnPressed({});
    else
        _refresh->setOnPressed([this] {
            if (onRefresh)
                onRefresh();
        });
    // Both tests read the same optional, so exactly one body is shown.
    _noPlan->setVisible(!content.plan);
    _plan->setVisible(bool(content.plan));
    if (!content.plan) {
        _noPlanText->setLabel(content.noPlanText);
    } else {
        const LmAccountPlanContent &plan = *content.plan;
        _planName->setLabel(plan.name);
        _chip->set(plan.statusText, plan.active);
        // Changes a copy of the bar's present content, which keeps the height given in the
        // constructor.
        LinearProgressContent bar = _bar->content();
        bar.value = plan.usedFraction;
        _bar->setContent(bar);
        _used->setLabel(plan.usedText);
        _remaining->setLabel(plan.remainingText);
        _expiry->setVisible(bool(plan.expiryText));
        // Without an expiry the label is emptied as well as hidden, so the date of an earlier plan
        // does not linger in it.
        _expiry->setLabel(plan.expiryText.value_or(QString()));
        _switch->setVisible(plan.canSwitch);
    }
    updateGeometry();
}

// Without a plan this still answers, with the chip's last state, or the error container if no plan
// was ever set.
QColor LmAccountCard::statusColor() const
{
    return _chip->fill();
}

// Swaps only the style inside each label's content, so texts set earlier survive and a new look
// needs no second setContent.
void LmAccountCard::applyStyles()
{
    const ui::TextTheme &texts = look().textTheme();
    const QColor variant = look().color(&colour::ColorScheme::onSurfaceVariant);
    const QColor onSurface = look().color(&colour::ColorScheme::onSurface);
    const auto restyle = [](TooltipLabel *label, ui::TextStyle style) {
        TooltipTextContent next = label->content();
        next.style = std::move(style);
        label->setContent(std::move(next));
    };
    restyle(_header, texts.bodySmall.withColor(variant));
    restyle(_noPlanText, texts.bodyMedium.withColor(onSurface));
    restyle(_planName, texts.titleMedium.withColor(onSurface));
    restyle(_used, texts.bodySmall.withColor(onSurface));
    restyle(_remaining, texts.bodySmall.withColor(onSurface));
    restyle(_expiry, texts.bodySmall.withColor(variant));
    // The card keeps no pointer to the glyph and finds it by the object name given in the
    // constructor; the two strings must stay equal, or the glyph is silently left uncoloured.
    if (auto *glyph = findChild<GlyphIcon *>(QStringLiteral("lmCardGlyph")))
        glyph->setColor(look().color(&colour::ColorScheme::primary));
}

void LmAccountCard::lookChanged()
{
    applyStyles();
    updateGeometry();
}

bool LmAccountCard::event(QEvent *event)
{
    // A text or a body changed its height: the dashboard asks this card
    // again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return View::event(event);
}

// 400 is only a preferred width; the height is the one that belongs to it.
QSize LmAccountCard::sizeHint() const
{
    return {400, heightForWidth(400)};
}

// The layout's total includes its margins, so at a width of 400 the rows are measured at 400 - 2 *
// 16 = 368. When nothing in the layout depends on width, its plain hint is used.
int LmAccountCard::heightForWidth(int width) const
{
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

// Draws the ground only; the child widgets paint themselves on top of it.
void LmAccountCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The low surface container, or the surface in a scheme without one.
    painter.setBrush(lmPageColor(look()));
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}
