#pragma once

// The simple home's line sheet for one group: a bottom sheet on every width,
// sized to its content (at most 74 % of the window's height), on the
// portal's panel. The header has "选择线路", "测速" (a delay test of this one
// group) and a close button; below, every member of the group in the core's
// order, painted, each row's delay and test phase watched by a part of its
// own. A tap on a row selects it (or warns, for a group that takes no pick)
// and closes the sheet. A group that is gone gives an empty sheet.

#include "app/shell/screen.h"
#include "app/views/simple_home/simple_home_content.h"

#include <QCoroTask>

class LmLineList;
class LmSheetPanel;

class LmLineSheet : public Screen
{
public:
    explicit LmLineSheet(QString groupName, QWidget *parent = nullptr);

    // Opens the sheet of `groupName` over `context`.
    static void show(QWidget *context, const QString &groupName);
    [[nodiscard]] static QCoro::Task<> open(QWidget *context, QString groupName);

    [[nodiscard]] const LineSheetContent &content() const { return _content; }
    [[nodiscard]] LmLineList *list() const { return _list; }
    // What a tap on the row of `name` does: select it, then close.
    void choose(const QString &name);
    // What "测速" does.
    void testDelays();

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

private:
    [[nodiscard]] std::vector<QString> placeRows(const LineSheetContent &content);

    QString _groupName;
    LineSheetContent _content;
    LmSheetPanel *_panel;
    QWidget *_header;
    LmLineList *_list;
};
