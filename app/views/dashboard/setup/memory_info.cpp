/*
 * Shows the memory of the app and the core as a dashboard card with one total, and as a sheet with
 * a bar, rows and a release button. Readings arrive through MemoryInfo::setContent or come back
 * from a release, and both end in the MemoryHolder that card and sheet share. Its changed signal
 * updates the card's total and rebuilds the sheet's sections. The sheet releases through a
 * callback into the card, which stores the new reading before it returns the freed bytes. That
 * work is asynchronous, so the coroutines that touch a widget after waiting check a QPointer
 * first.
 */
#include "app/views/dashboard/setup/memory_info.h"
#include "app/views/dashboard/dashboard_style.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/number_helpers.h"
#include "app/screen_support/status_messages.h"
#include "app/core/core_method.h"
#include "app/l10n/l10n.h"
#include "app/shell/poll_demand.h"
#include "app/shell/screen.h"
#include "app/actions/memory_action.h"
#include "app/icons/setup_glyphs.h"
#include "app/widgets/boxes/animated_size_box.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/text/text.h"

#include "platform/ui/look/measure.h"

#include "platform/cells/task.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/ui_layout.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

void MemoryHolder::setSnapshot(MemorySnapshot snapshot)
{
    // An equal snapshot emits nothing, so a poll that reads the same figures does not make an open
    // sheet rebuild its sections.
    if (snapshot == _snapshot)
        return;
    _snapshot = std::move(snapshot);
    emit changed();
}

