/*
 * Shows destinations in a rail and, when no expansion callback is set, a widening copy of it in an
 * overlay. Content comes in through setContent and goes on to the rail's pane and that of an open
 * overlay; clicks go out through callbacks looked up when the click happens. The rail and the
 * overlay have a controller each, whose eased value sets a pane's progress before the pane's width
 * is read for the geometry. The overlay takes style, padding and progress from the sidebar, which
 * therefore deletes it in its destructor.
 */
#include "app/widgets/navigation/navigation_sidebar.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/focus/page_focus.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/route/window_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace sidebaroverlay {

// The expanded copy of the rail: the surface container with a 1 px border
// on its end side; a focus scope that Escape closes.
class Panel final : public ui::View
{
public:
    Panel(std::function<void()> dismiss, QWidget *parent)
        : View(parent)
        , _dismiss(std::move(dismiss))
    {
        ui::PageFocusScope::markScope(this);
        // Click focus keeps the panel itself out of the Tab chain.
        setFocusPolicy(Qt::ClickFocus);
        // The arrows step between the panel's rows.
        new ui::PageTraversalPolicy(this);
    }

    // The row an arrow from the panel itself lands on.
    void setEntryRow(std::function<QWidget *()> entry) { _entry = std::move(entry); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surfaceContainer));
        // The end side is the left edge in a right-to-left layout; otherwise it is the last pixel
        // column, x = 219 for a width of 220.
        const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - 1;
        painter.fillRect(QRect(x, 0, 1, height()), look().color(&colour::ColorScheme::outlineVariant));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            _dismiss();
            return;
        }
        const bool vertical = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
        // Keys a focused row leaves unhandled arrive here too; hasFocus() lets those pass to the
        // base class, so only an arrow pressed on the panel itself jumps to the entry row.
        if (vertical && hasFocus() && _entry) {
            if (QWidget *row = _entry()) {
                event->accept();
                row->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        View::keyPressEvent(event);
    }

private:
    std::function<void()> _dismiss;
    std::function<QWidget *()> _entry;
};

} // namespace sidebaroverlay

NavigationSidebar::NavigationSidebar(Content content, std::function<void(int)> onDestinationSelected,
                                     std::function<void()> onExpandedChanged, QWidget *parent,
                                     const SidebarStyle &st)
    : View(parent)
    , _st(st)
    , _content(std::move(content))
    , _onDestinationSelected(std::move(onDestinationSelected))
    , _onExpandedChanged(std::move(onExpandedChanged))
    , _pane(nullptr)
{
    // The callbacks look up the members on each click, so setContent can replace them without
    // rebuilding the pane.
    _pane = new SidebarPane(
        paneContent(_content.expanded),
        [this](int index) {
            if (_onDestinationSelected)
                _onDestinationSelected(index);
        },
        [this] { _handleToggle(); }, this, _st);
    onScope<ui::SafeAreaScope>([this](const QMarginsF &) { followRail(); }, QMarginsF());
    followRail();
}

NavigationSidebar::~NavigationSidebar()
{
    // The overlay goes with the sidebar; its pane must not outlive the
    // controllers it follows.
    delete _overlay.data();
}

void NavigationSidebar::setContent(Content content, std::function<void(int)> onDestinationSelected,
                                   std::function<void()> onExpandedChanged)
{
    // Compared before the move below overwrites the old flag.
    const bool flagChanged = content.expanded != _content.expanded;
    _content = std::move(content);
    _onDestinationSelected = std::move(onDestinationSelected);
    _onExpandedChanged = std::move(onExpandedChanged);
    _pane->setContent(paneContent(_content.expanded));
    if (_overlay)
        _overlay->pane()->setContent(paneContent(true));

    if (flagChanged) {
        if (!_rail) {
            _rail = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.expandDuration);
            // _content already holds the new flag, so the start value is the opposite end:
            // expanding starts at 0 and runs to 1. The signal is connected afterwards, so this
            // jump does not move the rail through it.
            _rail->setValue(_content.expanded ? 0 : 1);
            _railEased = std::make_unique<ui::CurvedAnimation>(*_rail, sidebar::standardCurve());
            connect(_rail.get(), &ui::Animation::valueChanged, this, [this] { followRail(); });
        }
        if (_content.expanded)
            _rail->forward();
        else
            _rail->reverse();
    }
    followRail();

    // Now docked: an open overlay goes at once, without closing.
    if (_onExpandedChanged && _overlay && _overlayExpansion) {
        _overlayExpansion->setValue(0);
        _hideIfDismissed();
    }
}

