#pragma once

// A grid of icons with their labels for picking one: columns of tiles at
// most the style's width, the current icon's tile framed in the primary
// colour. A set can hold many thousands of icons, so the grid builds tiles
// only for the rows in view (plus a look-ahead once its route has settled)
// and hands them on to the rows that scroll in.
//
//   auto *grid = new IconGrid(parent);
//   grid->setContent({.items = items, .current = url, .deletable = true});
//   grid->onSelect = [](const QString &url) { … };
//   grid->onDelete = [](const QString &url) { … };   // long press, secondary click, Delete

#include "app/widgets/style/icon_grid_style.h"

#include "platform/ui/controls/control.h"
#include "platform/ui/controls/view.h"
#include "platform/ui/route/route_motion.h"

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class PaintedTargetIcon;
class Tooltip;
class QAbstractScrollArea;

struct IconGridItem
{
    QString url;
    // Shown under the icon and as its tooltip.
    QString label;

    friend bool operator==(const IconGridItem &, const IconGridItem &) = default;
};

struct IconGridContent
{
    QList<IconGridItem> items;
    // The tile of this URL is framed.
    QString current;
    // Long press, secondary click and Delete ask to delete only when set.
    bool deletable = false;

    friend bool operator==(const IconGridContent &, const IconGridContent &) = default;
};

// One tile: the icon in its rounded square, the label under it, all painted
// by the tile itself (a screenful of tiles is a screenful of widgets). A
// control reporting a button named by the label, selected on the current
// icon: a click, Enter, Space and an assistive press select it.
class IconGridTile final : public ui::Control
{
public:
    explicit IconGridTile(QWidget *parent, const IconGridStyle &st);
    ~IconGridTile() override;

    void setItem(int index, const IconGridItem &item, bool isCurrent, bool deletable);
    [[nodiscard]] int index() const { return _index; }
    [[nodiscard]] const IconGridItem &item() const { return _item; }
    [[nodiscard]] bool isCurrent() const { return _current; }
    [[nodiscard]] const PaintedTargetIcon &icon() const { return *_icon; }
    // The grid's route has settled: the tile's icon is read.
    void routeSettled();
    // Shows the label as plain text.
    [[nodiscard]] Tooltip &tooltip() const { return *_tooltip; }

    std::function<void(int index)> onSelect;
    std::function<void(int index)> onDelete;

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void lookChanged() override;
    void changeEvent(QEvent *event) override;

private:
    void cancelLongPress();
    [[nodiscard]] QRectF squareRect() const;
    [[nodiscard]] QPoint iconTopLeft() const;
    // The label cut to the tile's width and laid out on one line, made again
    // when the text, the width or the look changes: a tile paints twice or
    // more per label (its window, a grab), each time without shaping again.
    [[nodiscard]] const QTextLayout &labelLayout();
    void paintLabel(QPainter &painter, const QRectF &box);
    [[nodiscard]] const QFont &labelFont();

    const IconGridStyle &_st;
    int _index = -1;
    IconGridItem _item;
    bool _current = false;
    bool _deletable = false;
    PaintedTargetIcon *_icon;
    Tooltip *_tooltip;
    // The label's font in the present look, made at the first paint after
    // a change of look.
    std::optional<QFont> _labelFont;
    std::unique_ptr<QTextLayout> _labelLayout;
    int _shownLabelWidth = -1;
    QPointer<QObject> _pendingLongPress;
    // The press in progress asked to delete: its release selects nothing.
    bool _longPressed = false;
    QPointF _pressAt;
};

class IconGrid final : public ui::View
{
public:
    explicit IconGrid(QWidget *parent = nullptr, const IconGridStyle &st = defaultIconGrid);
    ~IconGrid() override;

    void setContent(IconGridContent content);
    [[nodiscard]] const IconGridContent &content() const { return _content; }

    std::function<void(const QString &url)> onSelect;
    std::function<void(const QString &url)> onDelete;

    // Geometry at a width: the column count, a tile's width and a row's
    // height (without the spacing below it).
    [[nodiscard]] int columnsFor(int width) const;
    [[nodiscard]] double rowHeight() const;
    // The box of the tile at `index` at the present width.
    [[nodiscard]] QRect tileRect(int index) const;

    // The tiles in place now, in no order; each shows the item of its index.
    [[nodiscard]] QList<IconGridTile *> tiles() const;
    // The tile that shows `index`; null when it is not built.
    [[nodiscard]] IconGridTile *tileAt(int index) const;
    [[nodiscard]] bool routeSettled() const { return _settled && _settled->routeSettled(); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Places tiles for the rows now in view; the grid does it itself when it
    // or the view around it moves or changes size.
    void updateTiles();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The part of the grid inside the nearest scroll view (all of it
    // without one), widened by the look-ahead once the route has settled.
    [[nodiscard]] QRect wantedArea() const;
    void watchAncestors();
    [[nodiscard]] IconGridTile *makeTile();
    [[nodiscard]] QRect tileRectIn(int index, int columns, double rowHeight) const;

    const IconGridStyle &_st;
    IconGridContent _content;
    // Built tiles by the index they show; spare ones wait for reuse.
    std::map<int, IconGridTile *> _shown;
    std::vector<IconGridTile *> _spare;
    std::vector<QPointer<QObject>> _watched;
    // Made when the grid is first shown, inside the route it arrives with:
    // a grid polished before it is placed would otherwise count as settled.
    std::unique_ptr<ui::RouteSettled> _settled;
};