namespace memorysheet {

[[nodiscard]] TooltipTextContent lineContent(const QString &text, const ui::TextStyle &style)
{
    return {.text = text, .style = style, .maxLines = 1, .overflow = TextOverflow::ellipsis};
}

// The number and the unit on one baseline, `gap` apart.
void paintAmount(QPainter &p, const QRectF &rect, const TrafficShow &amount, const QFont &numberFont,
                 const QColor &numberColor, const QFont &unitFont, const QColor &unitColor, double gap)
{
    const QFontMetricsF numberMetrics(numberFont);
    const QFontMetricsF unitMetrics(unitFont);
    const double ascent = std::max(numberMetrics.ascent(), unitMetrics.ascent());
    const double descent = std::max(numberMetrics.descent(), unitMetrics.descent());
    // Centres a box of the larger ascent plus the larger descent, so neither font leaves the line.
    // In a height of 40 with ascent 24 and descent 8, the box starts 4 down and the baseline lies
    // at 28.
    const double baseline = rect.top() + (rect.height() - ascent - descent) / 2 + ascent;
    p.setFont(numberFont);
    p.setPen(numberColor);
    p.drawText(QPointF(rect.left(), baseline), amount.value);
    p.setFont(unitFont);
    p.setPen(unitColor);
    p.drawText(QPointF(rect.left() + numberMetrics.horizontalAdvance(amount.value) + gap, baseline), amount.unit);
}

// The total in the headline style with its unit.
class AmountLine final : public ui::View
{
public:
    void setBytes(qint64 bytes)
    {
        _bytes = bytes;
        update();
    }
    [[nodiscard]] QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    [[nodiscard]] int heightForWidth(int) const override
    {
        // The width plays no part: the amount is one line, as high as the number's font at the
        // current text scale.
        return int(std::ceil(QFontMetricsF(numberStyle().font(look().textScale())).height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor primary = look().color(&colour::ColorScheme::primary);
        paintAmount(p, QRectF(rect()), NumExt::traffic(double(_bytes)), numberStyle().font(look().textScale()),
                    primary, look().textTheme().titleMedium.font(look().textScale()),
                    ColorExtension::opacity80(primary), 6);
    }

private:
    [[nodiscard]] ui::TextStyle numberStyle() const { return look().textTheme().headlineMedium.withWeight(600); }

    qint64 _bytes = 0;
};

// The sheet's top block: title, total, bar and note, stacked by arrange() without a layout object.
// The children's heights depend on the width, so its own height has to be asked for with one.
class Overview final : public ui::View
{
public:
    explicit Overview(QWidget *parent = nullptr)
        : View(parent)
        , _title(new TooltipText(this))
        , _amount(new AmountLine)
        , _bar(new MemoryBar(this))
        , _note(new TooltipText(this))
    {
        _amount->setParent(this);
        // The title and the note get their texts only here, so the constructor has to call it once
        // itself.
        lookChanged();
    }

    void setSnapshot(const MemorySnapshot &snapshot)
    {
        _amount->setBytes(snapshot.total());
        _bar->setSegments({{snapshot.app, &colour::ColorScheme::primary}, {snapshot.core, &colour::ColorScheme::tertiary}});
    }
    [[nodiscard]] MemoryBar *bar() const { return _bar; }

    [[nodiscard]] int heightForWidth(int width) const override { return arrange(width, false); }
    [[nodiscard]] QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void lookChanged() override
    {
        const AppLocalizations &texts = currentAppLocalizations();
        _title->setContent(lineContent(
            texts.total(), look().textTheme().titleMedium.withColor(look().color(&colour::ColorScheme::onSurfaceVariant))));
        _note->setContent({.text = texts.memoryEstimateDesc(),
                           .style = look().textTheme().bodySmall.withColor(look().color(&colour::ColorScheme::outline))});
        // Another text scale or language can change the line heights, so the parent layout has to
        // ask for the height again.
        updateGeometry();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        arrange(width(), true);
    }

private:
    // One walk serves both measuring and placing: heightForWidth() runs it with `apply` false,
    // resizeEvent() with true. Keeping them together means the reported height matches the placed
    // children. It returns the `y` below the last child, whose gap is 0.
    int arrange(int width, bool apply) const
    {
        int y = 0;
        const auto place = [&](QWidget *child, int height, int gapAfter) {
            if (apply)
                child->setGeometry(0, y, width, height);
            y += height + gapAfter;
        };
        place(_title, _title->heightForWidth(width), 4);
        place(_amount, _amount->heightForWidth(width), 16);
        place(_bar, int(defaultMemoryInfo.barHeight), 8);
        place(_note, _note->heightForWidth(width), 0);
        return y;
    }

    TooltipText *_title;
    AmountLine *_amount;
    MemoryBar *_bar;
    TooltipText *_note;
};

// A section: its title with the bytes at the header's end, and its rows.
[[nodiscard]] QWidget *sectionOf(const QString &title, qint64 bytes, const QList<MemoryRow> &rows,
                                 const QString &emptyRow, const ui::Look &look)
{
    auto *section = new ui::View;
    section->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The colours and fonts are fixed when the section is built. A change of look therefore needs
    // a new section, which MemoryDetailSheet::apply() makes.
    auto *amount = new TooltipText(lineContent(
        NumExt::traffic(double(bytes)).show(), look.textTheme().bodySmall.withColor(look.color(&colour::ColorScheme::outline))));
    column->addWidget(new ListHeader(title, {amount}));
    QList<QWidget *> items;
    const ui::TextStyle shareStyle =
        look.textTheme().bodyMedium.withColor(look.color(&colour::ColorScheme::onSurfaceVariant));
    for (const MemoryRow &row : rows) {
        auto *share = new TooltipText(lineContent(memoryShareText(row.bytes, row.total), shareStyle));
        items.append(new ListItem({.title = RowText::title(row.label), .trailing = share, .minTextPadding = 20}));
    }
    // `emptyRow` stands in for missing rows, so the section has at least one item.
    if (rows.isEmpty())
        items.append(new ListItem({.title = RowText::title(emptyRow)}));
    column->addWidget(generateSectionV3(items));
    return section;
}

} // namespace memorysheet

MemoryTotalLine::MemoryTotalLine(QWidget *parent)
    : View(parent)
{
}

void MemoryTotalLine::setBytes(qint64 bytes)
{
    if (bytes == _bytes)
        return;
    _bytes = bytes;
    update();
}

// The amount as one string, with a space where the painted line has a gap of 8 pixels.
QString MemoryTotalLine::text() const
{
    const TrafficShow amount = NumExt::traffic(double(_bytes));
    return amount.value + QLatin1Char(' ') + amount.unit;
}

QSize MemoryTotalLine::sizeHint() const
{
    return {120, int(std::ceil(look().measure().bodyMediumHeight())) + 2};
}

void MemoryTotalLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ui::TextStyle style = dashboardValueStyle(look());
    const QFont font = style.font(look().textScale());
    // The number and the unit share this colour and font, unlike the sheet's total, whose unit is
    // smaller and paler.
    const QColor color = style.color.value_or(look().color(&colour::ColorScheme::onSurface));
    memorysheet::paintAmount(p, QRectF(rect()), NumExt::traffic(double(_bytes)), font, color, font, color, 8);
}

// The holder is created here and shared with the sheets the card opens. The total line is also the
// connection's context, so the connection ends with it.
MemoryInfo::MemoryInfo(QWidget *parent, MemorySources sources)
    : DashboardCard([] { return currentAppLocalizations().memoryInfo(); }, setupglyphs::memoryChip(), 1, parent)
    , _sources(std::move(sources))
    , _holder(std::make_shared<MemoryHolder>())
    , _total(new MemoryTotalLine)
{
    frame()->setOnPressed([this] { showDetail(); });
    frame()->setContent(_total, DashboardCardFrame::Placement::valueLine);
    // Only the total line follows the readings.
    connect(_holder.get(), &MemoryHolder::changed, _total, [this] { _total->setBytes(_holder->snapshot().total()); });
}

void MemoryInfo::setContent(MemoryCardContent content)
{
    // A reading stays shown until the next one.
    if (content.snapshot)
        _holder->setSnapshot(*content.snapshot);
}

// Releases through the injected source and returns the bytes freed, measured against the last
// reading shown and not a fresh one. With 300 MB shown before and 220 MB read after, it returns 80
// MB; a total that grew returns 0.
QCoro::Task<qint64> MemoryInfo::_releaseMemory()
{
    QPointer<MemoryInfo> self(this);
    const qint64 before = _holder->snapshot().total();
    const std::shared_ptr<MemoryHolder> holder = _holder;
    // A copy held in the coroutine frame keeps the callable alive during the wait, even when the
    // card and its `_sources` are destroyed meanwhile.
    const auto release = _sources.release;
    const std::optional<MemorySnapshot> after = co_await release();
    if (!self)
        co_return 0;
    if (!after) {
        commonPrint().log(QStringLiteral("releaseMemory: memory was not read again, counted as nothing released"),
                          LogLevel::warning);
        // Returning 0 instead of throwing makes the sheet report a release without a size and not
        // an error. The holder keeps its old reading.
        co_return 0;
    }
    // Stored before returning, so card and sheet already show the new figures when the sheet gives
    // its notice.
    holder->setSnapshot(*after);
    co_return releasedBytesOf(before, *after);
}

void MemoryInfo::showDetail()
{
    QPointer<MemoryInfo> self(this);
    // The sheet can outlive the card, so the callback holds the card weakly and yields 0 once it
    // is gone. The holder is passed as a shared pointer, which keeps the sheet's figures valid in
    // that case too.
    MemoryDetailSheet::Release release = [self]() -> QCoro::Task<qint64> {
        if (!self)
            co_return 0;
        const qint64 freed = co_await self->_releaseMemory();
        co_return freed;
    };
    showCardSheet(
        this,
        [holder = _holder, release = std::move(release)](QWidget *parent) {
            return new MemoryDetailSheet(holder, release, parent);
        },
        QStringLiteral("memory sheet"));
}

namespace memoryinfo {

// A free coroutine that takes the action by value, so its frame owns a reference during the wait.
// As a lambda coroutine it would read the action from a closure that has to outlive it. An empty
// reading is passed on as empty.
QCoro::Task<std::optional<MemorySnapshot>> releaseThrough(std::shared_ptr<MemoryAction> action)
{
    const std::optional<MemoryReading> after = co_await action->releaseCoreMemory();
    if (!after)
        co_return std::nullopt;
    co_return MemorySnapshot::resolve(after->core, after->app);
}

} // namespace memoryinfo

DashboardCardBinding memoryInfoCard(Screen &page, QWidget *parent)
{
    const std::shared_ptr<MemoryAction> action = page.action(memoryActionProvider);
    // This lambda only forwards to releaseThrough() and is no coroutine itself, so nothing in the
    // running release refers back to its capture.
    auto *card = new MemoryInfo(parent, {.release = [action] { return memoryinfo::releaseThrough(action); }});
    new PollDemand(card, page, memoryPollProvider);
    return {card, [card](cells::Ref &ref) { card->setContent(memoryCardContent(ref)); }};
}

MemoryBar::MemoryBar(QWidget *parent)
    : View(parent)
{
}

MemoryBar::~MemoryBar() = default;

// The position between the `_from` values (0) and the current segments (1). Without a running
// tween it is 1, so a bar at rest shows its exact targets.
double MemoryBar::progress() const
{
    return _tween && _tween->isRunning() ? _tween->value() : 1;
}

bool MemoryBar::isAnimating() const
{
    return _tween && _tween->isRunning();
}

namespace memorybar {

// The gap before each segment: 2 when it and some earlier segment hold
// bytes, else 0.
[[nodiscard]] std::vector<double> gapsOf(const std::vector<MemoryBarSegment> &segments)
{
    std::vector<double> gaps;
    bool earlier = false;
    for (const MemoryBarSegment &segment : segments) {
        // Bytes of {5, 0, 3} give gaps {0, 0, 2}, and {0, 5, 3} give the same: an empty segment
        // takes no gap and the first filled one starts at the edge.
        gaps.push_back(segment.bytes > 0 && earlier ? defaultMemoryInfo.barGap : 0);
        earlier = earlier || segment.bytes > 0;
    }
    return gaps;
}

} // namespace memorybar

// Takes new segments and animates towards them from the widths on screen. The segments are matched
// by index, so a caller has to keep their order; one that is new at the end grows from 0. The
// first set appears at once, without a tween.
void MemoryBar::setSegments(std::vector<MemoryBarSegment> segments)
{
    if (segments == _segments)
        return;
    // The tween starts from what is painted now.
    const double t = progress();
    // The old segments, the old `_from` values and `t` are all needed here, so this runs before
    // any of them is replaced. If a weight was moving from 100 to 200 and `t` is 0.25, it is
    // painted at 125, and the next tween starts from 125 without a jump.
    std::vector<double> weights;
    std::vector<double> gaps;
    const std::vector<double> oldGaps = memorybar::gapsOf(_segments);
    for (size_t i = 0; i < segments.size(); ++i) {
        const double to = i < _segments.size() ? double(_segments[i].bytes) : 0;
        const double from = i < _fromWeights.size() ? _fromWeights[i] : to;
        weights.push_back(from + (to - from) * t);
        const double gapTo = i < oldGaps.size() ? oldGaps[i] : 0;
        const double gapFrom = i < _fromGaps.size() ? _fromGaps[i] : gapTo;
        gaps.push_back(gapFrom + (gapTo - gapFrom) * t);
    }
    const bool first = _segments.empty();
    _segments = std::move(segments);
    // Nothing was painted as segments before, so start and target are made equal.
    if (first) {
        _fromWeights.clear();
        for (const MemoryBarSegment &segment : _segments)
            _fromWeights.push_back(double(segment.bytes));
        _fromGaps = memorybar::gapsOf(_segments);
        update();
        return;
    }
    _fromWeights = std::move(weights);
    _fromGaps = std::move(gaps);
    if (!_tween) {
        _tween = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultMemoryInfo.barDuration);
        connect(_tween.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    }
    // A finished tween rests at 1, so it is wound back to 0 first; the `_from` values above
    // already hold the painted state that belongs to 0.
    _tween->setValue(0);
    _tween->animateTo(1, defaultMemoryInfo.barDuration, kitcurves::legacy());
    update();
}

bool MemoryBar::showsEmptyTrack() const
{
    // Judged by the target bytes and not the animated ones, so the bar turns to the empty track as
    // soon as all targets are 0. It also holds for a bar without segments.
    return std::all_of(_segments.begin(), _segments.end(), [](const MemoryBarSegment &s) { return s.bytes < 1; });
}

// The rectangles of the current frame, one for each segment, or none for the empty track. The gaps
// are taken off the width first and the weights share the rest. At rest, a width of 202 with bytes
// 300 and 100 and a gap of 2 leaves 200: widths 150 and 50, the second starting at 152.
std::vector<QRectF> MemoryBar::segmentRects() const
{
    if (showsEmptyTrack())
        return {};
    const double t = progress();
    const std::vector<double> targetGaps = memorybar::gapsOf(_segments);
    std::vector<double> weights;
    std::vector<double> gaps;
    double totalWeight = 0;
    double totalGap = 0;
    for (size_t i = 0; i < _segments.size(); ++i) {
        const double to = double(_segments[i].bytes);
        const double from = i < _fromWeights.size() ? _fromWeights[i] : to;
        // Whole weights at every frame.
        weights.push_back(std::round(from + (to - from) * t));
        const double gapFrom = i < _fromGaps.size() ? _fromGaps[i] : targetGaps[i];
        gaps.push_back(gapFrom + (targetGaps[i] - gapFrom) * t);
        totalWeight += weights.back();
        totalGap += gaps.back();
    }
    std::vector<QRectF> rects;
    // Clamped, as a bar narrower than its gaps would otherwise get negative widths.
    const double room = std::max(0.0, width() - totalGap);
    double x = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        x += gaps[i];
        // The weights can sum to 0 while the targets do not, as in the first frame after an
        // all-zero state; the check avoids dividing by zero then.
        const double w = totalWeight > 0 ? room * weights[i] / totalWeight : 0;
        rects.emplace_back(x, 0, w, defaultMemoryInfo.barHeight);
        x += w;
    }
    return rects;
}