double NavigationSidebar::progress() const
{
    if (_railEased)
        return _railEased->value();
    return _content.expanded ? 1 : 0;
}

QWidget *NavigationSidebar::overlayPanel() const
{
    return _overlay ? _overlay->panel() : nullptr;
}

SidebarPane *NavigationSidebar::overlayPane() const
{
    return _overlay ? _overlay->pane() : nullptr;
}

QSize NavigationSidebar::sizeHint() const
{
    return {width(), 480};
}

SidebarPane::Content NavigationSidebar::paneContent(bool labelMode) const
{
    return {
        .destinations = _content.destinations,
        .selectedIndex = _content.selectedIndex,
        .labelMode = labelMode,
        .windowClearance = _content.windowClearance,
    };
}

// Only the start side gets a horizontal inset: with 44 px safe on both sides, left-to-right gives
// left 44 and right 0. Values round to whole pixels, 20.5 to 21.
QMargins NavigationSidebar::railPadding() const
{
    const QMarginsF safe = ui::SafeAreaScope::of(const_cast<NavigationSidebar *>(this));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    return QMargins(rtl ? 0 : int(std::lround(safe.left())), int(std::lround(safe.top())),
                    rtl ? int(std::lround(safe.right())) : 0, int(std::lround(safe.bottom())));
}

void NavigationSidebar::followRail()
{
    // Progress goes first because the pane's width is read from its metrics next; a 220 px pane
    // with a 44 px start inset makes the rail 264 px wide. The pane is then placed explicitly,
    // since a change of the top inset alone leaves the width as it is and brings no resize event.
    _pane->setProgress(progress());
    const QMargins padding = railPadding();
    setFixedWidth(int(std::lround(_pane->metrics().width)) + padding.left() + padding.right());
    placePane();
}

void NavigationSidebar::placePane()
{
    _pane->setGeometry(rect().marginsRemoved(railPadding()));
}

bool NavigationSidebar::event(QEvent *event)
{
    // The start inset changes sides with the direction.
    if (event->type() == QEvent::LayoutDirectionChange)
        followRail();
    return View::event(event);
}

void NavigationSidebar::resizeEvent(QResizeEvent *)
{
    placePane();
}

// Built once and kept for later openings, so the handlers must cope with a null _overlay between
// them.
void NavigationSidebar::ensureOverlayAnimation()
{
    if (_overlayExpansion)
        return;
    _overlayExpansion
        = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.expandDuration);
    _overlayProgress = std::make_unique<ui::CurvedAnimation>(*_overlayExpansion, sidebar::standardCurve());
    connect(_overlayExpansion.get(), &ui::Animation::valueChanged, this, [this] {
        if (_overlay)
            _overlay->follow();
    });
    connect(_overlayExpansion.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::dismissed)
            _hideIfDismissed();
    });
}

void NavigationSidebar::_handleToggle()
{
    // In the docked form nothing moves here; the rail follows when the caller passes a changed
    // flag to setContent.
    if (_onExpandedChanged) {
        _onExpandedChanged();
        return;
    }
    ensureOverlayAnimation();
    const ui::AnimationStatus status = _overlayExpansion->status();
    // Opening or open means close. A panel that is still closing takes the other path:
    // _showOverlay finds it present and returns, and forward() turns it round.
    if (status == ui::AnimationStatus::forward || status == ui::AnimationStatus::completed) {
        _closeOverlay();
        return;
    }
    _showOverlay();
    _overlayExpansion->forward();
}

void NavigationSidebar::_closeOverlay()
{
    if (!_overlayExpansion)
        return;
    _overlayExpansion->reverse();
    // Returns without effect while the closing run lasts; the dismissed status then triggers the
    // removal.
    _hideIfDismissed();
}

