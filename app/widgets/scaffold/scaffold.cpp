#include "app/widgets/scaffold/scaffold.h"

#include "app/icons/icon_theme.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons.h"
#include "app/widgets/chip.h"
#include "app/widgets/inherited.h"
#include "app/widgets/kit_curves.h"
#include "app/widgets/loading.h"
#include "app/widgets/scaffold/actions.h"
#include "app/widgets/scaffold/actions_row.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/widgets/scaffold/keyword_chips.h"
#include "app/widgets/scaffold/search_field.h"
#include "app/widgets/scaffold/search_mode.h"
#include "app/widgets/scaffold/window_controls.h"
#include "app/widgets/scroll.h"
#include "app/widgets/sheet_header.h"
#include "app/widgets/sheet_navigator.h"
#include "app/widgets/sortable.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/animation.h"
#include "platform/ui/curves.h"
#include "platform/ui/focus_highlight.h"
#include "platform/ui/frame_ticker.h"
#include "platform/ui/motion.h"
#include "platform/ui/navigation.h"
#include "platform/ui/navigator.h"
#include "platform/ui/pop_scope.h"
#include "platform/ui/route.h"
#include "platform/ui/scroll_position.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace std::chrono_literals;

namespace scaffold_detail {

constexpr int kLoadingLineHeight = 4;
constexpr double kScrimExtension = 16;
constexpr int kChipPadding = 16;
constexpr int kBottomSheetChipTop = 68;
constexpr int kBottomSheetBar = 68;
constexpr int kFabMargin = 16;
constexpr int kDockedSearchPadding = 16;
constexpr std::chrono::milliseconds kSortFade{200};
constexpr std::chrono::milliseconds kFabLoading{400};
constexpr std::chrono::milliseconds kFillChange{200};

// The search theme's bar colour.
QColor searchingBackgroundOf(const ui::Look &look)
{
    return look.isDark() ? QColor(0xFF212121) : QColor(Qt::white);
}

bool mobileViewOf(const QWidget *context)
{
    // A frame outside any window with a view size, and without the
    // application's source, counts as the desktop layout.
    try {
        return ui::isMobileView(context);
    } catch (const std::logic_error &) {
        return false;
    }
}

int heightAt(const QWidget *widget, int width)
{
    if (!widget) {
        return 0;
    }
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// The widget drawn on a clear pixmap, without the window's background
// behind it: what a fade paints in its place.
QPixmap snapshotOf(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap pixmap(widget->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

// The bar button look of the leading button: a single tonal button of the
// bar size under an elastic press.
QWidget *barButtonOf(const IconButtonData &data)
{
    auto *theme = new TonalButtonTheme(false, TonalButtonSize::bar);
    theme->setChild(new ElasticButton(true, new AppBarActionButton(nullptr, data)));
    return theme;
}

IconButtonData iconAction(const Glyph &glyph, const QString &tooltip, std::function<void()> onPressed)
{
    IconButtonData data;
    data.glyph = glyph;
    data.tooltip = tooltip;
    data.onPressed = Callback<void()>(std::move(onPressed));
    return data;
}

// One elided line of the title, from the look's large title style (4
// points smaller and centred in a bottom sheet).
class BarTitle final : public ui::View
{
public:
    explicit BarTitle(QWidget *parent)
        : View(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void set(const QString &text, bool inBottomSheet)
    {
        if (text == _text && inBottomSheet == _inBottomSheet) {
            return;
        }
        _text = text;
        _inBottomSheet = inBottomSheet;
        update();
    }
    [[nodiscard]] const QString &text() const { return _text; }

    [[nodiscard]] QSize sizeHint() const override { return {80, 32}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ui::Look &l = look();
        ui::TextStyle style = l.textTheme().titleLarge;
        if (_inBottomSheet) {
            style = style.adjustSize(-4);
        }
        painter.setFont(style.font(l.textScale()));
        painter.setPen(l.color(&colour::ColorScheme::onSurface));
        const QString shown = painter.fontMetrics().elidedText(_text, Qt::ElideRight, width());
        const Qt::Alignment align = _inBottomSheet ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter);
        painter.drawText(rect(), int(QStyle::visualAlignment(layoutDirection(), align)), shown);
    }

private:
    QString _text;
    bool _inBottomSheet = false;
};

// The leading slot: one button centred in a fixed width. In sort mode it
// fades out and is inert at once.
class LeadingSlot final : public ui::View
{
public:
    explicit LeadingSlot(QWidget *parent)
        : View(parent)
    {
    }

    void setButton(QWidget *button)
    {
        if (_button) {
            _button->hide();
            _button->deleteLater();
        }
        _button = button;
        if (button) {
            button->setParent(this);
            button->show();
        }
        place();
    }
    [[nodiscard]] QWidget *button() const { return _button; }

    void setLeadingHidden(bool hidden)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, hidden);
        setFocusPolicy(Qt::NoFocus);
        setEnabled(!hidden);
        if (hidden == _hidden) {
            return;
        }
        _hidden = hidden;
        ensureController();
        _opacity->animateTo(hidden ? 0 : 1, ui::motionDuration(kSortFade));
    }
    [[nodiscard]] bool isLeadingHidden() const { return _hidden; }
    [[nodiscard]] double opacity() const { return _opacity ? _opacity->value() : 1; }

private:
    void ensureController()
    {
        if (!_opacity) {
            _opacity = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), kSortFade);
            _opacity->setValue(1);
            QObject::connect(_opacity.get(), &ui::Animation::valueChanged, this, [this](double) { paintFade(); });
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override
    {
        if (!_opacity || !_button || _button->isVisible()) {
            return;
        }
        const double opacity = _opacity->value();
        if (opacity <= 0) {
            return;
        }
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.drawPixmap(_button->geometry().topLeft(), _snapshot);
    }

    void place()
    {
        if (!_button) {
            return;
        }
        const QSize size = _button->sizeHint();
        _button->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                             size.height());
    }

    // The live button shows only at full opacity; while the fade runs its
    // snapshot is painted.
    void paintFade()
    {
        if (!_button) {
            return;
        }
        const double opacity = _opacity->value();
        if (opacity >= 1) {
            _button->show();
        } else if (_button->isVisible()) {
            _snapshot = snapshotOf(_button);
            _button->hide();
        }
        update();
    }

    QPointer<QWidget> _button;
    std::unique_ptr<ui::AnimationController> _opacity;
    QPixmap _snapshot;
    bool _hidden = false;
};

// The bar: leading slot, title (or search field) and actions row, on the
// search colour while searching outside bottom sheets.
class AppBar final : public ui::View
{
public:
    explicit AppBar(QWidget *parent)
        : View(parent)
        , leading(new LeadingSlot(this))
        , title(new BarTitle(this))
        , actions(new AppBarActionsRow(this))
    {
    }

