/*
 * Shows the empty state of a page and cross-fades between that state, a shared no-results state
 * and the page's content. Heights are asked for from the outside in: the scroll geometry asks the
 * column, the column its items, and an item its child. The scroll view, and with it the items'
 * entrance, waits for the first show, and its existence is what hasBeenShown reports. Each change
 * of the switcher's inputs ends in refresh, which compares the wanted slot with the one shown and
 * either swaps the widgets at once or paints pictures of them until finishSwitch leaves the live
 * widget in place.
 */
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/style/feedback_style.h"

#include "app/l10n/l10n.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/widgets/boxes/snapshot.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"

#include <QPainter>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// A centred, wrapped plain text in a style of the look and a colour role.
class CentredText final : public ui::View
{
public:
    using StyleOf = ui::TextStyle (*)(const ui::TextTheme &);

    CentredText(QString text, StyleOf style, ui::ColorRole role, QWidget *parent = nullptr)
        : View(parent)
        , _text(std::move(text))
        , _style(style)
        , _role(role)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Painted, so named by its text for assistive technology.
        setAccessibleName(_text);
    }

    void setText(const QString &text)
    {
        if (text == _text)
            return;
        _text = text;
        setAccessibleName(_text);
        // Another text may wrap to another number of lines, so the parent has to ask for the
        // height again, not just repaint.
        updateGeometry();
        update();
    }

    [[nodiscard]] const QString &text() const { return _text; }

    // Measures with the same flags as paintEvent, so the height matches the lines that are really
    // drawn. The 100000 only leaves the text free to grow downwards, and a width of 0 or less is
    // measured as 1.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const QFontMetrics metrics(font());
        return metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), kFlags, _text).height();
    }

    // The width of 100000 keeps ordinary text from wrapping, so the hint is the text's natural
    // size and only breaks inside the text itself start new lines.
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return metrics.boundingRect(QRect(0, 0, 100000, 100000), kFlags, _text).size();
    }

protected:
    // Both measuring methods read font(), so the font is set here, already scaled, before the
    // geometry is declared stale. The colour needs no such step, as paintEvent reads it from the
    // look each time.
    void lookChanged() override
    {
        setFont(_style(look().textTheme()).font(look().textScale()));
        updateGeometry();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(look().color(_role));
        // A QString drawn this way is never read as markup.
        painter.drawText(rect(), kFlags, _text);
    }

private:
    static constexpr int kFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

    QString _text;
    StyleOf _style;
    ui::ColorRole _role;
};

ui::TextStyle titleStyle(const ui::TextTheme &theme)
{
    return theme.titleMedium;
}

ui::TextStyle messageStyle(const ui::TextTheme &theme)
{
    return theme.bodyMedium;
}

// The column inside its insets: the scroll view's content.
class Inset final : public ui::View
{
public:
    Inset(QWidget *column, QWidget *parent)
        : View(parent)
        , _column(column)
    {
        // NullStatus::showEvent finds this inset again as the column's parent widget, so the
        // column has to stay its direct child.
        column->setParent(this);
    }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        return _column->heightForWidth(std::max(0, width - 2 * defaultNullStatus.insetX))
            + 2 * defaultNullStatus.insetY;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        // The column reaches into the bottom inset by the items' rise, which
        // may reach below the last item's place.
        _column->setGeometry(defaultNullStatus.insetX, defaultNullStatus.insetY,
                             std::max(0, width() - 2 * defaultNullStatus.insetX),
                             std::max(0, height() - 2 * defaultNullStatus.insetY) + int(defaultNullStatus.offset));
    }

private:
    QWidget *_column;
};

} // namespace

NullStatusEnterItem::NullStatusEnterItem(std::chrono::milliseconds delay, QWidget *child, QWidget *parent)
    : View(parent)
    , _delay(delay)
    , _child(child)
{
    child->setParent(this);
    // Copying the child's policy also carries over its height-for-width flag, which the column
    // asks about when it sizes the button.
    setSizePolicy(child->sizePolicy());
}

NullStatusEnterItem::~NullStatusEnterItem() = default;

// The box's controller runs over the delay and the rise together, so the delay's share is cut off
// and the rest stretched to 0..1. With a delay of 60 ms and a rise of 300 ms the share is 60/360,
// about 0.167; a controller value of 0.5 then gives 0.333/0.833 = 0.4. During the delay the result
// would be negative and is clamped to 0.
double NullStatusEnterItem::progress() const
{
    if (!_box)
        return 1;
    const double total = double((_delay + defaultNullStatus.rise).count());
    const double from = double(_delay.count()) / total;
    return std::clamp((_box->controller().value() - from) / (1 - from), 0.0, 1.0);
}

