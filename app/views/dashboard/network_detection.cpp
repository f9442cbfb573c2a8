/*
 * Shows the outbound address, a timeout or a loading ring on a dashboard card, with a flag or
 * network sign, a title and an info button above. The card's binding feeds it a source;
 * `setContent()` stores that, combines it with the state of the start hold and passes the result
 * to `apply()`, which remakes the value widget when its form or address changes. `layOut()` then
 * places all children by hand. Look and metrics changes take the same path with a forced apply. A
 * tap on the card asks for a new probe through `onRetry`.
 */
#include "app/views/dashboard/network_detection.h"

#include "app/views/dashboard/ip_quality/ip_quality_text.h"
#include "app/icons/glyph_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/route_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/outbound_ip_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/views/dashboard/dashboard_card.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/views/dashboard/probe_start_hold.h"
#include "app/views/dashboard/route_card_body.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/text/text.h"

#include "app/shell/screen.h"

#include "platform/cells/task.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/look/measure.h"

#include <QEvent>
#include <QResizeEvent>

#include <cmath>

namespace networkdetection {

QCoro::Task<> showTip()
{
    const AppLocalizations &texts = currentAppLocalizations();
    (void)co_await showMessageDialog(
        MessageDialog{.text = texts.detectionTip(), .title = texts.tip(), .cancelable = false});
}

} // namespace networkdetection

NetworkDetection::NetworkDetection(QWidget *parent)
    : View(parent)
    , _body(new RouteCardBody([this] { layOut(); }))
{
    // The card gets no padding of its own because `layOut()` already insets the children by that
    // of the metrics.
    _card = new CommonCard({.type = CommonCardType::plain, .padding = QMarginsF()}, _body, this);
    _card->setOnPressed([this] { tap(); });
    _wifi = new GlyphIcon(_body, routeglyphs::wifi());
    _flag = new EmojiText(_body);
    // Clicks on the flag fall through to what lies beneath, so it does not become a dead spot in
    // the tappable card.
    _flag->setAttribute(Qt::WA_TransparentForMouseEvents);
    _title = new TooltipText(_body);
    _info = new Button(ButtonKind::icon, _body);
    _info->setIcon(kitglyphs::info());
    _info->setTooltip(currentAppLocalizations().tip());
    _info->setOnPressed([this] { showTip(); });
    _value = new FadeThroughBox(_body);
    onScope<DashboardWidgetMetrics>([this](double) { lookChanged(); }, 0.0);

    // The callback checks `_hold` because the pointer is still null while the hold is being
    // constructed, and null again while `reset()` destroys it.
    _hold = std::make_unique<ProbeStartHold>(
        [this] { apply(networkDetectionOf(_source.entry, _hold && _hold->isActive()), false); });
    // Gives the card a form before the first source arrives.
    apply(networkDetectionOf(_source.entry, false), false);
}

NetworkDetection::~NetworkDetection()
{
    // Ends the hold while the members its callback uses are still alive.
    _hold.reset();
}

// The source is stored before the hold is told, since the hold's callback reads `_source`.
void NetworkDetection::setContent(NetworkDetectionSource source)
{
    _source = std::move(source);
    _hold->setProxied(_source.proxied);
    apply(networkDetectionOf(_source.entry, _hold->isActive()), false);
    // `apply()` fills the address text only when it makes it. A new tone or mask for the same
    // address changes nothing there and reaches the text here.
    if (_address)
        _address->setContent(_source.address);
}

void NetworkDetection::tap()
{
    if (_content.canRetry() && onRetry)
        onRetry();
}

void NetworkDetection::showTip()
{
    cells::spawn(networkdetection::showTip(), QStringLiteral("detection tip"));
}

