#pragma once

// Arrow keys beyond the page: directional focus that leaves the focus scope
// of the current page for the nearest control in that direction outside it
// (from a page's leftmost control into the sidebar, say).
//
// - PageFocusScope: the widget around one page that marks a focus scope.
//   Tab is left to Qt's window-wide focus chain, so it never wraps inside a
//   page: past the page's last control it goes on outside.
// - PageTraversalPolicy: watches a traversal group (the widget around the
//   page area) for arrow keys that nothing below accepted, and for those
//   that a scroll area below would take as scroll steps. It first steps
//   within the current scope to the nearest control ahead (remembering the
//   way, so that the opposite arrow goes back); when that moves nothing it
//   searches the enclosing scopes, never the window (the root scope).
//
//   auto *shell = new QWidget(window);
//   ui::PageFocusScope::markScope(shell);
//   new ui::PageTraversalPolicy(shell);
//   auto *page = new ui::PageFocusScope(new DashboardPage, pageArea);
//
// Candidates are visible, enabled widgets that take keyboard focus, are not
// marked as skipped by traversal (the card's focus marker), are no bare
// scroll container and do not lie below a focus scope so marked. Rectangles are compared in global
// coordinates.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <optional>
#include <span>
#include <vector>

class QKeyEvent;

namespace ui {

enum class TraversalDirection { up, right, down, left };

// The marker of widgets that hold focus without being stops of Tab or
// directional traversal; on a focus scope it keeps its whole subtree out.
void setSkippedByTraversal(QWidget *widget, bool skip = true);
[[nodiscard]] bool isSkippedByTraversal(const QWidget *widget);

class PageFocusScope final : public QWidget
{
public:
    explicit PageFocusScope(QWidget *child = nullptr, QWidget *parent = nullptr);

    // The one child, filling the scope (replacing the one before).
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }

    // Makes any widget a focus scope (an overlay panel, a shell).
    static void markScope(QWidget *widget, bool scope = true);
    [[nodiscard]] static bool isScope(const QWidget *widget);
    // The nearest focus scope strictly above `widget`, the window (the root
    // scope) when there is none; null for a window.
    [[nodiscard]] static QWidget *enclosingScope(const QWidget *widget);

private:
    QPointer<QWidget> _child;
};

class PageTraversalPolicy final : public QObject
{
public:
    // Watches `group` and is owned by it.
    explicit PageTraversalPolicy(QWidget *group);
    ~PageTraversalPolicy() override;

    [[nodiscard]] QWidget *group() const { return _group; }

    // Moves the focus from `focused` in `direction`; true when it moved.
    bool inDirection(QWidget *focused, TraversalDirection direction);

    // The nearest of `candidates` from `from` in `direction`, by the band
    // rule: of the candidates ahead, the one in the band with the smallest
    // gap (then the smallest offset across); with none in the band nothing
    // for up and down, the smallest offset across (then gap) for left and
    // right. Ties keep the first.
    [[nodiscard]] static std::optional<std::size_t> nearestInDirection(const QRectF &from,
                                                                       std::span<const QRectF> candidates,
                                                                       TraversalDirection direction);

    // Whether `widget` may take the focus from a traversal step.
    [[nodiscard]] static bool isCandidate(const QWidget *widget);
    // The focus scope a traversal from `focused` starts in: `focused` when
    // it is a scope, else its enclosing one.
    [[nodiscard]] static QWidget *currentScope(const QWidget *focused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Step
    {
        TraversalDirection direction;
        QPointer<QWidget> from;
    };
    struct History
    {
        std::vector<Step> steps;
    };

    [[nodiscard]] bool handleKey(QWidget *receiver, QKeyEvent *key);
    [[nodiscard]] bool standardStep(QWidget *focused, QWidget *scope, TraversalDirection direction);
    [[nodiscard]] QWidget *_findOutside(QWidget *scope, const QRect &from, TraversalDirection direction) const;
    [[nodiscard]] static bool _isOutside(const QWidget *candidate, const QWidget *scope, const QWidget *searched);
    [[nodiscard]] static QWidget *_nearestInDirection(const QRect &from, const std::vector<QWidget *> &candidates,
                                                      TraversalDirection direction);
    void focusAndReveal(QWidget *target, TraversalDirection direction);

    QPointer<QWidget> _group;
    std::map<const QWidget *, History> _memory;
    bool _stepping = false;
};

} // namespace ui
