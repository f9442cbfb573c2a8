#include "app/views/dashboard/service_status_card.h"

#include "app/providers/outbound_ip_probe.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"
#include "app/views/dashboard/probe_start_hold.h"
#include "app/views/dashboard/route_card_body.h"
#include "app/views/dashboard/service_status_parts.h"
#include "app/views/dashboard/service_status_sheet.h"
#include "app/widgets/card.h"
#include "app/widgets/kit_curves.h"
#include "app/widgets/skeleton_text.h"

#include "platform/cells/microtask.h"
#include "platform/cells/task.h"
#include "platform/ui/animation.h"
#include "platform/ui/drag_recognizer.h"
#include "platform/ui/frame_ticker.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace servicestatuscard {

// A drag faster than this moves to the next page whatever its length.
constexpr double kFlingVelocity = 400;
constexpr double kEndFade = 12;

// The pager's mask in reading direction: clear at both edges, opaque from
// `start` (and 12 before the end) inwards.
[[nodiscard]] QLinearGradient edgeFadeOf(double width, double start, bool rtl)
{
    const double w = std::max(1.0, width);
    const double startStop = std::clamp(start / w, 0.0, 0.5);
    const double endStop = std::clamp(1 - kEndFade / w, 0.5, 1.0);
    QLinearGradient gradient(rtl ? w : 0, 0, rtl ? 0 : w, 0);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(startStop, Qt::black);
    gradient.setColorAt(endStop, Qt::black);
    gradient.setColorAt(1, Qt::transparent);
    return gradient;
}

[[nodiscard]] ui::TextStyle lineStyle(const ui::Look &look)
{
    return look.textTheme().bodySmall;
}

} // namespace servicestatuscard

ServicePage::ServicePage(ServiceTarget target, QWidget *parent)
    : Screen(parent)
    , _target(target)
    , _badge(new ServiceBadge({.target = target}, this))
    , _title(new ServiceTitle(label(target), nullptr, this))
{
    watch().part([this](cells::Ref &ref) {
        _entry = ref.watch(serviceStatusProvider.select(
            [target = _target](const RoutedProbeState<ServiceTarget, ServiceCheck> &s) { return s.entryOf(target); }));
        const std::optional<QString> node = _entry.value ? _entry.value->node() : std::nullopt;
        _ipEntry = node ? ref.watch(outboundIpProbeProvider.select(
                              [node = *node](const RoutedProbeState<QString, IpInfo> &s) { return s.entryOf(node); }))
                        : ProbeEntry<IpInfo>{};
        present(false);
    });
}

ServicePage::~ServicePage()
{
    watch().close();
}

void ServicePage::setFlags(Flags flags)
{
    if (flags == _flags)
        return;
    _flags = flags;
    present(false);
}

void ServicePage::setGeometryOf(double startPadding, double badgeSize, double badgeRadius)
{
    _start = startPadding;
    _badgeSize = badgeSize;
    _badgeRadius = badgeRadius;
    present(true);
}

void ServicePage::lookChanged()
{
    present(true);
}

void ServicePage::present(bool force)
{
    ServicePageContent content =
        servicePageOf(_target, _entry, _ipEntry, _flags.isCurrent, _flags.held, _flags.scrolling);
    if (_shown && content == _content && !force)
        return;
    const bool formChanged = force || !_shown || content.loading != _content.loading || content.ipLine != _content.ipLine
                             || content.status != _content.status;
    _content = std::move(content);
    _shown = true;
    ++_builds;
    const ui::Look &l = look();
    _badge->setContent({.target = _target,
                        .size = _badgeSize,
                        .radius = _badgeRadius,
                        .ring = _content.loading ? l.color(&colour::ColorScheme::outlineVariant)
                                                 : statusToneColor(l, _content.status.tone),
                        .active = true});
    if (formChanged) {
        // The trailing piece is a live region: its label names the status.
        QWidget *trailing = nullptr;
        if (_content.loading) {
            auto *bar = new SkeletonText({.width = 48, .style = l.textTheme().labelSmall});
            bar->setAccessibleName(_content.status.label);
            trailing = bar;
        } else {
            trailing = new StatusPill(_content.status);
        }
        _title->setTrailing(trailing);
        delete _second;
        if (_content.loading)
            _second = new SkeletonText({.width = 96, .style = servicestatuscard::lineStyle(l)}, this);
        else
            _second = new OutboundIpLine(_content.ipLine, servicestatuscard::lineStyle(l), this);
        _second->show();
    }
    layOut();
}

void ServicePage::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    layOut();
}