void NetworkDetection::apply(NetworkDetectionContent content, bool force)
{
    if (_applied && content == _content && !force)
        return;
    // A new look makes the value again: its colours are the look's.
    const bool formChanged = force || !_applied || content.form != _content.form || content.ip != _content.ip;
    _content = std::move(content);
    _applied = true;

    const ui::Look &l = look();
    // With an address but no flag both signs are hidden, and the title then starts at the left
    // padding.
    _wifi->setVisible(!_content.ip);
    _flag->setVisible(_content.ip && _content.flag);
    if (_content.flag) {
        EmojiTextContent flag{.text = _content.flag->text,
                              .style = l.textTheme().titleMedium.withColor(
                                  l.color(&colour::ColorScheme::onSurfaceVariant)),
                              .maxLines = 1};
        _flag->setContent(flag);
    }
    if (formChanged) {
        using Form = NetworkDetectionContent::Form;
        switch (_content.form) {
        case Form::address: {
            const ui::TextStyle style = l.textTheme().bodyMedium.adjustSize(1);
            // Tappable, so a click on the address opens its sheet and does not count as a tap on
            // the card, which may retry.
            _address = new IpQualityText(_content.ip->ip, style, true, _value);
            _address->setContent(_source.address);
            _value->setChild(_address, QStringLiteral("address"));
            break;
        }
        case Form::timeout:
            _value->setChild(new TooltipText({.text = QStringLiteral("Timeout"),
                                              .style = dashboardValueStyle(l).withColor(
                                                  l.color(&colour::ColorScheme::error)),
                                              .maxLines = 1,
                                              .overflow = TextOverflow::ellipsis}),
                             QStringLiteral("timeout"));
            break;
        case Form::loading: {
            auto *loading = new CommonCircleLoading;
            // Slightly smaller than the text line, but at least 8: a line height of 20 gives a
            // ring of 18, one of 9 would give 7 and is raised to 8.
            const int side = std::max(8, int(std::lround(l.measure().bodyMediumHeight() - 2)));
            loading->setFixedSize(side, side);
            _value->setChild(loading, QStringLiteral("loading"));
            break;
        }
        }
    }
    layOut();
}

// Also runs when the metrics change, not just the look. The metrics are read first because the
// corner radius and the layout below depend on them.
void NetworkDetection::lookChanged()
{
    const DashboardMetrics metrics = DashboardMetrics::of(this);
    const bool sized = !(metrics == _metrics);
    _metrics = metrics;
    const double r = _metrics.radius();
    _card->setShape(ui::BorderRadius{r, r, r, r});
    const ui::Look &l = look();
    _wifi->setColor(l.color(&colour::ColorScheme::onSurfaceVariant));
    // A square just round its 16 glyph, so the title keeps the width.
    const double side = l.ap(16) + 8;
    _info->setStyle(ButtonStyle{.iconColor = l.color(&colour::ColorScheme::onSurfaceVariant),
                                .padding = QMarginsF(),
                                .minimumSize = QSizeF(side, side),
                                .fixedSize = QSizeF(side, side),
                                .iconSize = l.ap(16),
                                .tapTarget = TapTarget::shrinkWrap});
    fitTitle();
    // The forced apply gets past the equality check, as the content itself is the same.
    if (_applied)
        apply(_content, true);

    // The preferred height comes from the metrics alone, so a mere colour change does not bother
    // the parent's layout.
    if (sized)
        updateGeometry();
    layOut();
}

// Fits the font to the title's present width, so the title must have been placed before the result
// counts.
void NetworkDetection::fitTitle()
{
    // The title sits between the sign and the info button: a long one is
    // set smaller before it is cut.
    const ui::Look &l = look();
    const QString text = currentAppLocalizations().networkDetection();
    const ui::TextStyle style = BuildContextExtension::sectionHeaderStyle(l.theme());
    const TooltipTextContent content{
        .text = text,
        .style = fittedLabelStyle(style, fittedLabelSize(l, text, style, _title->width()), l.textScale()),
        .maxLines = 1,
        .overflow = TextOverflow::ellipsis};
    // `event()` answers layout requests with `layOut()`, which ends up here again; setting equal
    // content each time could keep that going.
    if (!(content == _title->content()))
        _title->setContent(content);
}

