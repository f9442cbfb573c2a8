/*
 * Puts a title strip over a child widget while the layout is narrow and the version answer is
 * above 10, and takes it away otherwise. The container's watch feeds `showHeader`, which either
 * builds a `WindowHeaderLayout` around a new strip and the child, or dissolves it and returns the
 * same child to the container's own layout. In the strip, a drag goes to the desktop window and a
 * double click to the caption controller. Child pointers are guarded and may turn null, so they
 * are checked before use.
 */
#include "app/manager/window_header.h"

#include "app/foundation/base/constants.h"
#include "app/manager/window_caption_controller.h"
#include "app/providers/app_state_cells.h"
#include "app/widgets/scaffold/window_header_bar.h"
#include "packages/window/desktop_window.h"

#include "platform/cells/cells.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace window_header_detail {

const QString productName = QStringLiteral("Larkmoor");

// Above this major version the window hides the desktop's title bar.
constexpr qint64 lastVersionWithTitleBar = 10;

constexpr int headerHeight = int(kHeaderHeight);

// Moves `widget` under `parent` and keeps it shown unless it was hidden on
// purpose (Qt hides a widget that changes its parent).
void reparent(QWidget *widget, QWidget *parent)
{
    // Read before `setParent`, which hides the widget. `isHidden` alone is not enough, because a
    // widget that was never shown also reports hidden; the attribute tells a deliberate hide from
    // that state.
    const bool hidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    widget->setParent(parent);
    widget->setVisible(!hidden);
}

} // namespace window_header_detail

using namespace window_header_detail;

WindowHeaderContainer::WindowHeaderContainer(cells::ProviderContainer &container, QWidget *child, QWidget *parent)
    : WindowHeaderContainer(container, desktopWindow(), child, parent)
{
}

WindowHeaderContainer::WindowHeaderContainer(cells::ProviderContainer &container, DesktopWindow &desktop,
                                             QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _desktop(desktop)
    , _child(child)
    , _watch(container)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    _watch.part(
        [this](cells::Ref &ref) {
            const bool narrow = ref.watch(isMobileViewProvider);
            // The comparison is strict: version 10 gets no strip, version 11 gets one in the
            // narrow layout.
            const bool hiddenTitleBar = ref.watch(versionProvider) > lastVersionWithTitleBar;
            showHeader(narrow && hiddenTitleBar);
        },
        QStringLiteral("window header strip"));
}

WindowHeaderContainer::~WindowHeaderContainer()
{
    _watch.close();
}

WindowHeader *WindowHeaderContainer::header() const
{
    return _layout ? static_cast<WindowHeader *>(_layout->header()) : nullptr;
}

void WindowHeaderContainer::showHeader(bool shown)
{
    // A change in a watched value that leaves the verdict the same must not rebuild the strip,
    // since that would also replace its caption controller.
    if (shown == (_layout != nullptr))
        return;
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (shown) {
        if (_child)
            layout->removeWidget(_child);
        // The header is created without a parent; the layer's constructor adopts both it and the
        // child.
        _layout = new WindowHeaderLayout(headerHeight, new WindowHeader(_container, _desktop), _child, this);
        layout->addWidget(_layout);
        return;
    }
    // The child stays; the strip and its caption controller go.
    layout->removeWidget(_layout);
    // The child is a Qt child of the layer by now and would be deleted with it, so it has to move
    // out first.
    QWidget *child = _layout->takeChild(this);
    // The exchange clears `_layout` before the delete runs, so `header()` already answers null
    // while the strip is being destroyed.
    delete std::exchange(_layout, nullptr);
    if (child)
        layout->addWidget(child);
}

WindowHeaderLayout::WindowHeaderLayout(int height, QWidget *header, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _height(height)
    , _header(header)
    , _child(child)
{
    if (_child)
        reparent(_child, this);
    if (_header) {
        reparent(_header, this);
        // Above the content in this layer's stack.
        _header->raise();
    }
    place();
}

QWidget *WindowHeaderLayout::takeChild(QWidget *parent)
{
    QWidget *child = _child;
    _child = nullptr;
    if (child)
        reparent(child, parent);
    return child;
}

QSize WindowHeaderLayout::sizeHint() const
{
    const QSize content = _child ? _child->sizeHint() : QSize(0, 0);
    return {content.width(), content.height() + _height};
}

QSize WindowHeaderLayout::minimumSizeHint() const
{
    // A plain widget without a layout reports -1 by -1 here. Clamped to 0, it gives a minimum of 0
    // by 28 for a 28-pixel strip, not -1 by 27.
    const QSize content = _child ? _child->minimumSizeHint() : QSize(0, 0);
    return {std::max(content.width(), 0), std::max(content.height(), 0) + _height};
}

void WindowHeaderLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void WindowHeaderLayout::place()
{
    // With a 28-pixel strip in a layer 20 pixels high, the child gets height 0 instead of -8.
    if (_child)
        _child->setGeometry(0, _height, width(), std::max(0, height() - _height));
    if (_header)
        _header->setGeometry(0, 0, width(), _height);
}

WindowHeader::WindowHeader(cells::ProviderContainer &container, DesktopWindow &desktop, QWidget *parent)
    : View(parent)
    , _desktop(desktop)
    , _bar(new WindowHeaderBar(this))
    , _caption(std::make_unique<WindowCaptionController>(desktop))
    , _watch(container)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    DesktopWindow *window = &desktop;
    connect(_bar, &WindowHeaderBar::dragStarted, this,
            [window] { cells::spawn(window->startDragging(), QStringLiteral("window drag")); });
    WindowCaptionController *caption = _caption.get();
    connect(_bar, &WindowHeaderBar::doubleTapped, this,
            [caption] { cells::spawn(caption->toggleMaximized(), QStringLiteral("window maximise toggle")); });
    _watch.part(
        [this](cells::Ref &ref) {
            const bool transparent = ref.watch(windowBlurProvider) && !ref.watch(isMobileViewProvider);
            _bar->setContent({.height = headerHeight, .title = productName, .transparent = transparent});
        },
        QStringLiteral("window header"));
}

WindowHeader::~WindowHeader()
{
    // The watch closes while the bar and the controller still exist; the controller is disposed
    // next and freed with the members.
    _watch.close();
    _caption->dispose();
}

QSize WindowHeader::sizeHint() const
{
    return {0, headerHeight};
}

void WindowHeader::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _bar->setGeometry(rect());
}
