#pragma once

// The custom title strip of a window that hides the desktop's title bar:
// `WindowHeaderContainer` puts its child under a 28-pixel `WindowHeader` in
// the narrow layout on systems above version 10 (the version answer
// decides whether the window keeps the desktop's title bar) and shows the
// child unchanged otherwise. The strip carries the product name, moves the
// window when dragged and toggles maximised on a double click.

#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/controls/view.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace cells {
class ProviderContainer;
}

class DesktopWindow;
class WindowCaptionController;
class WindowHeaderBar;

class WindowHeader;
class WindowHeaderLayout;

class WindowHeaderContainer final : public QWidget
{
public:
    // `container` and `desktop` must outlive the container; the child is
    // kept (never rebuilt) when the strip comes and goes.
    WindowHeaderContainer(cells::ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);
    WindowHeaderContainer(cells::ProviderContainer &container, DesktopWindow &desktop, QWidget *child,
                          QWidget *parent = nullptr);
    ~WindowHeaderContainer() override;

    [[nodiscard]] QWidget *child() const { return _child; }
    // The strip while it is shown, else null.
    [[nodiscard]] WindowHeader *header() const;

private:
    void showHeader(bool shown);

    cells::ProviderContainer &_container;
    DesktopWindow &_desktop;
    QPointer<QWidget> _child;
    WindowHeaderLayout *_layout = nullptr;
    // Last member: no part runs once the destructor has begun.
    cells::CellWatcher _watch;
};

// A column of a `height` spacer and the child filling the rest, with the
// header pinned across the top edge above it. Takes both widgets.
class WindowHeaderLayout final : public QWidget
{
public:
    WindowHeaderLayout(int height, QWidget *header, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *header() const { return _header; }
    [[nodiscard]] QWidget *child() const { return _child; }
    // Gives the child back (to `parent`) and forgets it.
    QWidget *takeChild(QWidget *parent);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    int _height;
    QPointer<QWidget> _header;
    QPointer<QWidget> _child;
};

// The strip itself: a `WindowHeaderBar` 28 pixels high titled "Larkmoor",
// see-through while the window's blur is on outside the narrow layout. A
// press and move asks the desktop to move the window; a double click runs
// the caption controller's maximise toggle. The controller lives as long as
// the header.
class WindowHeader final : public ui::View
{
public:
    WindowHeader(cells::ProviderContainer &container, DesktopWindow &desktop, QWidget *parent = nullptr);
    ~WindowHeader() override;

    [[nodiscard]] WindowHeaderBar *bar() const { return _bar; }
    [[nodiscard]] WindowCaptionController &captionController() const { return *_caption; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DesktopWindow &_desktop;
    WindowHeaderBar *_bar;
    std::unique_ptr<WindowCaptionController> _caption;
    // Last member: no part runs once the destructor has begun.
    cells::CellWatcher _watch;
};