    LeadingSlot *leading;
    BarTitle *title;
    QPointer<QWidget> titleWidget;
    QPointer<QLineEdit> searchLine;
    AppBarActionsRow *actions;
    bool compact = false;
    bool inBottomSheet = false;
    bool hasLeading = false;
    int leftPadding = 0;

    // The bar's surface: the search colour while searching outside bottom
    // sheets, none otherwise; a change runs 200 ms.
    void setFill(std::optional<QColor> fill)
    {
        const QColor target = fill.value_or(QColor(Qt::transparent));
        if (target == _fillTo) {
            return;
        }
        _fillFrom = currentFill();
        _fillTo = target;
        if (!_fillRun) {
            _fillRun = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), kFillChange);
            QObject::connect(_fillRun.get(), &ui::Animation::valueChanged, this, [this](double) { update(); });
        }
        _fillRun->setValue(0);
        _fillRun->animateTo(1, ui::motionDuration(kFillChange));
        update();
    }
    [[nodiscard]] QColor currentFill() const
    {
        const double t = _fillRun ? _fillRun->value() : 1;
        if (t >= 1) {
            return _fillTo;
        }
        // From and to a clear surface only the alpha moves.
        const QColor from = _fillFrom.alpha() ? _fillFrom : QColor(_fillTo.red(), _fillTo.green(), _fillTo.blue(), 0);
        const QColor to = _fillTo.alpha() ? _fillTo : QColor(from.red(), from.green(), from.blue(), 0);
        const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                      mix(from.alpha(), to.alpha()));
    }

    // How far a later route covers the route hosting the page's sheet: the
    // actions fade out by as much, painted from a snapshot while covered.
    void setCover(double cover)
    {
        cover = std::clamp(cover, 0.0, 1.0);
        if (cover <= 0) {
            _coverSnapshot = QPixmap();
            if (_covered) {
                _covered = false;
                actions->show();
            }
        } else if (!_covered) {
            _coverSnapshot = actions->isVisible() ? snapshotOf(actions) : QPixmap();
            _covered = true;
            actions->hide();
        }
        _cover = cover;
        update();
    }
    [[nodiscard]] double cover() const { return _cover; }

    void place()
    {
        const QRect inner = rect().adjusted(leftPadding, 0, 0, 0);
        const int h = height();
        const int leadWidth = int(appBarLeadingWidth(compact));
        const int startGap = int(spaceOf(AppBarActionEdge::container, compact));
        const int actionsWidth = std::min(actions->sizeHint().width(), inner.width());
        const auto put = [&](QWidget *widget, QRect logical) {
            logical.translate(inner.left(), 0);
            widget->setGeometry(QStyle::visualRect(layoutDirection(), inner, logical));
        };
        leading->setVisible(hasLeading);
        if (hasLeading) {
            put(leading, QRect(0, 0, leadWidth, h));
        }
        const int titleStart = hasLeading ? leadWidth : startGap;
        const int titleEnd = inner.width() - actionsWidth;
        QRect titleBox(titleStart, 0, std::max(0, titleEnd - titleStart - (actionsWidth ? 0 : startGap)), h);
        if (inBottomSheet) {
            // Centred on the whole bar, as far as the sides leave room.
            const int side = std::max(titleStart, inner.width() - titleEnd);
            titleBox = QRect(side, 0, std::max(0, inner.width() - 2 * side), h);
        }
        QWidget *shownTitle = searchLine ? static_cast<QWidget *>(searchLine.data())
                              : titleWidget ? titleWidget.data()
                                            : static_cast<QWidget *>(title);
        title->setVisible(shownTitle == title);
        if (titleWidget) {
            titleWidget->setVisible(shownTitle == titleWidget);
        }
        if (shownTitle == titleWidget && titleWidget) {
            const int th = std::min(h, heightAt(titleWidget, titleBox.width()));
            titleBox = QRect(titleBox.left(), (h - th) / 2, titleBox.width(), th);
        }
        put(shownTitle, titleBox);
        put(actions, QRect(inner.width() - actionsWidth, 0, actionsWidth, h));
    }

protected:
    bool event(QEvent *event) override
    {
        // The actions row or the title widget asked for another size.
        if (event->type() == QEvent::LayoutRequest) {
            place();
        }
        return View::event(event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (const QColor fill = currentFill(); fill.alpha() > 0) {
            painter.fillRect(rect(), fill);
        }
        if (_covered && !_coverSnapshot.isNull() && _cover < 1) {
            painter.setOpacity(1 - _cover);
            painter.drawPixmap(actions->geometry().topLeft(), _coverSnapshot);
        }
    }

private:
    double _cover = 0;
    bool _covered = false;
    QPixmap _coverSnapshot;
    QColor _fillFrom = QColor(Qt::transparent);
    QColor _fillTo = QColor(Qt::transparent);
    std::unique_ptr<ui::AnimationController> _fillRun;
};

// The app-bar slot: the bar, and the loading line along its bottom edge.
class BarSlot final : public ui::View
{
public:
    explicit BarSlot(QWidget *parent)
        : View(parent)
        , bar(new AppBar(this))
        , loadingLine(new LinearProgressBar(this))
    {
        loadingLine->hide();
    }

    AppBar *bar;
    LinearProgressBar *loadingLine;
    int slotHeight = 64;

    [[nodiscard]] QSize sizeHint() const override { return {360, slotHeight}; }
    [[nodiscard]] int heightForWidth(int) const override { return slotHeight; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        bar->setGeometry(rect());
        bar->place();
        loadingLine->setGeometry(0, height() - kLoadingLineHeight, width(), kLoadingLineHeight);
        loadingLine->raise();
    }
};

// The bar slot below the window's top inset, for the floating header.
class BarArea final : public ui::View
{
public:
    BarArea(QWidget *parent, BarSlot *slot)
        : View(parent)
        , _slot(slot)
    {
        slot->setParent(this);
        slot->show();
    }

    int top = 0;

    [[nodiscard]] QSize sizeHint() const override { return {360, top + _slot->slotHeight}; }
    [[nodiscard]] int heightForWidth(int) const override { return top + _slot->slotHeight; }

protected:
    void resizeEvent(QResizeEvent *) override { _slot->setGeometry(0, top, width(), _slot->slotHeight); }

private:
    BarSlot *_slot;
};