void ServicePage::layOut()
{
    const int h = height();
    const int side = int(std::lround(_badgeSize));
    _badge->setGeometry(int(std::lround(_start)), (h - side) / 2, side, side);
    const int x = int(std::lround(_start + _badgeSize + 12));
    const int w = std::max(0, width() - x - int(servicestatuscard::kEndFade));
    const int titleHeight = std::max(_title->sizeHint().height(), 18);
    const int secondHeight = _second ? std::max(_second->sizeHint().height(), 16) : 0;
    const int top = (h - titleHeight - 4 - secondHeight) / 2;
    _title->setGeometry(x, top, w, titleHeight);
    if (_second) {
        // A placeholder keeps its own width; the line takes the rest.
        const int secondWidth = dynamic_cast<SkeletonText *>(_second) ? std::min(w, _second->sizeHint().width()) : w;
        _second->setGeometry(x, top + titleHeight + 4, secondWidth, secondHeight);
    }
}

namespace servicestatuscard {

// The pager to accessibility: a slider whose value is the shown service
// with its place, stepped by the increase and decrease actions; one
// service has no actions.
class PagerAccessible final : public QAccessibleWidget
{
public:
    explicit PagerAccessible(ServicePager *pager)
        : QAccessibleWidget(pager, QAccessible::Slider)
        , _pager(pager)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return _pager->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        if (_pager->targets().size() < 2)
            return {};
        return {increaseAction(), decreaseAction()};
    }
    void doAction(const QString &name) override
    {
        if (_pager->targets().size() < 2)
            return;
        if (name == increaseAction())
            _pager->_select(_pager->index() + 1);
        else if (name == decreaseAction())
            _pager->_select(_pager->index() - 1);
    }

private:
    ServicePager *_pager;
};

QAccessibleInterface *pagerFactory(const QString &, QObject *object)
{
    auto *pager = dynamic_cast<ServicePager *>(object);
    return pager ? new PagerAccessible(pager) : nullptr;
}

} // namespace servicestatuscard

ServicePager::ServicePager(Callbacks callbacks, QWidget *parent)
    : View(parent)
    , _callbacks(std::move(callbacks))
{
    static const bool installed = [] {
        QAccessible::installFactory(servicestatuscard::pagerFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(currentAppLocalizations().serviceStatus());
    _drag = new ui::DragRecognizer(this, ui::DragAxis::horizontal,
                                   {.onDown = [this](QPointF) { return !_animating && _targets.size() > 1; },
                                    .onStart = [this] { dragStart(); },
                                    .onUpdate = [this](double dx) { dragBy(dx); },
                                    .onEnd = [this](double velocity) { dragEnd(velocity); },
                                    .onCancel = [this] { dragEnd(0); }});
    // The edge fade: the effect paints the pager into a pixmap and masks it.
    _fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(_fade);
}

ServicePager::~ServicePager() = default;

void ServicePager::setTargets(const QList<ServiceTarget> &targets, int index)
{
    if (targets == _targets)
        return;
    for (ServicePage *page : _pages)
        delete page;
    _pages.clear();
    _targets = targets;
    for (ServiceTarget target : targets) {
        auto *page = new ServicePage(target, this);
        page->setGeometryOf(_start, _badgeSize, _badgeRadius);
        _pages.push_back(page);
    }
    if (_animation)
        _animation->stop();
    _animating = false;
    _page = std::clamp(index, 0, std::max(0, int(targets.size()) - 1));
    _settledIndex = int(_page);
    layOutPages();
}

ServicePage *ServicePager::pageOf(ServiceTarget target) const
{
    const auto it = std::find_if(_pages.begin(), _pages.end(), [target](ServicePage *p) { return p->target() == target; });
    return it == _pages.end() ? nullptr : *it;
}

int ServicePager::index() const
{
    return int(std::lround(_page));
}

void ServicePager::_select(int index)
{
    if (_animating || _targets.isEmpty())
        return;
    const int target = std::clamp(index, 0, int(_targets.size()) - 1);
    if (target == this->index())
        return;
    if (_callbacks.scrollStarted)
        _callbacks.scrollStarted();
    _scrolling = true;
    animateTo(target);
}

void ServicePager::jumpTo(int index)
{
    if (_targets.isEmpty())
        return;
    if (_animation)
        _animation->stop();
    _animating = false;
    setPage(std::clamp(index, 0, int(_targets.size()) - 1));
    _settledIndex = this->index();
}

bool ServicePager::wheel(QPointF delta)
{
    const double value = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (value == 0)
        return false;
    _select(index() + (value > 0 ? 1 : -1));
    return true;
}

void ServicePager::dragStart()
{
    if (_scrolling)
        return;
    _scrolling = true;
    if (_callbacks.scrollStarted)
        _callbacks.scrollStarted();
}

void ServicePager::dragBy(double dx)
{
    if (width() <= 0 || _targets.isEmpty())
        return;
    setPage(std::clamp(_page - dx / width(), 0.0, double(_targets.size() - 1)));
}

void ServicePager::dragEnd(double velocity)
{
    if (!_scrolling)
        return;
    int target = index();
    if (velocity <= -servicestatuscard::kFlingVelocity)
        target = int(std::floor(_page)) + 1;
    else if (velocity >= servicestatuscard::kFlingVelocity)
        target = int(std::ceil(_page)) - 1;
    animateTo(std::clamp(target, 0, std::max(0, int(_targets.size()) - 1)));
}

void ServicePager::animateTo(int index)
{
    if (!_animation) {
        _animation = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), kDuration);
        connect(_animation.get(), &ui::Animation::valueChanged, this, [this](double t) {
            setPage(_from + (_to - _from) * kitcurves::easeOutCubic()(t));
        });
        connect(_animation.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
            if (status == ui::AnimationStatus::completed)
                settled();
        });
    }
    _from = _page;
    _to = index;
    _animating = true;
    _animation->setValue(0);
    if (_from == _to) {
        settled();
        return;
    }
    _animation->forward();
}