QSize MemoryBar::sizeHint() const
{
    return {200, int(defaultMemoryInfo.barHeight)};
}

void MemoryBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, width(), defaultMemoryInfo.barHeight);
    QPainterPath pill;
    pill.addRoundedRect(track, defaultMemoryInfo.barHeight / 2, defaultMemoryInfo.barHeight / 2);
    // The clip rounds the outer ends of the bar, while the segments stay plain rectangles with
    // straight inner edges.
    p.setClipPath(pill);
    if (showsEmptyTrack()) {
        p.fillRect(track, ColorExtension::opacity15(look().color(&colour::ColorScheme::primary)));
        return;
    }
    const std::vector<QRectF> rects = segmentRects();
    // A segment names a role of the colour scheme, not a fixed colour, so each paint uses the
    // colours of the current look.
    for (size_t i = 0; i < rects.size(); ++i)
        p.fillRect(rects[i], look().color(_segments[i].color));
}

MemoryDetailSheet::MemoryDetailSheet(std::shared_ptr<MemoryHolder> holder, Release onRelease, QWidget *parent)
    : View(parent)
    , _holder(std::move(holder))
    , _onRelease(std::move(onRelease))
    , _overview(new memorysheet::Overview)
    , _app(new FadeThroughBox(nullptr, Qt::AlignLeft | Qt::AlignTop))
    , _core(new FadeThroughBox(nullptr, Qt::AlignLeft | Qt::AlignTop))
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    column->addWidget(_overview);
    // Each section's height follows its rows while it cross-fades, and the
    // sections below move with it.
    for (FadeThroughBox *section : {_app, _core}) {
        auto *sized = new AnimatedSizeBox;
        sized->setChild(section);
        column->addWidget(sized);
    }
    column->addStretch(1);
    auto *scroll = new ScrollView;
    scroll->setWidget(body);
    _frame = new CommonScaffold(this, scroll, {.titleOf = [] { return currentAppLocalizations().memoryInfo(); }});
    column->setContentsMargins(16, int(ui::contentTopPadding(body)), 16, 20);
    // Needs `_frame`, so it cannot move above the scaffold's creation.
    refreshActions();
    connect(_holder.get(), &MemoryHolder::changed, this, [this] { apply(); });
    // The signal reports only later changes; the reading already in the holder has to be shown by
    // this call.
    apply();
}