// The width does not matter: the card is one grid unit high.
int NetworkDetection::heightForWidth(int) const
{
    return int(std::lround(_metrics.heightOf(1)));
}

QSize NetworkDetection::sizeHint() const
{
    return {200, heightForWidth(200)};
}

bool NetworkDetection::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        layOut();
    return View::event(event);
}

void NetworkDetection::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // The card is sized first, because `layOut()` measures the body inside it.
    _card->setGeometry(rect());
    layOut();
}

void NetworkDetection::layOut()
{
    const QMarginsF padding = _metrics.padding();
    const ui::Look &l = look();
    const double w = _body->width();
    const double h = _body->height();
    const double headerHeight = l.measure().titleMediumHeight() + 16;
    // The middle of the band between the top padding and the header's end. With a padding of 16
    // and a title height of 24 the header ends at 40 and the middle is 28.
    const double headerMiddle = padding.top() + (headerHeight - padding.top()) / 2;
    const double sign = l.ap(20);
    double x = padding.left();
    // Asks for visibility relative to the body, since plain `isVisible()` is false until the page
    // itself is shown and the sign would get no place.
    if (_wifi->isVisibleTo(_body)) {
        _wifi->setIconSize(sign);
        _wifi->setGeometry(QRectF(x, headerMiddle - sign / 2, sign, sign).toRect());
        x += sign + 8;
    } else if (_flag->isVisibleTo(_body)) {
        const QSize hint = _flag->sizeHint();
        _flag->setGeometry(QRectF(x, headerMiddle - hint.height() / 2.0, hint.width(), hint.height()).toRect());
        x += hint.width() + 8;
    }
    const QSize info = _info->sizeHint();
    const double infoLeft = w - padding.right() - info.width();
    _info->setGeometry(QRectF(infoLeft, headerMiddle - info.height() / 2.0, info.width(), info.height()).toRect());
    // Leaves a gap of 2 before the info button and does not go below zero on a narrow card. With
    // the button at 120 and `x` at 44 the title gets 74.
    const double titleWidth = std::max(0.0, infoLeft - 2 - x);
    const int titleHeight = _title->heightForWidth(int(titleWidth));
    _title->setGeometry(QRectF(x, headerMiddle - titleHeight / 2.0, titleWidth, titleHeight).toRect());
    // Runs after the title has its new width, which it reads.
    fitTitle();

    // The value line sits on the bottom padding. A text height of 20 gives a line of 22; in a body
    // 100 high with a padding of 16 it starts at 62.
    const double line = l.measure().bodyMediumHeight() + 2;
    _value->setGeometry(
        QRectF(padding.left(), h - padding.bottom() - line, std::max(0.0, w - padding.left() - padding.right()), line)
            .toRect());
}

// Makes the card and ties its route watch to its lifetime: `watchRoute()` here is matched by
// `unwatchRoute()` on destruction, with the same argument. A missed match would leave the route
// watched without a card.
DashboardCardBinding networkDetectionCard(Screen &page, QWidget *parent)
{
    auto *card = new NetworkDetection(parent);
    const std::weak_ptr<OutboundIpAction> probes = page.action(outboundIpActionProvider);
    probes.lock()->watchRoute(QString());
    // `destroyed` is emitted from the QObject destructor, when the card's own part is already
    // gone, so the handler uses just the captured action. It is held weakly, as it may have ended
    // before the card.
    QObject::connect(card, &QObject::destroyed, [probes] {
        if (const auto alive = probes.lock())
            alive->unwatchRoute(QString());
    });
    card->onRetry = [probes] {
        if (const auto alive = probes.lock())
            alive->retryRoute(QString());
    };
    // The updater keeps a plain pointer to the card, so whoever holds the binding must not run it
    // after the card is deleted.
    return {card, [card](cells::Ref &ref) { card->setContent(networkDetectionSource(ref)); }};
}