void ServicePager::settled()
{
    if (!_animating)
        return;
    _animating = false;
    setPage(_to);
    const int now = index();
    const bool changed = now != _settledIndex;
    _settledIndex = now;
    if (changed && _callbacks.pageChanged)
        _callbacks.pageChanged(now);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibleValue());
        QAccessible::updateAccessibility(&event);
    }
    _scrolling = false;
    if (_callbacks.scrollEnded)
        _callbacks.scrollEnded();
}

void ServicePager::setPage(double page)
{
    if (page == _page)
        return;
    _page = page;
    layOutPages();
    if (_callbacks.moved)
        _callbacks.moved();
}

void ServicePager::setPageGeometry(double startPadding, double badgeSize, double badgeRadius)
{
    _start = startPadding;
    _badgeSize = badgeSize;
    _badgeRadius = badgeRadius;
    for (ServicePage *page : _pages)
        page->setGeometryOf(startPadding, badgeSize, badgeRadius);
    refreshFade();
}

void ServicePager::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    refreshFade();
    layOutPages();
}

void ServicePager::restyle()
{
    for (ServicePage *page : _pages)
        page->restyle();
}

void ServicePager::refreshFade()
{
    _fade->setOpacityMask(
        servicestatuscard::edgeFadeOf(width(), _start, layoutDirection() == Qt::RightToLeft));
}

void ServicePager::layOutPages()
{
    const int w = width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < int(_pages.size()); ++i) {
        ServicePage *page = _pages[i];
        const double offset = (i - _page) * w;
        const bool visible = std::abs(i - _page) < 1;
        page->setVisible(visible);
        if (visible)
            page->setGeometry(int(std::lround(rtl ? -offset : offset)), 0, w, height());
    }
}

QString ServicePager::accessibleValue() const
{
    if (_targets.isEmpty())
        return {};
    const int i = std::clamp(index(), 0, int(_targets.size()) - 1);
    return QStringLiteral("%1, %2/%3").arg(label(_targets[i])).arg(i + 1).arg(_targets.size());
}

void ServicePager::keyPressEvent(QKeyEvent *event)
{
    if (_targets.size() > 1 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const int step = event->key() == Qt::Key_Right ? 1 : -1;
        _select(index() + (layoutDirection() == Qt::RightToLeft ? -step : step));
        event->accept();
        return;
    }
    View::keyPressEvent(event);
}

void ServicePager::wheelEvent(QWheelEvent *event)
{
    // Qt's deltas are positive away from the user; a step down or to the
    // right is a positive scroll here.
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta());
    if (wheel(-delta))
        event->accept();
    else
        View::wheelEvent(event);
}