// The content column: the keyword chips (when there are any) below the
// bar's room, then the body.
class ContentColumn final : public ui::View
{
public:
    explicit ContentColumn(QWidget *parent)
        : View(parent)
        , chips(new KeywordChips(this))
        , bodyHost(new ui::View(this))
    {
        chips->hide();
    }

    KeywordChips *chips;
    ui::View *bodyHost;
    QPointer<QWidget> body;
    int top = 0;
    int chipTop = kChipPadding;
    bool shrinkWrap = false;
    // The page's background; the look's surface when none.
    std::optional<QColor> background;

    [[nodiscard]] int bodyTop(int width) const
    {
        if (!chips->isVisibleTo(this)) {
            return 0;
        }
        const int chipWidth = std::max(0, width - 2 * kChipPadding);
        return top + chipTop + chips->heightForWidth(chipWidth) + kChipPadding;
    }
    [[nodiscard]] int heightForWidth(int width) const override { return bodyTop(width) + heightAt(body, width); }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QSize inner = body ? body->sizeHint() : QSize(0, 0);
        return {inner.width(), heightForWidth(std::max(inner.width(), 1))};
    }

    void place()
    {
        const int w = width();
        if (chips->isVisibleTo(this)) {
            const int chipWidth = std::max(0, w - 2 * kChipPadding);
            chips->setGeometry(kChipPadding, top + chipTop, chipWidth, chips->heightForWidth(chipWidth));
        }
        const int y = bodyTop(w);
        bodyHost->setGeometry(0, y, w, std::max(0, height() - y));
        if (body) {
            body->setGeometry(bodyHost->rect());
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override
    {
        if (!shrinkWrap) {
            QPainter(this).fillRect(rect(), background.value_or(look().color(&colour::ColorScheme::surface)));
        }
    }
};

// The floating button made of the primary action: the action's glyph and
// tooltip; while the action loads it fades and shrinks to nothing (400 ms,
// the scale on the back curve) and takes no clicks, and returns the same way.
class PrimaryActionFab final : public ui::View
{
public:
    PrimaryActionFab(QWidget *parent, const IconButtonData &action)
        : View(parent)
    {
        // The action's glyph is drawn filled.
        new IconTheme(this, IconThemeData{.fill = 1});
        setAction(action);
    }

    void setAction(const IconButtonData &action)
    {
        if (_button && action.glyph == _action.glyph && action.tooltip == _action.tooltip
            && action.onPressed == _action.onPressed) {
            _action = action;
            setLoading(action.isLoading);
            return;
        }
        _action = action;
        delete _button;
        _button = new CommonFloatingActionButton(action.glyph, action.tooltip,
                                                 [this] {
                                                     if (_action.onPressed && !_action.isLoading) {
                                                         _action.onPressed();
                                                     }
                                                 },
                                                 this);
        _button->setGeometry(rect());
        _button->setVisible(!action.isLoading);
        _loading = action.isLoading;
        setAttribute(Qt::WA_TransparentForMouseEvents, _loading);
        if (_shown) {
            _shown->setValue(_loading ? 0 : 1);
        }
        updateGeometry();
    }

    [[nodiscard]] CommonFloatingActionButton *button() const { return _button; }
    std::function<void()> onResize;
    [[nodiscard]] double shownValue() const { return _shown ? _shown->value() : (_loading ? 0 : 1); }
    [[nodiscard]] double scale() const { return backCurve()(shownValue()); }

    [[nodiscard]] QSize sizeHint() const override { return _button ? _button->sizeHint() : QSize(); }

protected:
    bool event(QEvent *event) override
    {
        // The button's label collapsed or grew: the slot takes its size now.
        if (event->type() == QEvent::LayoutRequest && onResize) {
            onResize();
        }
        return View::event(event);
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (_button) {
            _button->setGeometry(rect());
        }
    }
    void showEvent(QShowEvent *event) override
    {
        View::showEvent(event);
        ensureController();
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!_button || _button->isVisible() || _snapshot.isNull()) {
            return;
        }
        const double value = shownValue();
        if (value <= 0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(std::clamp(value, 0.0, 1.0));
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        const double s = std::max(0.0, scale());
        painter.scale(s, s);
        painter.translate(-centre);
        painter.drawPixmap(0, 0, _snapshot);
    }

private:
    static const ui::Curve &backCurve()
    {
        static const ui::Curve curve = ui::curves::cubic(0.68, -0.55, 0.265, 1.55);
        return curve;
    }

    void ensureController()
    {
        if (_shown) {
            return;
        }
        _shown = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), kFabLoading);
        _shown->setValue(_loading ? 0 : 1);
        QObject::connect(_shown.get(), &ui::Animation::valueChanged, this, [this](double value) {
            if (value >= 1 && !_loading && _button) {
                _button->show();
            }
            update();
        });
    }

    void setLoading(bool loading)
    {
        if (loading == _loading) {
            return;
        }
        _loading = loading;
        setAttribute(Qt::WA_TransparentForMouseEvents, loading);
        ensureController();
        if (_button && _button->isVisible()) {
            _snapshot = snapshotOf(_button);
        } else if (_button && _snapshot.isNull()) {
            _snapshot = snapshotOf(_button);
        }
        if (_button) {
            _button->hide();
        }
        _shown->animateTo(loading ? 0 : 1, ui::motionDuration(kFabLoading));
        if (!loading && _shown->value() >= 1 && _button) {
            _button->show();
        }
        update();
    }

    IconButtonData _action;
    QPointer<CommonFloatingActionButton> _button;
    std::unique_ptr<ui::AnimationController> _shown;
    QPixmap _snapshot;
    bool _loading = false;
};

// The floating-button slot: the button inside the extended-label scope.
class FabHost final : public ui::View
{
public:
    explicit FabHost(QWidget *parent)
        : View(parent)
        , extended(new CommonScaffoldFabExtendedProvider(this, true))
    {
    }

    CommonScaffoldFabExtendedProvider *extended;
    QPointer<QWidget> child;
    // The button asked for another size (its label collapsing or growing).
    std::function<void()> onResize;

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && onResize) {
            onResize();
        }
        return View::event(event);
    }

    [[nodiscard]] QSize sizeHint() const override { return child ? child->sizeHint() : QSize(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (child) {
            child->setGeometry(rect());
        }
    }
};

// The docked search bar with its padding: 16 at the sides, the window's
// bottom inset + 16 below.
class DockedSearchBox final : public ui::View
{
public:
    explicit DockedSearchBox(SearchField *field)
        : _field(field)
    {
        field->setParent(this);
    }
    int bottom = 0;
    [[nodiscard]] QSize sizeHint() const override
    {
        return {SearchField::kHeight, SearchField::kHeight + kDockedSearchPadding + bottom};
    }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _field->setGeometry(kDockedSearchPadding, 0, std::max(0, width() - 2 * kDockedSearchPadding),
                            SearchField::kHeight);
    }