// May be reached twice for one close, by the status signal and by a direct call; the run that
// removes the overlay clears the pointer, and a later one stops at the first test.
void NavigationSidebar::_hideIfDismissed()
{
    if (!_overlay || !_overlayExpansion || !_overlayExpansion->isDismissed() || _overlayExpansion->isRunning())
        return;
    // Read before hide(), which moves focus out of the hidden widgets. Focus goes back only if it
    // was inside the overlay, so a widget focused elsewhere keeps it.
    QWidget *focused = QApplication::focusWidget();
    const bool focusInside = focused && (focused == _overlay || _overlay->isAncestorOf(focused));
    // Deleted later: the overlay may be in its own click or key handler.
    SidebarOverlay *overlay = _overlay;
    // Cleared before the deferred deletion, so a new overlay can open while the old one still
    // waits to be deleted.
    _overlay = nullptr;
    overlay->hide();
    overlay->deleteLater();
    if (focusInside && _focusBeforeOverlay)
        _focusBeforeOverlay->setFocus(Qt::OtherFocusReason);
}

void NavigationSidebar::_showOverlay()
{
    // Returning here also keeps the remembered focus widget, which would otherwise be replaced by
    // one inside the overlay.
    if (_overlay)
        return;
    _focusBeforeOverlay = QApplication::focusWidget();
    auto *overlay = new SidebarOverlay(this, window());
    _overlay = overlay;
    ui::WindowOverlay::of(this).insert(overlay, this);
    overlay->follow();
    overlay->panel()->setFocus(Qt::OtherFocusReason);
}

SidebarOverlay::SidebarOverlay(NavigationSidebar *sidebar, QWidget *window)
    : View(window)
    , _sidebar(sidebar)
{
    // The overlay's parent is the window, so the sidebar's own direction has to be copied.
    setLayoutDirection(sidebar->layoutDirection());
    QPointer<NavigationSidebar> guard(sidebar);
    _panel = new sidebaroverlay::Panel([guard] {
        if (guard)
            guard->_closeOverlay();
    }, this);
    _pane = new SidebarPane(
        sidebar->paneContent(true),
        [guard](int index) {
            if (guard && guard->_onDestinationSelected)
                guard->_onDestinationSelected(index);
            // Tested again because the selection callback may have destroyed the sidebar.
            if (guard)
                guard->_closeOverlay();
        },
        [guard] {
            if (guard)
                guard->_closeOverlay();
        },
        _panel, sidebar->_st);
    static_cast<sidebaroverlay::Panel *>(_panel)->setEntryRow([this]() -> QWidget * {
        const QList<SidebarButton *> &rows = _pane->destinationButtons();
        if (rows.isEmpty())
            return nullptr;
        const int selected = _pane->content().selectedIndex;
        // An index outside the list falls back to the first row: with 5 rows, 3 gives row 3, while
        // -1 or 5 gives row 0.
        return rows[selected >= 0 && selected < rows.size() ? selected : 0];
    });
    // A window resize changes the area to cover, and a move or resize of the rail shifts the
    // anchor. Qt drops both filters when the overlay is destroyed.
    window->installEventFilter(this);
    sidebar->installEventFilter(this);
}

void SidebarOverlay::follow()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    setGeometry(window->rect());
    const double progress = _sidebar->_overlayProgress ? _sidebar->_overlayProgress->value() : 0;
    _pane->setProgress(progress);
    const QMargins padding = _sidebar->railPadding();
    const int paneWidth = int(std::lround(_pane->metrics().width));
    const int width = paneWidth + padding.left() + padding.right();
    const QRect rail(_sidebar->mapTo(window, QPoint(0, 0)), _sidebar->size());
    // Right-to-left keeps the right edges together: a 48 px rail at x = 952 and a 220 px panel
    // give 952 + 48 - 220 = 780, so both end at 1000. Left-to-right shares the left edge.
    const int x = layoutDirection() == Qt::RightToLeft ? rail.x() + rail.width() - width : rail.x();
    _panel->setGeometry(x, rail.y(), width, rail.height());
    // In the panel's coordinates, hence the origin at 0, 0; the padding comes off as it does in
    // placePane, so the rows line up with the rail's.
    _pane->setGeometry(QRect(0, 0, width, rail.height()).marginsRemoved(padding));
}

bool SidebarOverlay::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == parentWidget() && type == QEvent::Resize)
        || (watched == _sidebar && (type == QEvent::Move || type == QEvent::Resize)))
        follow();
    // The events are only observed; the base class decides whether they go on.
    return View::eventFilter(watched, event);
}

void SidebarOverlay::mousePressEvent(QMouseEvent *event)
{
    // Accepting stops the press from propagating to the parent widget.
    event->accept();
    _sidebar->_closeOverlay();
}