ServiceAside::ServiceAside(const ServicePager *pager, QWidget *parent)
    : View(parent)
    , _pager(pager)
    , _placeholder(new SkeletonText({.width = 36}, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _placeholder->hide();
}

ServiceAside::~ServiceAside() = default;

void ServiceAside::setContent(ServiceAsideContent content, int count)
{
    const bool sized = count != _count;
    _content = content;
    _count = count;
    _placeholder->setVisible(_content.loading);
    if (sized)
        updateGeometry();
    resizeEvent(nullptr);
    update();
}

QFont ServiceAside::numberFont() const
{
    return look().textTheme().titleMedium.font(look().textScale());
}

QFont ServiceAside::unitFont() const
{
    return look().textTheme().labelSmall.font(look().textScale());
}

double ServiceAside::reservedWidth() const
{
    const double sample = QFontMetricsF(numberFont()).horizontalAdvance(QStringLiteral("0000"))
                          + QFontMetricsF(unitFont()).horizontalAdvance(QStringLiteral(" ms"));
    return std::ceil(std::max(sample, pageDotsWidth(_count)));
}

QList<PageDot> ServiceAside::dots() const
{
    if (_count <= 1)
        return {};
    return pageDotsOf(_count, _pager && !_pager->targets().isEmpty() ? _pager->page() : 0);
}

QSize ServiceAside::sizeHint() const
{
    return {int(reservedWidth()), 40};
}

void ServiceAside::lookChanged()
{
    updateGeometry();
    update();
}

void ServiceAside::resizeEvent(QResizeEvent *event)
{
    if (event)
        View::resizeEvent(event);
    const QSize hint = _placeholder->sizeHint();
    const int dots = _count > 1 ? 4 + 8 : 0;
    const int top = (height() - hint.height() - dots) / 2;
    _placeholder->setGeometry(width() - hint.width(), top, hint.width(), hint.height());
}

void ServiceAside::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::Look &l = look();
    const QFontMetricsF number(numberFont());
    const double lineHeight = number.height();
    const double dotsHeight = _count > 1 ? 4 + 8 : 0;
    const double top = (height() - lineHeight - dotsHeight) / 2;
    if (!_content.loading && _content.delay) {
        const QString unit = QStringLiteral(" ms");
        const double unitWidth = QFontMetricsF(unitFont()).horizontalAdvance(unit);
        p.setFont(unitFont());
        p.setPen(l.color(&colour::ColorScheme::onSurfaceVariant));
        const QRectF line(0, top, width(), lineHeight);
        p.drawText(line.adjusted(0, 0, 0, -number.descent() + QFontMetricsF(unitFont()).descent()),
                   Qt::AlignRight | Qt::AlignBottom, unit);
        p.setFont(numberFont());
        p.setPen(l.color(&colour::ColorScheme::onSurface));
        p.drawText(line.adjusted(0, 0, -unitWidth, 0), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(*_content.delay));
    }
    const QList<PageDot> dots = this->dots();
    if (dots.isEmpty())
        return;
    double total = -3;
    for (const PageDot &dot : dots)
        total += dot.width + 3;
    double x = width() - total;
    const double rowTop = top + lineHeight + 8;
    const QColor off = l.color(&colour::ColorScheme::outlineVariant);
    const QColor on = l.color(&colour::ColorScheme::primary);
    for (const PageDot &dot : dots) {
        QColor colour;
        colour.setRgbF(off.redF() + (on.redF() - off.redF()) * dot.t, off.greenF() + (on.greenF() - off.greenF()) * dot.t,
                       off.blueF() + (on.blueF() - off.blueF()) * dot.t);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const QRectF pill(x, rowTop + (4 - dot.height) / 2, dot.width, dot.height);
        p.drawRoundedRect(pill, dot.height / 2, dot.height / 2);
        x += dot.width + 3;
    }
}

ServiceStatusCard::ServiceStatusCard(QWidget *parent)
    : Screen(parent)
    , _body(new RouteCardBody([this] { layOut(); }))
{
    _card = new CommonCard({.type = CommonCardType::plain, .padding = QMarginsF()}, _body, this);
    _card->setOnPressed([this] { _openSheet(); });
    _pager = new ServicePager({.pageChanged = [this](int index) { _onTargetChanged(index); },
                               .scrollStarted = [this] { _scrolling = true; },
                               .scrollEnded =
                                   [this] {
                                       _scrolling = false;
                                       _show(_current);
                                       refresh();
                                   },
                               .moved = [this] { _aside->update(); }},
                              _body);
    _aside = new ServiceAside(_pager, _body);
    onScope<DashboardWidgetMetrics>([this](double) { lookChanged(); }, 0.0);

    _hold = std::make_unique<ProbeStartHold>(container(), [this] { refresh(); });
    _nodes = std::make_unique<NodeAddressWatch>(container());
    _targetsListener = container().listen(
        enabledServiceTargetsProvider,
        [this](const std::optional<QList<ServiceTarget>> &previous, const QList<ServiceTarget> &next) {
            _onTargetsChanged(previous, next);
        });
    watch().part([this](cells::Ref &ref) { build(ref); });
}