MemoryDetailSheet::~MemoryDetailSheet() = default;

MemoryBar *MemoryDetailSheet::bar() const
{
    return _overview->bar();
}

// Rebuilds everything below the bar from the holder's snapshot. It runs on each new reading and on
// a change of look, since finished sections do not update themselves.
void MemoryDetailSheet::apply()
{
    const MemorySnapshot &snapshot = _holder->snapshot();
    const AppLocalizations &texts = currentAppLocalizations();
    _overview->setSnapshot(snapshot);
    _appRows = appMemoryRowsOf(snapshot);
    _coreRows = coreMemoryRowsOf(snapshot);
    _coreStats = snapshot.coreStats.has_value();
    // The empty text is never needed here, because appMemoryRowsOf() gives a row for any snapshot.
    _app->setChild(memorysheet::sectionOf(texts.app(), snapshot.app, _appRows, {}, look()), QStringLiteral("app"));
    // The key follows the presence of statistics, not their values: new figures keep "stats", and
    // only a core that comes or goes switches between "stats" and "none".
    _core->setChild(memorysheet::sectionOf(texts.core(), snapshot.core, _coreRows, texts.memoryCoreNotRunning(), look()),
                    _coreStats ? QStringLiteral("stats") : QStringLiteral("none"));
    _app->updateGeometry();
    _core->updateGeometry();
}

