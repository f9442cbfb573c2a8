#pragma once

// The "Custom profile resources" page: the building blocks custom profiles
// draw on, one section of four rows (Proxies, Rule providers, Filters, Icon
// sets), each opening its page through the route table. It reads no state.

#include "app/shell/screen.h"

class ListItem;

class CustomResourcesView : public Screen
{
public:
    explicit CustomResourcesView(QWidget *parent = nullptr);

    // In page order.
    [[nodiscard]] const QList<ListItem *> &rows() const { return _rows; }

private:
    QList<ListItem *> _rows;
};
