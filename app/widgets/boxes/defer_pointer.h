#pragma once

// Hits outside a parent. Qt clips every child to its parent and hit-tests
// within those bounds, so a badge that hangs 8 px over a card's corner would
// take no clicks there. A `DeferPointer` marks such a child: the nearest
// `DeferredPointerHandler` above the child's logical parent hosts it on its
// own layer, above its whole subtree, and keeps it where the logical parent
// places it (plus the paint offset of every widget in between, such as a
// shaking card), so it is drawn and hit there. Markers are raised in the
// order they attach: of two overlapping ones the last attached wins. A
// marked child whose logical parent is hidden or gone from the handler's
// subtree, or that has no geometry yet, takes no hits; everywhere else the
// ordinary hit test of the subtree runs unchanged.
//
//   auto *handler = new DeferredPointerHandler(page);
//   handler->setChild(grid);
//   auto *badge = new DeferPointer(new RemoveBadge, card);   // owned by the card
//   badge->setGeometry(QRect(card->width() - 16, -8, 24, 24));
//
// Without a handler above it, a marker leaves its child an ordinary child of
// the logical parent (and says so once in the log).

#include "platform/ui/controls/view.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <optional>
#include <vector>

class DeferPointer;

class DeferredPointerHandler : public ui::View
{
public:
    explicit DeferredPointerHandler(QWidget *parent = nullptr);
    ~DeferredPointerHandler() override;

    // The subtree, which fills the handler and lies under every marked child.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }

    // The markers whose children the handler hosts, in attach order.
    [[nodiscard]] const std::vector<DeferPointer *> &markers() const { return _markers; }

    // The nearest handler at or above `widget`, or null.
    [[nodiscard]] static DeferredPointerHandler *of(const QWidget *widget);

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class DeferPointer;
    void attach(DeferPointer *marker);
    void detach(DeferPointer *marker);

    QPointer<QWidget> _child;
    std::vector<DeferPointer *> _markers;
};

class DeferPointer final : public QObject
{
public:
    // Marks `child`, which `logicalParent` lays out; the marker belongs to
    // the logical parent and the child goes with the marker.
    DeferPointer(QWidget *child, QWidget *logicalParent);
    ~DeferPointer() override;

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] QWidget *logicalParent() const { return _logicalParent; }
    // The handler that hosts the child now, or null.
    [[nodiscard]] DeferredPointerHandler *handler() const { return _handler; }

    // Where the child lies in its logical parent's coordinates; until it is
    // set the child is not laid out and takes no hits.
    void setGeometry(const QRect &rect);
    [[nodiscard]] std::optional<QRect> geometry() const { return _geometry; }
    // Whether the owner wants the child shown (true at first).
    void setVisible(bool visible);

    // Moves the hosted child to where the logical parent places it now.
    void sync();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DeferredPointerHandler;
    void resolve();
    void watchChain();

    QPointer<QWidget> _child;
    QPointer<QWidget> _logicalParent;
    QPointer<DeferredPointerHandler> _handler;
    std::vector<QPointer<QWidget>> _watched;
    std::optional<QRect> _geometry;
    bool _wanted = true;
    bool _warned = false;
    bool _resolving = false;
};

// The offset at which `widget` is drawn away from its place (a shake): the
// marked children inside it follow, so they are hit where they are drawn.
void setPaintOffset(QWidget *widget, QPointF offset);
[[nodiscard]] QPointF paintOffset(const QWidget *widget);
