#pragma once

// The parts the page frame is built of: the bar (leading slot, title,
// actions row, search colour, cover fade), the bar slot with the loading
// line, the content column with the keyword chips, the primary action's
// floating button and its slot, and the docked search box. They keep no
// page state; CommonScaffold sets them.

#include "app/widgets/style/scaffold_style.h"
#include "app/icons/icon_theme.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/scaffold/actions.h"
#include "app/widgets/scaffold/actions_row.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/widgets/scaffold/keyword_chips.h"
#include "app/widgets/scaffold/search_field.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/ui_navigation.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyle>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace frameparts {

// The search theme's bar colour.
inline QColor searchingBackgroundOf(const ui::Look &look)
{
    return look.isDark() ? QColor(0xFF212121) : QColor(Qt::white);
}

inline bool mobileViewOf(const QWidget *context)
{
    // A frame outside any window with a view size, and without the
    // application's source, counts as the desktop layout.
    try {
        return ui::isMobileView(context);
    } catch (const std::logic_error &) {
        return false;
    }
}

inline int heightAt(const QWidget *widget, int width)
{
    if (!widget) {
        return 0;
    }
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// The widget drawn on a clear pixmap, without the window's background
// behind it: what a fade paints in its place.
inline QPixmap snapshotOf(QWidget *widget)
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
inline QWidget *barButtonOf(const IconButtonData &data)
{
    auto *theme = new TonalButtonTheme(false, TonalButtonSize::bar);
    theme->setChild(new ElasticButton(true, new AppBarActionButton(nullptr, data)));
    return theme;
}

inline IconButtonData iconAction(const Glyph &glyph, const QString &tooltip, std::function<void()> onPressed)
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
    // The width of the whole title in one line, and whether the present
    // width cuts it.
    [[nodiscard]] int naturalWidth() const
    {
        return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(_text)));
    }
    [[nodiscard]] bool elided() const { return naturalWidth() > width(); }

    [[nodiscard]] QSize sizeHint() const override { return {80, 32}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ui::Look &l = look();
        painter.setFont(font());
        painter.setPen(l.color(&colour::ColorScheme::onSurface));
        const QString shown = painter.fontMetrics().elidedText(_text, Qt::ElideRight, width());
        const Qt::Alignment align = _inBottomSheet ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter);
        painter.drawText(rect(), int(QStyle::visualAlignment(layoutDirection(), align)), shown);
    }

private:
    [[nodiscard]] QFont font() const
    {
        const ui::Look &l = look();
        ui::TextStyle style = l.textTheme().titleLarge;
        if (_inBottomSheet) {
            style = style.adjustSize(-4);
        }
        return style.font(l.textScale());
    }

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
        _opacity->animateTo(hidden ? 0 : 1, ui::motionDuration(defaultScaffold.sortFade));
    }
    [[nodiscard]] bool isLeadingHidden() const { return _hidden; }
    [[nodiscard]] double opacity() const { return _opacity ? _opacity->value() : 1; }

private:
    void ensureController()
    {
        if (!_opacity) {
            _opacity = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultScaffold.sortFade);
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
            _fillRun = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultScaffold.fillChange);
            QObject::connect(_fillRun.get(), &ui::Animation::valueChanged, this, [this](double) { update(); });
        }
        _fillRun->setValue(0);
        _fillRun->animateTo(1, ui::motionDuration(defaultScaffold.fillChange));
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
        const bool wasFullyCovered = fullyCovered();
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
        if (fullyCovered() != wasFullyCovered) {
            place();
        }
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
        // Fully covered, the actions are faded out: the title takes their
        // room rather than stay cut beside an empty place.
        const int besideTitle = fullyCovered() ? 0 : actionsWidth;
        const int titleEnd = inner.width() - besideTitle;
        QRect titleBox(titleStart, 0, std::max(0, titleEnd - titleStart - (besideTitle ? 0 : startGap)), h);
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
        // The actions row or the title widget asked for another size, or
        // the text direction turned.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) {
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
    [[nodiscard]] bool fullyCovered() const { return _covered && _cover >= 1; }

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
        loadingLine->setGeometry(0, height() - defaultScaffold.loadingLineHeight, width(),
                                 defaultScaffold.loadingLineHeight);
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
    int chipTop = defaultScaffold.chipPadding;
    bool shrinkWrap = false;
    // The page's background; the look's surface when none.
    std::optional<QColor> background;

    [[nodiscard]] int bodyTop(int width) const
    {
        if (!chips->isVisibleTo(this)) {
            return 0;
        }
        const int chipWidth = std::max(0, width - 2 * defaultScaffold.chipPadding);
        return top + chipTop + chips->heightForWidth(chipWidth) + defaultScaffold.chipPadding;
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
            const int chipWidth = std::max(0, w - 2 * defaultScaffold.chipPadding);
            chips->setGeometry(defaultScaffold.chipPadding, top + chipTop, chipWidth, chips->heightForWidth(chipWidth));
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
        if (_button) {
            // The old button may be the one being pressed (a page that marks
            // its action busy from the press sets new content): it goes once
            // the press has returned.
            _button->hide();
            _button->deleteLater();
        }
        _button = new CommonFloatingActionButton(action.glyph, action.tooltip,
                                                 [this] {
                                                     // A copy: the press may replace the action.
                                                     const Callback<void()> pressed = _action.onPressed;
                                                     if (pressed && !_action.isLoading) {
                                                         pressed();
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
        _shown = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), defaultScaffold.fabLoading);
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
        _shown->animateTo(loading ? 0 : 1, ui::motionDuration(defaultScaffold.fabLoading));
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
        return {defaultSearchField.height, defaultSearchField.height + defaultScaffold.dockedSearchPadding + bottom};
    }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _field->setGeometry(defaultScaffold.dockedSearchPadding, 0,
                            std::max(0, width() - 2 * defaultScaffold.dockedSearchPadding), defaultSearchField.height);
    }

private:
    SearchField *_field;
};

} // namespace frameparts