QSize NullStatusEnterItem::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

int NullStatusEnterItem::heightForWidth(int width) const
{
    return childHeightForWidth(_child, width);
}

// Decides about the entrance on the first show only: once _skip holds a value, later shows return
// early and nothing plays again. A skipped item keeps its child directly inside itself, and _box
// stays null.
void NullStatusEnterItem::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    if (_skip)
        return;
    _skip = emptyillustration::skipsEntrance(this);
    if (*_skip || !_child)
        return;
    // Not skipped: the child rises through an enter box from here on. The
    // box reaches the rise's length further down, so that the child's
    // picture is not cut while it is still below its place.
    _box = new FadeSlideEnterBox(_delay, defaultNullStatus.offset, Qt::Vertical, this);
    _box->setGeometry(rect());
    // The holder stands between box and child so that placeChild can give the child its own
    // height, without the extra length of the rise that the box has.
    auto *holder = new QWidget;
    _child->setParent(holder);
    _box->setChild(holder);
    // Reparenting moves a widget to its new parent's origin, and its geometry now counts inside
    // the holder, so the child is placed anew.
    placeChild();
    _box->show();
}

void NullStatusEnterItem::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    placeChild();
}

// Gives the box the whole item and the child the item less the rise at the bottom. An item shorter
// than the rise gives its child a height of 0 instead of a negative one.
void NullStatusEnterItem::placeChild()
{
    const QRect own(0, 0, width(), std::max(0, height() - int(defaultNullStatus.offset)));
    if (_box)
        _box->setGeometry(rect());
    if (_child)
        _child->setGeometry(own);
}

// The vertical stack of enter items. The illustration must be set before any measuring or layout,
// since layOut reads it unchecked; the other items may be null and then take neither height nor
// gap.
class NullStatus::Column final : public ui::View
{
public:
    explicit Column(QWidget *parent)
        : View(parent)
    {
    }

    NullStatusEnterItem *illustration = nullptr;
    NullStatusEnterItem *title = nullptr;
    NullStatusEnterItem *message = nullptr;
    NullStatusEnterItem *button = nullptr;
    int illustrationGap = 16;

    [[nodiscard]] QList<NullStatusEnterItem *> items() const
    {
        QList<NullStatusEnterItem *> all;
        for (NullStatusEnterItem *item : {illustration, title, message, button}) {
            if (item)
                all.append(item);
        }
        return all;
    }

    // Each placed item overwrites y, so the last one decides. The rise is taken off again, as it
    // hangs below the content: a 160 px illustration, a gap of 16 and a title of 24 put the title
    // at 176 with a height of 36 for a rise of 12, and 211 + 1 - 12 = 200 = 160 + 16 + 24.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        int y = 0;
        layOut(width, [&](NullStatusEnterItem *, QRect r) { y = r.bottom() + 1 - int(defaultNullStatus.offset); });
        return y;
    }

    // Also needed without a resize, when a text, the illustration's side or the gap has changed;
    // the column's height may differ then, hence the updateGeometry.
    void relayout()
    {
        layOut(width(), [](NullStatusEnterItem *item, QRect r) { item->setGeometry(r); });
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        View::resizeEvent(event);
        relayout();
    }

private:
    // The one place where positions are worked out. The callable decides what happens to each
    // rectangle, so heightForWidth can measure and relayout can move the items by the same
    // arithmetic, without the two drifting apart.
    template <class Place>
    void layOut(int width, Place place) const
    {
        int y = 0;
        // Each item reaches its rise's length below its place (over the
        // gap under it): see NullStatusEnterItem.
        auto centred = [&](NullStatusEnterItem *item, int w, int h) {
            place(item, QRect((width - w) / 2, y, w, h + int(defaultNullStatus.offset)));
            // Only the item's own height counts here, so the next gap starts at the real bottom
            // edge and the rectangles may overlap.
            y += h;
        };
        const QSize art = illustration->sizeHint();
        centred(illustration, art.width(), art.height());
        if (title) {
            y += illustrationGap;
            centred(title, width, title->heightForWidth(width));
        }
        if (message) {
            y += 8;
            centred(message, width, message->heightForWidth(width));
        }
        if (button) {
            y += 24;
            const QSize hint = button->sizeHint();
            const int w = std::min(width, hint.width());
            // A button narrowed to the column may wrap and need more height than its hint, so the
            // larger of the two is taken.
            const int h = button->hasHeightForWidth() ? std::max(hint.height(), button->heightForWidth(w))
                                                      : hint.height();
            centred(button, w, h);
        }
    }
};