// Hands the frame its bar content anew. The button's loading state is a copy of `_releasing`, so
// this has to follow each change of that flag.
void MemoryDetailSheet::refreshActions()
{
    CommonScaffoldContent content{.title = currentAppLocalizations().memoryInfo()};
    content.barActions = {IconButtonData{.glyph = setupglyphs::broom(),
                                         .onPressed = Callback<void()>([this] { handleRelease(); }),
                                         .tooltip = currentAppLocalizations().releaseMemory(),
                                         .isLoading = _releasing}};
    _frame->setContent(std::move(content));
}

// Starts a release and a minimum busy time side by side. finishRelease() is called at the end of
// both, and the later call completes the run, so a quick release still shows the button busy for
// `kMinBusy`.
void MemoryDetailSheet::handleRelease()
{
    // A second press during a run is ignored; it would otherwise reset the state the first run
    // still waits on.
    if (_releasing)
        return;
    // The state is set before the timer and the task start, because a release that completes
    // without waiting reaches finishRelease() inside the spawn call.
    _releasing = true;
    _minElapsed = false;
    _released.reset();
    refreshActions();
    ui::FrameTicker::of(this).singleShot(kMinBusy, this, [this] {
        _minElapsed = true;
        finishRelease();
    });
    cells::spawn(runRelease(), QStringLiteral("release memory"));
}