private:
    SearchField *_field;
};

} // namespace scaffold_detail

using namespace scaffold_detail;

struct CommonScaffold::Private
{
    CommonScaffold *q;
    CommonScaffoldContent content;
    QPointer<QWidget> body;

    AppBarState appBar;
    bool loading = false;
    bool sorting = false;
    bool fabExtended = true;
    QStringList keywords;
    QString searchText;

    FramePlacement placement;
    FrameShape shape;
    bool mobileView = false;
    int osMajorVersion = 0;
    double outerBottomInset = 0;
    QMarginsF safeArea;
    bool built = false;

    ContentColumn *column = nullptr;
    BarSlot *barSlot = nullptr;
    QPointer<FloatingHeader> header;
    QPointer<BarArea> barArea;
    double headerSolid = -1;
    QPointer<FloatingHeaderBody> sheetBody;
    QPointer<SearchField> docked;
    SheetOverhangLift *fabLift = nullptr;
    FabHost *fabHost = nullptr;
    QPointer<PrimaryActionFab> primaryFab;

    ui::DockedPageScope *dockedScope = nullptr;
    ui::BottomInsetScope *bottomScope = nullptr;
    ui::FloatingBarScope *barScope = nullptr;
    ui::FloatingBarScope *bodyBarScope = nullptr;
    ui::SafeAreaScope *bodySafeArea = nullptr;
    QPointer<ui::TopInsetScope> topInset;
    SortModeScope *sortScope = nullptr;
    QPointer<ui::BackLayerScope> backLayer;
    bool closingLayer = false;

    QPointer<ui::Route> watchedRoute;
    QPointer<ui::Navigator> watchedNavigator;
    QMetaObject::Connection routeLink;
    QMetaObject::Connection historyLink;
    QPointer<ui::Animation> watchedCover;
    QMetaObject::Connection coverLink;
    QList<QPointer<QObject>> watchedScrolls;
    bool readPending = false;
    bool reportPending = false;
    bool reportWanted = false;
    QStringList shownKeywords;
    bool chipsBuilt = false;
    std::optional<std::pair<FrameLeading, bool>> leadingKey;

    [[nodiscard]] FrameInputs inputs() const
    {
        return {.hasActions = content.sortable || content.primaryAction || !content.barActions.isEmpty()
                              || !content.menuItems.isEmpty() || !content.actions.isEmpty(),
                .hasSearch = appBar.searchState.has_value(),
                .hasFloatingButton = content.floatingActionButton != nullptr,
                .hasPrimary = content.primaryAction.has_value()};
    }

    [[nodiscard]] double barHeight() const
    {
        return shape.form.isBottomSheet ? kBottomSheetBar : shape.barSlotHeight + safeArea.top();
    }

    void scheduleRead()
    {
        if (readPending) {
            return;
        }
        readPending = true;
        QMetaObject::invokeMethod(
            q,
            [this] {
                readPending = false;
                readPlacement();
            },
            Qt::QueuedConnection);
    }

    void readPlacement()
    {
        if (!built) {
            return;
        }
        FramePlacement next;
        if (const ui::SheetProvider *sheet = ui::SheetProvider::nearest(q)) {
            next.sheet = sheet->type();
            next.sheetPops = bool(sheet->value().popWithResult);
        }
        ui::Route *route = ui::Route::of(q);
        ui::Navigator *navigator = route ? route->navigator() : nullptr;
        next.hasRoute = route != nullptr;
        if (route) {
            const std::vector<ui::Route *> routes = navigator ? navigator->routes() : std::vector<ui::Route *>{};
            const auto at = std::find(routes.begin(), routes.end(), route);
            next.routeHasPrevious = at != routes.end() && at != routes.begin();
            next.routeAsksBack = route->localBackEntriesImplyAppBarDismissal();
            next.fillsWindow =
                route->opaque() && next.routeHasPrevious && navigator && ui::Navigator::of(navigator) == nullptr;
        }
        next.docked = ui::DockedPageScope::of(q);
        watchRoute(route, navigator);
        watchCover();
        mobileView = mobileViewOf(q);
        osMajorVersion = WindowControlsScope::osMajorVersionOf(q);
        outerBottomInset = ui::BottomInsetScope::of(q);
        safeArea = ui::SafeAreaScope::of(q);
        placement = next;
        refreshShape();
    }

    void watchRoute(ui::Route *route, ui::Navigator *navigator)
    {
        if (route != watchedRoute) {
            QObject::disconnect(routeLink);
            watchedRoute = route;
            if (route) {
                routeLink = QObject::connect(route, &ui::Route::localBackEntriesChanged, q, [this] { scheduleRead(); });
            }
        }
        if (navigator != watchedNavigator) {
            QObject::disconnect(historyLink);
            watchedNavigator = navigator;
            if (navigator) {
                historyLink = QObject::connect(navigator, &ui::Navigator::historyChanged, q, [this] { scheduleRead(); });
            }
        }
    }

    void watchCover()
    {
        ui::Animation *cover = &sheetCoverOf(q);
        if (cover == watchedCover) {
            return;
        }
        QObject::disconnect(coverLink);
        watchedCover = cover;
        coverLink = QObject::connect(cover, &ui::Animation::valueChanged, q,
                                     [this](double value) { barSlot->bar->setCover(value); });
        barSlot->bar->setCover(cover->value());
    }

    void refreshShape()
    {
        shape = frameShapeOf(placement, inputs(),
                             {.searching = appBar.isSearching(),
                              .sorting = sorting,
                              .mobileView = mobileView,
                              .bottomInset = outerBottomInset});
        assemble();
        refreshBar();
        refreshColumn();
        refreshFab();
        bottomScope->setValue(shape.bottomInset);
        q->updateGeometry();
        place();
    }

    [[nodiscard]] QColor headerColor() const
    {
        if (content.backgroundColor) {
            return *content.backgroundColor;
        }
        const ui::Look &l = q->look();
        return shape.form.isBottomSheet ? l.color(&colour::ColorScheme::surfaceContainerLow)
                                        : l.color(&colour::ColorScheme::surface);
    }