ServiceStatusCard::~ServiceStatusCard()
{
    watch().close();
    _targetsListener.close();
    _show(std::nullopt);
    _nodes.reset();
    _hold.reset();
}

std::optional<QString> ServiceStatusCard::shownNode() const
{
    return _nodes->shownNode();
}

void ServiceStatusCard::build(cells::Ref &ref)
{
    _enabled = enabledServices(ref);
    _current = currentServiceOf(_enabled, savedCurrentService(ref));
    if (_current)
        (void)ref.watch(serviceStatusProvider.select(
            [t = *_current](const RoutedProbeState<ServiceTarget, ServiceCheck> &s) { return s.entryOf(t); }));
    // Registering keys changes cells, which a watching part may not do: the
    // card follows right after it.
    cells::queueMicrotask(this, [this] { refresh(); });
}

void ServiceStatusCard::refresh()
{
    const int index = _current ? int(_enabled.indexOf(*_current)) : 0;
    _pager->setTargets(_enabled, index);
    if (!_scrolling)
        _show(_current);
    const ProbeEntry<ServiceCheck> entry =
        _current ? container().read(serviceStatusProvider).entryOf(*_current) : ProbeEntry<ServiceCheck>{};
    const bool held = _hold && _hold->isActive();
    _aside->setContent(serviceAsideOf(entry, held, _scrolling), int(_enabled.size()));
    _nodes->_showNode(entry.value ? entry.value->node() : std::nullopt);
    for (ServicePage *page : _pager->pages())
        page->setFlags({.isCurrent = _current && page->target() == *_current, .held = held, .scrolling = _scrolling});
    layOut();
}

void ServiceStatusCard::_show(std::optional<ServiceTarget> target)
{
    if (target == _shownTarget)
        return;
    const std::optional<ServiceTarget> previous = std::exchange(_shownTarget, target);
    auto &services = container().notifier(serviceStatusProvider);
    if (target)
        services.watch(*target);
    if (previous)
        services.unwatch(*previous);
}

void ServiceStatusCard::_onTargetsChanged(const std::optional<QList<ServiceTarget>> &previous,
                                          const QList<ServiceTarget> &next)
{
    if (next.isEmpty())
        return;
    const std::optional<QString> saved = container().read(appSettingProvider).currentService;
    const int index = indexAfterTargetsChanged(previous, next, saved);
    saveCurrentService(container(), next.at(index));
    QTimer::singleShot(0, this, [this, index] {
        if (_pager->index() != index)
            _pager->jumpTo(index);
    });
}

void ServiceStatusCard::_onTargetChanged(int index)
{
    if (index < 0 || index >= _enabled.size())
        return;
    if (_current != _enabled.at(index))
        saveCurrentService(container(), _enabled.at(index));
}

void ServiceStatusCard::_openSheet()
{
    cells::spawn(openSheet(), QStringLiteral("service status sheet"));
}

QCoro::Task<> ServiceStatusCard::openSheet()
{
    QPointer<ServiceStatusCard> self(this);
    const std::optional<ServiceTarget> chosen = co_await showServiceStatusSheet(this);
    if (!self || !chosen)
        co_return;
    const int index = int(_enabled.indexOf(*chosen));
    if (index >= 0 && chosen != _current)
        _pager->_select(index);
}

int ServiceStatusCard::heightForWidth(int) const
{
    return int(std::lround(_metrics.heightOf(1)));
}

QSize ServiceStatusCard::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void ServiceStatusCard::lookChanged()
{
    const DashboardMetrics metrics = DashboardMetrics::of(this);
    const bool sized = !(metrics == _metrics);
    _metrics = metrics;
    const double r = _metrics.radius();
    _card->setShape(ui::BorderRadius{r, r, r, r});
    if (sized)
        updateGeometry();
    _pager->restyle();
    _aside->update();
    layOut();
}

void ServiceStatusCard::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    _card->setGeometry(rect());
    layOut();
}

void ServiceStatusCard::layOut()
{
    const double h = _metrics.heightOf(1);
    const double r = _metrics.radius();
    const double c = 0.7 * r;
    const double s = std::max(0.0, h - 2 * c);
    _pager->setPageGeometry(c, s, h > 0 ? s * r / h : 0);
    const double inset = _metrics.inset();
    const double asideWidth = _aside->reservedWidth();
    const int w = _body->width();
    const int bodyHeight = _body->height();
    const int pagerWidth = std::max(0, int(std::lround(w - asideWidth - inset)));
    _pager->setGeometry(0, 0, pagerWidth, bodyHeight);
    _aside->setGeometry(pagerWidth, 0, int(std::ceil(asideWidth)), bodyHeight);
}
