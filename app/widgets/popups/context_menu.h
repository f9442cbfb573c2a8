#pragma once

// A list row that opens its popup menu where the user asks for it: at the
// pointer on a right-button release (below the pointer, the row not
// avoided), at the finger on a touch long press (clear of the row), and at
// the row's bottom-left from the menu key or Shift+F10 (above the row when
// the menu fits there, else below). Without items, with an empty list or
// while its row is being sorted it opens nothing by any means; a mouse held
// down is never a long press.

#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/style/popup_style.h"
#include "platform/ui/controls/view.h"

#include <QPointer>

#include <chrono>
#include <optional>

class ContextMenuRegion final : public ui::View
{
public:
    ContextMenuRegion(QWidget *parent, std::optional<QList<CommonPopupMenuItem>> items, QWidget *child);

    [[nodiscard]] QWidget *child() const { return _child; }
    void setItems(std::optional<QList<CommonPopupMenuItem>> items);
    [[nodiscard]] bool enabled() const;

    // Opens the menu at a global position; with `avoid` clear of the row.
    // Null when nothing opened.
    CommonPopupRoute *open(QPointF globalPos, bool avoid = false);
    CommonPopupRoute *openAtRow();

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // True when the key event is one of the menu's keys (and so handled).
    bool handleKey(QKeyEvent *event);
    bool handleTouch(QEvent *event);

    std::optional<QList<CommonPopupMenuItem>> _items;
    QPointer<QWidget> _child;
    bool _rightPressed = false;
    std::optional<QPointF> _touchStart;
    int _touchGeneration = 0;
};
