#pragma once

// The content of nearly every popup: a card of rows, each with an optional
// glyph, a label and an optional check mark or sub-menu chevron. A row with
// children opens its sub-menu as a second panel that unfolds on top of the
// first, starting exactly over the row that opened it and growing wider;
// the panels behind shrink by 5 % a level and dim, and the sub-menu's header
// row leads back.
//
//   auto *menu = new CommonPopupMenu({
//       {.label = tr("Edit"), .icon = editGlyph(), .onPressed = [this] { edit(); }},
//       {.label = tr("Sort"), .children = {{.label = tr("By name"), .checked = true, .onPressed = ...}}},
//       {.label = tr("Delete"), .isDanger = true, .onPressed = [this] { remove(); }},
//   });
//
// Rows are painted (labels as plain text, names from subscriptions among
// them). Up and Down move between the rows of the top panel, Enter or Space
// chooses; Back or Escape closes the top sub-menu first, then the popup.
// Choosing pops the popup's route, then runs the action, so an action that
// opens a dialog opens it over the closing popup.
//
// A screen reader sees a popup menu whose children are the rows of the top
// panel (those behind are hidden), each a button (popup_menu_accessible.h).

#include "app/models/glyph_record.h"
#include "app/widgets/popups/popup.h"
#include "app/widgets/style/popup_style.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class AnimationController;
class CurvedAnimation;
class Route;
} // namespace ui

struct CommonPopupMenuItem
{
    QString label;
    std::optional<Glyph> icon;
    // Without it the row is disabled unless it has children.
    std::function<void()> onPressed;
    bool isDanger = false;
    // None: not checkable.
    std::optional<bool> checked;
    QList<CommonPopupMenuItem> children;

    [[nodiscard]] bool hasChildren() const { return !children.isEmpty(); }
    [[nodiscard]] bool enabled() const { return bool(onPressed) || hasChildren(); }
};

namespace popupmenu {

// One opened sub-menu: the opening row's index in its level, its top in the
// menu's coordinates and its width plus 16.
struct Step
{
    int index = 0;
    double top = 0;
    double width = 0;
};

// One panel, resolved again at every rebuild.
struct Level
{
    QList<CommonPopupMenuItem> items;
    std::optional<CommonPopupMenuItem> parent;
    double top = 0;
    double startWidth = 0;
    double minWidth = 0;
    double maxWidth = 0;
};

// The root, then one level per step; a step whose row is gone or has no
// children any more ends the resolution.
[[nodiscard]] std::vector<Level> resolveLevels(const QList<CommonPopupMenuItem> &items, const std::vector<Step> &steps,
                                               double minWidth = 160, double maxWidth = 280,
                                               const PopupMenuStyle &st = defaultPopupMenu);

} // namespace popupmenu

class CommonPopupMenu final : public ui::View, public PopupContent
{
public:
    explicit CommonPopupMenu(QList<CommonPopupMenuItem> items, QWidget *parent = nullptr, double minWidth = 160,
                             double maxWidth = 280, const PopupMenuStyle &st = defaultPopupMenu);
    ~CommonPopupMenu() override;

    [[nodiscard]] const QList<CommonPopupMenuItem> &items() const { return _items; }
    // A new list; open sub-menus stay as far as their rows still exist.
    void setItems(QList<CommonPopupMenuItem> items);
    [[nodiscard]] const std::vector<popupmenu::Step> &steps() const { return _steps; }
    [[nodiscard]] std::vector<popupmenu::Level> levels() const;
    [[nodiscard]] bool closingSubMenu() const { return _closing; }

    // Opens the sub-menu of row `index` of the top panel.
    void push(int index);
    // Closes the top sub-menu.
    void pop();
    // Closes the popup, then runs `action`.
    void select(const std::function<void()> &action);

    // The top panel's rows: the header (of a sub-menu) first, then its items.
    [[nodiscard]] int rowCount() const;
    // The row of the top panel in this widget's coordinates.
    [[nodiscard]] QRectF rowRect(int row) const;
    // The panel of level `i` in this widget's coordinates.
    [[nodiscard]] QRectF panelRect(int level) const;
    [[nodiscard]] int focusedRow() const { return _focusRow; }
    // Chooses row `row` of the top panel as a click would.
    void activate(int row);

    // What a screen reader reads of row `row` of the top panel; none past
    // its rows. A sub-menu's header reads its parent's label.
    struct RowReading
    {
        QString label;
        bool header = false;
        bool enabled = false;
        bool hasPopup = false;
        std::optional<bool> checked;
    };
    [[nodiscard]] std::optional<RowReading> rowReading(int row) const;
    // Counts the changes of the top panel: a row read in one generation is
    // gone in the next.
    [[nodiscard]] int panelGeneration() const { return _generation; }

    // How far the top panel's rows are scrolled (a panel taller than the
    // popup's room scrolls), and how far they can be.
    [[nodiscard]] double scrollOffset() const { return _scroll; }
    [[nodiscard]] double maxScroll() const;
    void scrollBy(double dy);

    // The value of the sub-menu motion (1 at rest).
    [[nodiscard]] double motion() const;

    QMargins paintMargins() const override;
    QSizeF boxSize(QSizeF max) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void lookChanged() override;

private:
    static void relabelItems(QList<CommonPopupMenuItem> &items);
    class PopGuard;
    struct Row
    {
        const CommonPopupMenuItem *item = nullptr;
        bool header = false;
        int index = -1;
    };

    void ensureController();
    void statusChanged();
    void rebuild();
    [[nodiscard]] std::vector<Row> rowsOf(const popupmenu::Level &level) const;
    [[nodiscard]] double rowHeight() const;
    [[nodiscard]] double rowWidth(const CommonPopupMenuItem &item, bool header) const;
    [[nodiscard]] double panelWidth(const popupmenu::Level &level, double v) const;
    [[nodiscard]] double panelHeight(const popupmenu::Level &level, double unfold) const;
    [[nodiscard]] double frameValue() const;
    [[nodiscard]] double unfoldValue() const;
    [[nodiscard]] double revealValue() const;
    [[nodiscard]] QSizeF box() const;
    void paintPanel(QPainter &painter, const popupmenu::Level &level, const QRectF &panel, bool top, double unfold,
                    double reveal) const;
    void paintRow(QPainter &painter, const Row &row, const QRectF &rect, bool top, double turns) const;
    [[nodiscard]] int rowAt(QPointF pos) const;
    [[nodiscard]] bool onPanel(QPointF pos) const;
    void moveFocus(int delta);

    QList<CommonPopupMenuItem> _items;
    const PopupMenuStyle &_st;
    double _minWidth;
    double _maxWidth;
    std::vector<popupmenu::Step> _steps;
    bool _closing = false;
    std::unique_ptr<ui::AnimationController> _controller;
    std::unique_ptr<ui::CurvedAnimation> _frame;
    std::unique_ptr<ui::CurvedAnimation> _reveal;
    std::unique_ptr<ui::CurvedAnimation> _unfold;
    std::unique_ptr<PopGuard> _guard;
    // The panels behind the top one, painted once per rebuild.
    mutable std::map<int, QPixmap> _behind;
    int _hoverRow = -1;
    int _pressedRow = -1;
    int _focusRow = -1;
    int _generation = 0;
    double _scroll = 0;
};
