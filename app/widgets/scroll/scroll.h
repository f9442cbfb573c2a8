#pragma once

// The kit's scroll view and the controller that hands it its position.
//
// ScrollView is a QAbstractScrollArea over one content widget, scrolled
// vertically through a ui::ScrollPosition: Qt's bars stay off, wheel steps
// go through the position, and every pointer kind drag-scrolls the content
// through the kit's drag recogniser (a child that takes the press for a
// drag of its own keeps it). The content takes the viewport's width and its
// height for that width.
//
// A ScrollController makes the positions of the views it is given to and
// keeps the offset of a view that goes, so that a view made again resumes
// there. Controllers of content inside a snap sheet come from
// `sheetScrollController` (snap_sheet.h) and share drags with the sheet.
//
// When first shown, the view asks the scroll behaviour in force
// (scroll_behavior.h) for its floating bar.

#include "platform/ui/scroll/scroll_position.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <memory>
#include <vector>

namespace ui {
class DragRecognizer;
class FrameTicker;
} // namespace ui

class ScrollController : public QObject
{
    Q_OBJECT

public:
    explicit ScrollController(double initialScrollOffset = 0, QObject *parent = nullptr);
    ~ScrollController() override;

    // The offset a new position starts at: the initial one, later the
    // offset of the last position that went.
    [[nodiscard]] double initialScrollOffset() const { return _initialOffset; }

    // A new position for `bar`, attached to this controller until it goes.
    [[nodiscard]] ui::ScrubbableScrollPosition *createPosition(QScrollBar *bar,
                                                               std::shared_ptr<const ui::ScrollPhysics> physics,
                                                               ui::FrameTicker *frames, QWidget *wheelSource);

    [[nodiscard]] const std::vector<ui::ScrubbableScrollPosition *> &positions() const { return _positions; }
    // The one position attached; null with none (std::logic_error with more).
    [[nodiscard]] ui::ScrubbableScrollPosition *position() const;

signals:
    void positionAttached(ui::ScrubbableScrollPosition *position);

protected:
    [[nodiscard]] virtual ui::ScrubbableScrollPosition *makePosition(QScrollBar *bar,
                                                                     std::shared_ptr<const ui::ScrollPhysics> physics,
                                                                     ui::FrameTicker *frames, QWidget *wheelSource);

private:
    void detach(ui::ScrubbableScrollPosition *position);

    double _initialOffset;
    std::vector<ui::ScrubbableScrollPosition *> _positions;
};

struct ScrollViewOptions
{
    // The offset grows towards the top; drags and wheel steps follow.
    bool reverse = false;
};

class ScrollView : public QAbstractScrollArea
{
public:
    // Without a controller the view makes its own.
    explicit ScrollView(QWidget *parent = nullptr, ScrollController *controller = nullptr,
                        std::shared_ptr<const ui::ScrollPhysics> physics = nullptr, ScrollViewOptions options = {});
    ~ScrollView() override;

    // The content; the view takes it (replacing the one before).
    void setWidget(QWidget *content);
    [[nodiscard]] QWidget *widget() const { return _content; }

    [[nodiscard]] ScrollController *controller() const { return _controller; }
    [[nodiscard]] const ScrollViewOptions &options() const { return _options; }
    // Made when the view is first shown; null before.
    [[nodiscard]] ui::ScrubbableScrollPosition *position() const { return _position; }
    // The content's height at the viewport's width.
    [[nodiscard]] int contentHeight() const;

    // Lays the content out again now (the view does it on every resize and
    // when the content asks).
    void relayout();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensurePosition();
    void placeContent();
    [[nodiscard]] bool acceptsDrag() const;

    QPointer<ScrollController> _controller;
    std::unique_ptr<ScrollController> _ownController;
    std::shared_ptr<const ui::ScrollPhysics> _physics;
    ScrollViewOptions _options;
    QPointer<QWidget> _content;
    QPointer<ui::ScrubbableScrollPosition> _position;
    ui::DragRecognizer *_drag = nullptr;
    bool _offsetPending = true;
    bool _laying = false;
};