    // The normal frame floats the bar over the content; a bottom sheet
    // puts it in the sheet's header body with the docked search below.
    void assemble()
    {
        barSlot->slotHeight = int(shape.barSlotHeight);
        if (shape.form.isBottomSheet) {
            if (!sheetBody) {
                if (header) {
                    barSlot->setParent(q);
                    delete header.data();
                }
                column->setParent(q);
                docked = new SearchField(nullptr, [this](const QString &text) { searchEdited(text); });
                docked->setText(searchText);
                auto *dockedBox = new DockedSearchBox(docked);
                sheetBody = new FloatingHeaderBody(q, headerColor(), new SheetToolBar(nullptr, barSlot), column,
                                                   dockedBox);
                barSlot->show();
                column->show();
                sheetBody->show();
                fabLift->raise();
            }
            sheetBody->header()->setColor(headerColor());
            if (QWidget *box = docked ? docked->parentWidget() : nullptr) {
                box->setVisible(shape.form.dockedSearch && !sorting);
                auto *dockedBox = static_cast<DockedSearchBox *>(box);
                dockedBox->bottom = int(safeArea.bottom());
            }
        } else if (!header) {
            if (sheetBody) {
                barSlot->setParent(q);
                column->setParent(q);
                delete sheetBody.data();
            }
            barArea = new BarArea(nullptr, barSlot);
            column->show();
        }
        // The scrim is solid over the window's top inset and fades from
        // there over the bar and 16 px below it.
        const double top = std::max(0.0, safeArea.top());
        const double solid = top / (shape.barSlotHeight + top);
        if (!sheetBody && (!header || headerSolid != solid)) {
            if (header) {
                barArea->setParent(q);
                delete header.data();
            }
            headerSolid = solid;
            header = new FloatingHeader(q, headerColor(), solid, kScrimExtension, barArea);
            barArea->show();
            header->show();
            header->raise();
            fabLift->raise();
        }
        if (header) {
            barArea->top = int(std::round(top));
            header->setColor(headerColor());
        }
    }

    void refreshBar()
    {
        AppBar *bar = barSlot->bar;
        const bool searching = appBar.isSearching();
        const bool inBottomSheet = shape.form.isBottomSheet;
        bar->compact = shape.compact;
        bar->inBottomSheet = inBottomSheet;
        bar->setFill(searching && !inBottomSheet ? std::optional(searchingBackgroundOf(q->look())) : std::nullopt);
        bar->leftPadding = int(std::round(windowControlsPadding(std::max(0.0, safeArea.left()), placement.fillsWindow,
                                                                mobileView, osMajorVersion)));
        if (!inBottomSheet) {
            bar->leftPadding = std::max(bar->leftPadding, int(std::round(safeArea.left())));
        }

        refreshLeading(bar);
        refreshTitle(bar, searching);
        refreshActions(bar, searching);
        barSlot->loadingLine->setVisible(loading);
        bar->update();
        bar->place();
    }

    void refreshLeading(AppBar *bar)
    {
        const bool isRoot = shape.form.pop && shape.form.pop->isRoot;
        const std::pair<FrameLeading, bool> key{shape.leading, isRoot};
        bar->hasLeading = shape.leading != FrameLeading::none;
        if (leadingKey != key) {
            leadingKey = key;
            const AppLocalizations &texts = currentAppLocalizations();
            QWidget *button = nullptr;
            switch (shape.leading) {
            case FrameLeading::none:
                break;
            case FrameLeading::searchBack:
                button = barButtonOf(iconAction(scaffoldglyphs::backArrow(), texts.back(), [this] { popAppBarLayer(); }));
                break;
            case FrameLeading::routeBack:
                button = barButtonOf(iconAction(scaffoldglyphs::backArrow(), texts.back(), [this] {
                    if (ui::Route *route = ui::Route::of(q); route && route->navigator()) {
                        route->navigator()->maybePop();
                    }
                }));
                break;
            case FrameLeading::sheetPop:
                button = sheetPopButton(isRoot);
                break;
            }
            bar->leading->setButton(button);
        }
        bar->leading->setLeadingHidden(shape.leadingHidden);
    }

    QWidget *sheetPopButton(bool isRoot)
    {
        const AppLocalizations &texts = currentAppLocalizations();
        if (isRoot) {
            return barButtonOf(iconAction(scaffoldglyphs::close(), texts.close(), [this] {
                const ui::SheetProvider *sheet = ui::SheetProvider::nearest(q);
                if (sheet && sheet->value().close) {
                    sheet->value().close();
                } else {
                    ui::safeNestedPop(q);
                }
            }));
        }
#ifdef Q_OS_MACOS
        const Glyph &glyph = scaffoldglyphs::backChevron();
#else
        const Glyph &glyph = scaffoldglyphs::backArrow();
#endif
        return barButtonOf(iconAction(glyph, texts.back(), [this] {
            if (ui::Navigator *navigator = ui::Navigator::of(q)) {
                navigator->maybePop();
            }
        }));
    }

    void refreshTitle(AppBar *bar, bool searching)
    {
        if (content.titleWidget && content.titleWidget->parentWidget() != bar) {
            content.titleWidget->setParent(bar);
            content.titleWidget->show();
        }
        bar->titleWidget = content.titleWidget;
        bar->title->set(content.title.value_or(QString()), shape.form.isBottomSheet);
        if (searching && !bar->searchLine) {
            auto *line = new QLineEdit(bar);
            line->setFrame(false);
            line->setPlaceholderText(currentAppLocalizations().search());
            line->setText(searchText);
            searchfield::limitEdits(line, [this](const QString &text) { searchEdited(text); });
            bar->searchLine = line;
            styleTitleLine();
            line->show();
            line->setFocus(Qt::OtherFocusReason);
        } else if (!searching && bar->searchLine) {
            delete bar->searchLine.data();
        }
    }

    void styleTitleLine()
    {
        if (QLineEdit *line = barSlot->bar->searchLine) {
            const ui::Look &l = q->look();
            searchfield::styleLine(line, l.textTheme().titleLarge.font(l.textScale()),
                                   l.color(&colour::ColorScheme::onSurface),
                                   l.color(&colour::ColorScheme::onSurfaceVariant));
        }
    }