NullStatus::NullStatus(NullStatusContent content, QWidget *button, QWidget *parent)
    : View(parent)
    , _content(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _column = new Column(nullptr);
    _illustration = new EmptyIllustration(_content.illustration, 160);
    _column->illustration = new NullStatusEnterItem(0ms, _illustration, _column);
    if (_content.title) {
        _column->title = new NullStatusEnterItem(
            60ms, new CentredText(*_content.title, titleStyle, &colour::ColorScheme::onSurface), _column);
    }
    if (_content.message) {
        _column->message = new NullStatusEnterItem(
            120ms, new CentredText(*_content.message, messageStyle, &colour::ColorScheme::onSurfaceVariant), _column);
    }
    if (button) {
        // The button follows the last text by 60 ms: it takes the message's delay of 120 ms when
        // there is no message.
        _column->button = new NullStatusEnterItem(_content.message ? 180ms : 120ms, button, _column);
    }
    auto *inset = new Inset(_column, this);
    // Qt shows children that are not hidden together with their parent, so without this the items
    // would begin their entrance before the scroll view exists. showEvent shows the inset once it
    // is in the view.
    inset->hide();
    // A title or message that is a message of the catalogue follows the
    // language.
    onTexts([this] {
        NullStatusContent now = _content;
        if (now.title)
            now.title = relabel(*now.title);
        if (now.message)
            now.message = relabel(*now.message);
        if (!(now == _content))
            setContent(now);
    });
    onScope<ui::ViewSizeScope>(
        [this](const QSizeF &size) {
            // A height that is not positive, such as the -1 of a default QSizeF, means the size is
            // not known and counts as not compact.
            setCompact(size.height() > 0 && size.height() < defaultNullStatus.compactBelowHeight);
        },
        QSizeF());
}

// Members are destroyed before QObject deletes the children, so _controller would go first if the
// view were left to its parent. Before the first show _scroll is null and the delete does nothing.
NullStatus::~NullStatus()
{
    // The view goes before the controller it scrolls by.
    delete _scroll;
}

QList<NullStatusEnterItem *> NullStatus::items() const
{
    return _column->items();
}

int NullStatus::illustrationGap() const
{
    return _column->illustrationGap;
}

void NullStatus::setContent(const NullStatusContent &content)
{
    if (content == _content)
        return;
    // The pieces are made once; a new text or picture goes into them.
    if (_column->title && content.title)
        static_cast<CentredText *>(_column->title->child())->setText(*content.title);
    // The cast holds because the constructor puts nothing but a CentredText into this item, and
    // child() still points to it after the entrance has moved it into a holder.
    if (_column->message && content.message)
        static_cast<CentredText *>(_column->message->child())->setText(*content.message);
    _illustration->setIllustration(content.illustration);
    _content = content;
    _column->relayout();
    place();
}

// The side and the gap change together, 160 with 16 or 120 with 12. Both alter the column's
// height, so the column is laid out again before the scroll view is placed from it.
void NullStatus::setCompact(bool compact)
{
    if (compact == _compact && _illustration->side() == (compact ? 120 : 160))
        return;
    _compact = compact;
    _illustration->setSide(compact ? 120 : 160);
    _column->illustrationGap = compact ? 12 : 16;
    _column->relayout();
    place();
}

// The box is the column plus its insets, capped by this widget's own size. Content taller than the
// widget therefore gets the full height, starts at y = 0 and scrolls.
QRect NullStatus::scrollGeometry() const
{
    const int columnWidth
        = std::max(0, std::min(int(defaultNullStatus.maxColumnWidth), width() - 2 * defaultNullStatus.insetX));
    const int boxWidth = std::min(width(), columnWidth + 2 * defaultNullStatus.insetX);
    const int boxHeight = std::min(height(), _column->heightForWidth(columnWidth) + 2 * defaultNullStatus.insetY);
    // Aligned at (0, −0.2): centred across, a tenth of the free height above
    // the middle.
    const int x = (width() - boxWidth) / 2;
    // An alignment of -0.2 puts (1 - 0.2) / 2 = 0.4 of the free height above the box: with 200 px
    // free it starts at 80, not at 100.
    const int y = int(std::lround((height() - boxHeight) * 0.4));
    return QRect(x, y, boxWidth, boxHeight);
}

