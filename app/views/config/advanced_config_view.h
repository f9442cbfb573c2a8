#pragma once

// The advanced configuration page: one section of four rows, Network, DNS,
// Added rules and Script, each opening its page through the route table.
// It reads no setting.

#include "app/shell/screen.h"

class ListItem;

class AdvancedConfigView : public Screen
{
    Q_OBJECT

public:
    explicit AdvancedConfigView(QWidget *parent = nullptr);

    // In page order.
    [[nodiscard]] const QList<ListItem *> &rows() const { return _rows; }

private:
    QList<ListItem *> _rows;
};