    void refreshActions(AppBar *bar, bool searching)
    {
        const bool trailingPop = !searching && shape.form.pop && shape.form.pop->trailing;
        ActionRowInput input{
            .barActions = content.barActions,
            .primary = shape.primaryInBar ? content.primaryAction : std::nullopt,
            .foldPrimary = content.foldPrimary,
            .menuItems = content.menuItems,
            .searchActions = content.searchActions,
            .selectionActions = content.selectionActions,
            .widgetCount = int(content.actions.size()),
            .sortable = content.sortable,
            .sorting = sorting,
            .searching = searching,
            .hasSearch = appBar.searchState.has_value(),
            .bottomSheet = shape.form.isBottomSheet,
            .trailingSheetPop = trailingPop,
            .onToggleSort = [this] { q->toggleSorting(); },
            .onSearch = [this] { q->handleToSearch(); },
            .onClear = [this] { q->handleClear(); },
        };
        const bool widgetsShown = !searching && !sorting;
        for (QWidget *widget : content.actions) {
            if (widget) {
                widget->setVisible(widgetsShown);
            }
        }
        bar->actions->setContent({.plan = planActionRow(input, currentAppLocalizations()),
                                  .widgets = content.actions,
                                  .sheetPop = trailingPop ? sheetPopButton(shape.form.pop->isRoot) : nullptr,
                                  .compact = shape.compact,
                                  .mobileView = mobileView});
        // The bar places the row at its new width at once.
        if (QLayout *layout = bar->actions->layout()) {
            layout->activate();
        }
        for (QWidget *widget : content.actions) {
            if (widget) {
                widget->setVisible(widgetsShown);
            }
        }
    }

    void refreshColumn()
    {
        const bool hasKeywords = !keywords.isEmpty();
        column->top = shape.form.isBottomSheet ? 0 : int(std::round(shape.barSlotHeight + safeArea.top()));
        column->chipTop = shape.form.isBottomSheet ? kBottomSheetChipTop : kChipPadding;
        column->shrinkWrap = shape.form.isBottomSheet;
        column->background = content.backgroundColor;
        column->update();
        if (!chipsBuilt || shownKeywords != keywords) {
            chipsBuilt = true;
            shownKeywords = keywords;
            column->chips->setContent(
                {.keywords = keywords, .onDelete = [this](const QString &keyword) { deleteKeyword(keyword); }});
        }
        column->chips->setVisible(hasKeywords);
        const double bar = barHeight();
        barScope->setValue(bar);
        bodyBarScope->setValue(hasKeywords ? 0 : bar);
        QMarginsF inner = ui::SafeAreaScope::of(column);
        if (hasKeywords) {
            inner.setTop(0);
        }
        bodySafeArea->setValue(inner);
        setTopInset(hasKeywords);
        column->place();
    }

    // Content under the chips reads a top inset of 0; without keywords the
    // scope goes, so the content reads what encloses the frame.
    void setTopInset(bool present)
    {
        if (present == bool(topInset)) {
            return;
        }
        if (present) {
            topInset = new ui::TopInsetScope(column, 0);
        } else {
            delete topInset.data();
        }
        // Readers of the old scope are told as a change of it would tell them.
        for (QWidget *widget : column->findChildren<QWidget *>()) {
            ui::ScopeChangeEvent change(typeid(ui::TopInsetScope));
            QCoreApplication::sendEvent(widget, &change);
        }
    }

    void refreshFab()
    {
        QWidget *wanted = nullptr;
        if (!sorting) {
            switch (shape.floatingButton) {
            case FrameFloatingButton::none:
                break;
            case FrameFloatingButton::given:
                wanted = content.floatingActionButton;
                break;
            case FrameFloatingButton::primary:
                if (!primaryFab) {
                    primaryFab = new PrimaryActionFab(fabHost, *content.primaryAction);
                    primaryFab->onResize = [this] { place(); };
                } else {
                    primaryFab->setAction(*content.primaryAction);
                }
                wanted = primaryFab;
                break;
            }
        }
        QWidget *current = fabHost->child;
        if (current && current != wanted) {
            current->hide();
        }
        if (primaryFab && shape.floatingButton != FrameFloatingButton::primary) {
            delete primaryFab.data();
        }
        fabHost->child = wanted;
        if (wanted) {
            if (wanted->parentWidget() != fabHost) {
                wanted->setParent(fabHost);
            }
            wanted->setGeometry(fabHost->rect());
            wanted->show();
        }
        fabLift->setVisible(wanted != nullptr);
    }

    void place()
    {
        const QRect all = q->rect();
        if (sheetBody) {
            sheetBody->setGeometry(all);
        } else {
            column->setGeometry(all);
            if (header) {
                header->setGeometry(0, 0, all.width(), header->heightForWidth(all.width()) + int(kScrimExtension));
            }
        }
        if (QWidget *fab = fabHost->child) {
            const QSize size = fab->sizeHint();
            const int bottom = int(std::round(std::max(0.0, outerBottomInset)));
            const QRect logical(all.width() - kFabMargin - size.width(),
                                all.height() - kFabMargin - bottom - size.height(), size.width(), size.height());
            fabLift->setBaseGeometry(QStyle::visualRect(q->layoutDirection(), all, logical));
            fabLift->raise();
        }
    }

    void searchEdited(const QString &text)
    {
        searchText = text;
        if (SearchField *field = docked; field && field->text() != text) {
            field->setText(text);
        }
        if (QLineEdit *line = barSlot->bar->searchLine; line && line->text() != text) {
            line->setText(text);
        }
        if (appBar.searchState && appBar.searchState->onSearch) {
            appBar.searchState->onSearch(text);
        }
    }

    void clearInput()
    {
        searchText.clear();
        if (docked) {
            docked->setText(QString());
        }
        if (QLineEdit *line = barSlot->bar->searchLine) {
            line->clear();
        }
        if (appBar.searchState && appBar.searchState->onSearch) {
            appBar.searchState->onSearch(QString());
        }
    }

    void popAppBarLayer()
    {
        if (!appBar.isSearching()) {
            return;
        }
        ui::Route *route = ui::Route::of(q);
        ui::Navigator *navigator = route ? route->navigator() : nullptr;
        if (backLayer && backLayer->hasEntry() && navigator && navigator->currentRoute() == route) {
            // The pop closes the back layer, which leaves the modes.
            navigator->pop();
        } else {
            handleExitAppBarLayer();
        }
    }

    void handleExitAppBarLayer()
    {
        q->handleExitSearching();
        if (sorting) {
            q->toggleSorting();
        }
    }

    void updateBackLayer()
    {
        const bool wanted = appBar.isSearching() || sorting;
        if (wanted && !backLayer) {
            backLayer = new ui::BackLayerScope(q, [this] {
                closingLayer = true;
                handleExitAppBarLayer();
                closingLayer = false;
            });
        } else if (!wanted && backLayer) {
            // Inside the layer's own close it goes later; otherwise at once,
            // taking its entry with it.
            if (closingLayer) {
                backLayer->deleteLater();
                backLayer = nullptr;
            } else {
                delete backLayer.data();
            }
        }
    }

    void deleteKeyword(const QString &keyword)
    {
        if (std::optional<QStringList> next = withoutKeyword(keywords, keyword)) {
            keywords = *next;
            refreshColumn();
            scheduleReport();
        }
    }