void NullStatus::place()
{
    if (_scroll)
        _scroll->setGeometry(scrollGeometry());
}

void NullStatus::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    if (_scroll)
        return;
    // Made once the widget is in its tree, so that a snap sheet above is
    // found: then the view shares its drags with the sheet.
    _controller = sheetScrollController(this);
    _scroll = new ScrollView(this, _controller.get());
    auto *inset = _column->parentWidget();
    _scroll->setWidget(inset);
    inset->show();
    place();
    _scroll->show();
}

void NullStatus::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place();
}

namespace {

// Built anew on each call, so the text is in the language current at that moment; the switcher
// calls it again when texts change.
NullStatusContent noResultsContent()
{
    return {.title = currentAppLocalizations().noSearchResults(), .illustration = NullStatusIllustration::search};
}

} // namespace

NullStatusSwitcher::NullStatusSwitcher(NullStatus *nullStatus, QWidget *child, NullStatusSwitcherState state,
                                       bool holdEmpty, QWidget *parent)
    : View(parent)
    , _state(state)
    , _loaded(!state.loading)
    , _nullStatus(nullStatus)
    , _child(child)
{
    // Hidden explicitly, so that neither appears with the switcher by itself; refresh and
    // finishSwitch alone bring a slot's widget up. Either pointer may be null.
    for (QWidget *w : {static_cast<QWidget *>(nullStatus), child}) {
        if (!w)
            continue;
        w->setParent(this);
        w->hide();
    }
    // The hold applies only to a state that is loaded and empty at construction. If items arrive
    // after 100 ms, slot() still answers empty until the 400 ms are over, and the refresh below
    // then switches to the content.
    if (holdEmpty && _loaded && state.isEmpty) {
        _holding = true;
        // Dropped with the switcher, so a hold never outlives it.
        ui::FrameTicker::of(this).singleShot(defaultNullStatus.hold, this, [this] {
            _holding = false;
            refresh();
        });
    }
    refresh();
    onTexts([this] {
        if (_noResults)
            _noResults->setContent(noResultsContent());
    });
}

NullStatusSwitcher::~NullStatusSwitcher() = default;

// Loading counts only until the first loaded state. A later reload leaves _loaded set, so the page
// keeps its slot instead of going blank.
void NullStatusSwitcher::setState(const NullStatusSwitcherState &state)
{
    _state = state;
    _loaded = _loaded || !state.loading;
    refresh();
}

// The order matters: an empty search is tested before the hold, so it shows no results even while
// the hold runs, whereas content has to wait for the hold to end.
std::optional<NullStatusSwitcher::Slot> NullStatusSwitcher::slot() const
{
    if (!_loaded)
        return std::nullopt;
    if (_state.isEmpty && _state.isSearching)
        return Slot::noResults;
    if (_state.isEmpty || _holding)
        return Slot::empty;
    return Slot::content;
}

QWidget *NullStatusSwitcher::current() const
{
    return _shown ? held(*_shown) : nullptr;
}

QWidget *NullStatusSwitcher::held(Slot slot) const
{
    switch (slot) {
    case Slot::empty:
        return _nullStatus;
    case Slot::noResults:
        return _noResults;
    case Slot::content:
        return _child;
    }
    return nullptr;
}

// The only place that makes the no-results state; held() just looks it up and gives null until
// then.
QWidget *NullStatusSwitcher::widgetOf(Slot slot)
{
    if (slot == Slot::noResults && !_noResults) {
        _noResults = new NullStatus(noResultsContent(), nullptr, this);
        _noResults->hide();
    }
    return held(slot);
}

QSize NullStatusSwitcher::sizeHint() const
{
    QWidget *shown = current();
    return shown ? shown->sizeHint() : QSize(0, 0);
}

int NullStatusSwitcher::heightForWidth(int width) const
{
    QWidget *shown = current();
    if (!shown)
        return 0;
    return shown->hasHeightForWidth() ? shown->heightForWidth(width) : shown->sizeHint().height();
}

bool NullStatusSwitcher::isSwitching() const
{
    return _inController && _inController->isRunning();
}

