#pragma once

// A painted list of record rows for long live feeds (logs, DNS queries):
// one row per key, only the rows in view painted, each row's content asked
// for when it is measured or painted. A new list that only drops rows at
// the head and adds rows at the end moves the others as removed and
// inserted rows, so the rows on screen stay in place; any other change
// resets the list. The page's content top padding goes above the rows and
// the bottom inset + 16 below.

#include "app/widgets/lists/painted_list.h"
#include "app/widgets/lists/record_rows.h"
#include "platform/ui/controls/view.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ScrollController;
struct CommonPopupMenuItem;

namespace ui {
class ScrollPhysics;
} // namespace ui

class RecordKeyModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setKeys(const QList<QString> &keys);
    [[nodiscard]] const QList<QString> &keys() const { return _keys; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<QString> _keys;
};

class RecordList final : public ui::View
{
public:
    // The content of the row at an index of the last keys set.
    using ContentOf = std::function<RecordContent(qsizetype row)>;

    RecordList(ScrollController *controller, std::shared_ptr<const ui::ScrollPhysics> physics,
               QWidget *parent = nullptr);

    void setRows(const QList<QString> &keys, ContentOf contentOf);
    [[nodiscard]] const QList<QString> &keys() const { return _model->keys(); }
    [[nodiscard]] RecordContent contentAt(qsizetype row) const { return _contentOf(row); }
    [[nodiscard]] PaintedList *list() const { return _list; }
    // While `following` answers true, a list that was at its end goes back
    // there after rows measured in view replace their estimates.
    void keepAtEndWhile(std::function<bool()> following);
    // Rows whose body texts the user can select and copy (PaintedList's
    // text selection), with a context menu whose "Copy" copies the row's
    // selected text, or its whole text when nothing of it is selected.
    void setTextSelectable(bool selectable);
    // The row's context menu (empty while the rows are not selectable).
    [[nodiscard]] QList<CommonPopupMenuItem> menuItems(qsizetype row) const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePaddings();
    void returnToEnd();
    void openMenu(int row, QPoint globalPos);

    RecordKeyModel *_model;
    PaintedList *_list;
    ContentOf _contentOf;
    std::function<bool()> _following;
    bool _returnPending = false;
};