    void scheduleReport()
    {
        if (!content.onKeywordsUpdate || reportPending) {
            return;
        }
        if (!q->isVisible()) {
            // The frame ticker is known once the frame is in its window.
            reportWanted = true;
            return;
        }
        reportWanted = false;
        reportPending = true;
        ui::FrameTicker::of(q).addPostFrameCallback(
            [this] {
                reportPending = false;
                if (content.onKeywordsUpdate) {
                    content.onKeywordsUpdate(keywords);
                }
            },
            q);
    }

    [[nodiscard]] bool isFrontmost() const
    {
        if (!q->isVisible()) {
            return false;
        }
        if (const ui::PageActivityScope *activity = ui::PageActivityScope::nearest(q); activity && !activity->value()) {
            return false;
        }
        const QWidget *at = q;
        while (at) {
            ui::Route *route = ui::Route::of(at);
            if (!route) {
                return true;
            }
            ui::Navigator *navigator = route->navigator();
            if (!navigator || navigator->currentRoute() != route) {
                return false;
            }
            at = navigator;
        }
        return true;
    }

    bool handleShortcut(QKeyEvent *event)
    {
        if (!isSearchShortcut(event->keyCombination()) || event->isAutoRepeat()) {
            return false;
        }
        const SearchShortcutContext context{.hasSearch = appBar.searchState.has_value(),
                                            .searching = appBar.isSearching(),
                                            .sorting = sorting,
                                            .bottomSheet = shape.form.isBottomSheet,
                                            .frontmost = isFrontmost()};
        switch (searchShortcutResponse(event->keyCombination(), event->isAutoRepeat(), context)) {
        case SearchShortcutResponse::ignore:
            return false;
        case SearchShortcutResponse::enterSearch:
            q->handleToSearch();
            return true;
        case SearchShortcutResponse::focusField:
            if (QLineEdit *line = barSlot->bar->searchLine) {
                line->setFocus(Qt::ShortcutFocusReason);
                line->selectAll();
            } else if (docked) {
                docked->focusAndSelectAll();
            }
            return true;
        }
        return false;
    }

    // The user scrolls of the scroll views whose nearest frame is this one
    // collapse and extend the floating button's label.
    void watchScrolls()
    {
        watchedScrolls.removeAll(nullptr);
        for (QAbstractScrollArea *area : column->findChildren<QAbstractScrollArea *>()) {
            auto *view = dynamic_cast<ScrollView *>(area);
            if (!view || CommonScaffold::of(view) != q) {
                continue;
            }
            if (ui::ScrubbableScrollPosition *position = view->position()) {
                watchPosition(position);
            } else if (ScrollController *controller = view->controller();
                       controller && !watchedScrolls.contains(controller)) {
                watchedScrolls.append(controller);
                QObject::connect(controller, &ScrollController::positionAttached, q,
                                 [this](ui::ScrubbableScrollPosition *position) { watchPosition(position); });
            }
        }
    }

    void watchPosition(ui::ScrubbableScrollPosition *position)
    {
        if (watchedScrolls.contains(position)) {
            return;
        }
        watchedScrolls.append(position);
        QObject::connect(position, &ui::ScrollPosition::userScrolled, q, [this](ui::ScrollDirection direction) {
            if (direction == ui::ScrollDirection::reverse) {
                setFabExtended(false);
            } else if (direction == ui::ScrollDirection::forward) {
                setFabExtended(true);
            }
        });
    }

    void setFabExtended(bool extended)
    {
        fabExtended = extended;
        fabHost->extended->setValue(extended);
    }

    // Keyboard focus on a widget hidden under the bar scrolls its list so
    // that the widget sits just below the bar.
    void focusChanged(QWidget *now)
    {
        if (!now || ui::FocusHighlight::instance().mode() != ui::FocusHighlightMode::traditional) {
            return;
        }
        if (!column->isAncestorOf(now) || CommonScaffold::of(now) != q) {
            return;
        }
        const double bar = barHeight();
        if (bar <= 0) {
            return;
        }
        QPointer<QWidget> focused = now;
        ui::FrameTicker::of(q).addPostFrameCallback(
            [this, focused, bar] {
                if (focused) {
                    reveal(focused, bar);
                }
            },
            q);
    }

    void reveal(QWidget *focused, double bar)
    {
        ScrollView *view = nullptr;
        for (QWidget *at = focused->parentWidget(); at && at != column; at = at->parentWidget()) {
            if (auto *candidate = dynamic_cast<ScrollView *>(at); candidate && candidate->position()) {
                view = candidate;
                break;
            }
        }
        if (!view) {
            return;
        }
        QWidget *window = q->window();
        const double barBottom = column->mapTo(window, QPoint(0, 0)).y() + bar;
        const double overlap = barBottom - focused->mapTo(window, QPoint(0, 0)).y();
        if (overlap <= 0 || view->mapTo(window, QPoint(0, 0)).y() >= barBottom) {
            return;
        }
        ui::ScrubbableScrollPosition *position = view->position();
        const ui::ScrollMetrics metrics = position->metrics();
        position->jumpTo(std::clamp(metrics.pixels - overlap, metrics.minScrollExtent, metrics.maxScrollExtent));
    }
};

CommonScaffold::CommonScaffold(QWidget *parent, QWidget *body, CommonScaffoldContent content)
    : ui::View(parent)
    , _d(std::make_unique<Private>())
{
    Private &d = *_d;
    d.q = this;
    Q_ASSERT_X(content.title || content.titleWidget, "CommonScaffold", "a frame needs a title or a title widget");
    d.content = std::move(content);
    d.body = body;
    d.appBar.searchState = d.content.searchState;
    d.loading = d.content.isLoading;

    d.dockedScope = new ui::DockedPageScope(this, false);
    d.bottomScope = new ui::BottomInsetScope(this, 0);
    d.column = new ContentColumn(this);
    d.barScope = new ui::FloatingBarScope(d.column, 64);
    d.bodyBarScope = new ui::FloatingBarScope(d.column->bodyHost, 64);
    d.bodySafeArea = new ui::SafeAreaScope(d.column->bodyHost, QMarginsF());
    d.sortScope = new SortModeScope(d.column->bodyHost, false);
    if (body) {
        body->setParent(d.column->bodyHost);
        d.column->body = body;
    }
    d.barSlot = new BarSlot(this);
    d.fabHost = new FabHost(nullptr);
    d.fabLift = new SheetOverhangLift(this, d.fabHost);
    d.fabLift->hide();
    d.fabHost->onResize = [this] { _d->place(); };

    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { _d->focusChanged(now); });

    d.built = true;
    const auto reread = [this](const auto &) { _d->scheduleRead(); };
    onScope<ui::SheetProvider>(reread);
    onScope<ui::DockedPageScope>(reread);
    onScope<ui::BottomInsetScope>(reread);
    onScope<ui::SafeAreaScope>(reread);
    onScope<ui::ViewSizeScope>(reread);
    onScope<WindowControlsScope>(reread);
    d.readPlacement();
    d.scheduleReport();
}