// Moves from the shown slot to the wanted one and does nothing when they are equal, so it may be
// called after any change. A change during a running switch starts a new one from the picture on
// screen.
void NullStatusSwitcher::refresh()
{
    const std::optional<Slot> next = slot();
    if (next == _shown)
        return;
    // Read before _shown changes, because current() follows _shown.
    QWidget *old = current();
    const std::optional<Slot> previous = _shown;
    _shown = next;
    updateGeometry();
    QWidget *incoming = next ? widgetOf(*next) : nullptr;
    if (incoming)
        incoming->setGeometry(rect());

    // The first slot after loading, a hidden switcher and motion reduced to zero all swap at once.
    // That path also ends a switch still running, through finishSwitch.
    const bool animate = previous && old && isVisible() && ui::motionDuration(defaultNullStatus.in) > 0ms;
    if (!animate) {
        finishSwitch();
        if (old && old != incoming)
            old->hide();
        if (incoming)
            incoming->show();
        return;
    }
    // What is painted now leaves: the old slot, or the picture of a switch
    // that has not ended.
    _outgoing = isSwitching() ? snapshotOf(this) : snapshotOf(old);
    old->hide();
    // An empty state shown for the first time enters by its own staggered
    // items, live; anything else enters as a picture and is shown live at
    // the end.
    const auto *status = dynamic_cast<NullStatus *>(incoming);
    // Asked before show(), which makes the scroll view and so turns hasBeenShown true. The live
    // widget lies above the outgoing picture, since Qt paints a parent before its children.
    const bool entersItself = status && !status->hasBeenShown();
    if (incoming && entersItself) {
        _incoming = QPixmap();
        incoming->show();
    } else if (incoming) {
        incoming->hide();
        _incoming = snapshotOf(incoming);
    }
    ui::FrameTicker &frames = ui::FrameTicker::of(this);
    // The curves are built on references to the controllers, so they go before the controllers are
    // replaced.
    _in.reset();
    _out.reset();
    _inController = std::make_unique<ui::AnimationController>(frames, defaultNullStatus.in);
    _outController = std::make_unique<ui::AnimationController>(frames, defaultNullStatus.in, defaultNullStatus.out);
    // The leaving picture starts whole, at opacity and scale 1, and reverse() takes it down from
    // there.
    _outController->setValue(1);
    _in = std::make_unique<ui::CurvedAnimation>(*_inController, kitcurves::emphasizedDecelerate(), kitcurves::easeIn());
    _out = std::make_unique<ui::CurvedAnimation>(*_outController, kitcurves::emphasizedDecelerate(),
                                                 kitcurves::easeIn());
    connect(_inController.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    connect(_outController.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    // The incoming run alone decides when the switch ends; isSwitching and paintEvent go by the
    // same controller.
    connect(_inController.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::completed)
            finishSwitch();
    });
    _outController->reverse();
    _inController->forward();
    update();
}

// May run inside the controller's own statusChanged signal, so it stops the controller but does
// not destroy it; the next refresh replaces it. The pictures are dropped and the shown slot's live
// widget takes their place.
void NullStatusSwitcher::finishSwitch()
{
    if (_inController)
        _inController->stop();
    _outgoing = QPixmap();
    _incoming = QPixmap();
    if (QWidget *shown = current()) {
        shown->setGeometry(rect());
        shown->show();
    }
    update();
}

// Hidden slots are resized too, so each has the right size when it is next pictured or shown.
void NullStatusSwitcher::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    for (QWidget *w : {static_cast<QWidget *>(_nullStatus.data()), _child.data(),
                       static_cast<QWidget *>(_noResults.data())}) {
        if (w)
            w->setGeometry(rect());
    }
}

void NullStatusSwitcher::paintEvent(QPaintEvent *)
{
    if (!isSwitching())
        return;
    QPainter painter(this);
    // One value drives both effects: at t = 0 the picture is transparent at switchScale, at t = 1
    // opaque at full size, and at 0.5 its scale is midway between switchScale and 1.
    auto paintAt = [&](const QPixmap &pixmap, double t) {
        paintChildSnapshot(
            painter, pixmap, rect(),
            ChildPaint{.opacity = t, .scale = defaultNullStatus.switchScale + (1 - defaultNullStatus.switchScale) * t});
    };
    paintAt(_outgoing, _out->value());
    paintAt(_incoming, _in->value());
}