QCoro::Task<> MemoryDetailSheet::runRelease()
{
    QPointer<MemoryDetailSheet> self(this);
    // The callback may be a lambda coroutine, which reads its captures from the closure. This copy
    // keeps the closure alive in the frame even if the sheet and `_onRelease` go away during the
    // wait.
    const Release release = _onRelease;
    std::optional<qint64> released;
    try {
        if (release) {
            auto releasing = release();
            released = co_await std::move(releasing);
        } else {
            // Without a callback the run counts as a success that freed nothing.
            released = qint64(0);
        }
    } catch (...) {
        // The exception stops here and leaves `released` empty, the value memoryReleaseNotice()
        // turns into its error text. It is logged before the check below, so a failure is recorded
        // even when the sheet is already closed.
        const std::exception_ptr failure = std::current_exception();
        commonPrint().log(QStringLiteral("releaseMemory error: ") + compactError(failure),
                          coreFailureLogLevel(failure));
    }
    if (!self)
        co_return;
    _released = released;
    finishRelease();
}

// Completes the run once the busy time is over and a result is there; an earlier call returns
// without effect.
void MemoryDetailSheet::finishRelease()
{
    if (!_releasing || !_minElapsed || !_released)
        return;
    // Built before `_released` is reset, as it reads the result from there.
    const MemoryNotice notice = memoryReleaseNotice(*_released);
    _releasing = false;
    _released.reset();
    refreshActions();
    BuildContextExtension::showNotifier(this, notice.text, notice.level);
}

QSize MemoryDetailSheet::sizeHint() const
{
    return _frame->sizeHint();
}

void MemoryDetailSheet::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // The frame sits in no layout, so it is stretched over the sheet by hand.
    _frame->setGeometry(rect());
}

void MemoryDetailSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
}

void MemoryDetailSheet::lookChanged()
{
    apply();
}