CommonScaffold::~CommonScaffold()
{
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    lifetime().destroy();
    delete _d->backLayer.data();
    // The parts call back into the frame's state while they go; they go
    // while it is still there.
    _d->fabHost->onResize = nullptr;
    if (_d->primaryFab) {
        _d->primaryFab->onResize = nullptr;
    }
    _d->built = false;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        delete child;
    }
}

void CommonScaffold::setContent(CommonScaffoldContent content)
{
    Private &d = *_d;
    Q_ASSERT_X(content.title || content.titleWidget, "CommonScaffold", "a frame needs a title or a title widget");
    const bool searchChanged = !(content.searchState == d.content.searchState);
    const bool sortableLost = d.content.sortable && !content.sortable;
    if (d.content.titleWidget && d.content.titleWidget != content.titleWidget) {
        d.content.titleWidget->hide();
    }
    d.content = std::move(content);
    if (searchChanged) {
        // A new search state ends search mode unless it holds a query; the
        // text stays as it is.
        d.appBar.searchState = d.content.searchState;
    }
    d.loading = d.content.isLoading;
    if (sortableLost) {
        d.sorting = false;
        d.sortScope->setValue(false);
    }
    d.updateBackLayer();
    d.refreshShape();
    d.scheduleReport();
}

CommonScaffold *CommonScaffold::of(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *frame = dynamic_cast<CommonScaffold *>(at)) {
            return frame;
        }
    }
    return nullptr;
}

void CommonScaffold::addKeyword(const QString &text)
{
    if (std::optional<QStringList> next = withKeyword(_d->keywords, text)) {
        _d->keywords = *next;
        _d->refreshColumn();
        _d->scheduleReport();
    }
}

const QStringList &CommonScaffold::keywords() const
{
    return _d->keywords;
}

void CommonScaffold::handleExitSearching()
{
    Private &d = *_d;
    if (!d.appBar.isSearching()) {
        return;
    }
    d.clearInput();
    d.appBar = leavingSearch(d.appBar);
    d.updateBackLayer();
    d.refreshShape();
}

bool CommonScaffold::isSearching() const
{
    return _d->appBar.isSearching();
}

bool CommonScaffold::isSorting() const
{
    return _d->sorting;
}

void CommonScaffold::handleToSearch()
{
    Private &d = *_d;
    if (!d.appBar.searchState || d.appBar.isSearching()) {
        return;
    }
    d.appBar = enteringSearch(d.appBar);
    d.updateBackLayer();
    d.refreshShape();
}

void CommonScaffold::handleClear()
{
    Private &d = *_d;
    if (!d.searchText.isEmpty()) {
        d.clearInput();
    } else {
        d.popAppBarLayer();
    }
}

void CommonScaffold::toggleSorting()
{
    Private &d = *_d;
    d.sorting = !d.sorting;
    d.sortScope->setValue(d.sorting);
    d.updateBackLayer();
    d.refreshShape();
}

const FramePlacement &CommonScaffold::placement() const
{
    return _d->placement;
}

const FrameShape &CommonScaffold::shape() const
{
    return _d->shape;
}

QWidget *CommonScaffold::appBar() const
{
    return _d->barSlot->bar;
}

AppBarActionsRow *CommonScaffold::actionsRow() const
{
    return _d->barSlot->bar->actions;
}

QWidget *CommonScaffold::leadingButton() const
{
    AppBar *bar = _d->barSlot->bar;
    return bar->hasLeading ? bar->leading->button() : nullptr;
}

bool CommonScaffold::isLeadingShown() const
{
    AppBar *bar = _d->barSlot->bar;
    return bar->hasLeading && !bar->leading->isLeadingHidden();
}

int CommonScaffold::barLeftPadding() const
{
    return _d->barSlot->bar->leftPadding;
}

QWidget *CommonScaffold::floatingButton() const
{
    return _d->fabHost->child;
}

bool CommonScaffold::isFabExtended() const
{
    return _d->fabExtended;
}

LinearProgressBar *CommonScaffold::loadingLine() const
{
    return _d->loading ? _d->barSlot->loadingLine : nullptr;
}

QLineEdit *CommonScaffold::titleSearchField() const
{
    return _d->barSlot->bar->searchLine;
}

SearchField *CommonScaffold::dockedSearch() const
{
    return _d->docked;
}

QString CommonScaffold::searchText() const
{
    return _d->searchText;
}

QSize CommonScaffold::sizeHint() const
{
    const QSize body = _d->body ? _d->body->sizeHint() : QSize(360, 240);
    return {body.width(), heightForWidth(std::max(body.width(), 1))};
}

int CommonScaffold::heightForWidth(int width) const
{
    const Private &d = *_d;
    if (!d.shape.form.isBottomSheet) {
        return std::max(d.column->heightForWidth(width), int(d.barHeight()));
    }
    // A bottom-sheet page is as tall as its content below the tool bar,
    // with the docked search under it.
    const int toolBar = SheetDragHandle::kHeight + d.barSlot->slotHeight + SheetToolBar::kGap;
    int docked = 0;
    if (d.docked && d.docked->parentWidget() && d.docked->parentWidget()->isVisibleTo(d.sheetBody)) {
        docked = d.docked->parentWidget()->sizeHint().height();
    }
    return std::max(toolBar, d.column->heightForWidth(width)) + docked;
}

bool CommonScaffold::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange) {
        _d->place();
    }
    return View::event(event);
}

bool CommonScaffold::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        if (_d->handleShortcut(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
    }
    return View::eventFilter(watched, event);
}

void CommonScaffold::resizeEvent(QResizeEvent *)
{
    _d->place();
}

void CommonScaffold::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    _d->readPlacement();
    _d->watchScrolls();
    if (_d->reportWanted) {
        _d->scheduleReport();
    }
}

void CommonScaffold::lookChanged()
{
    _d->refreshShape();
    _d->styleTitleLine();
}

BaseScaffold::BaseScaffold(QWidget *parent, const QString &title, QWidget *body)
    : ui::View(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CommonScaffold(this, body, {.title = title}));
}
