#pragma once

// The page on which the user picks the services the card and the sheet
// show, and their order: every service with a switch, dragged by a long
// press to a new place. Every change is one settings update at once; the
// last enabled service cannot be switched off.

#include "app/views/dashboard/service_status_content.h"
#include "app/shell/screen.h"

class CommonScaffold;
class CommonSwitch;
class SuperSliverReorderableList;
class TooltipText;

// One row: the service's tile, its name and its switch.
class ServiceManageRow final : public ui::View
{
public:
    // `onChanged` none: the switch is locked.
    ServiceManageRow(ServiceManageItem item, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    [[nodiscard]] const ServiceManageItem &item() const { return _item; }
    [[nodiscard]] CommonSwitch *toggle() const { return _switch; }
    // A tap on the row: the switch's opposite, nothing when locked.
    void tap();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    ServiceManageItem _item;
    TooltipText *_title;
    std::function<void(bool)> _onChanged;
    QWidget *_row;
    CommonSwitch *_switch;
};

class ServiceManageView : public Screen
{
public:
    explicit ServiceManageView(QWidget *parent = nullptr);

    [[nodiscard]] const QList<ServiceManageItem> &items() const { return _items; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] ServiceManageRow *rowAt(int index) const;

    // The row of position i.
    [[nodiscard]] QWidget *itemAt(int index);
    void toggle(ServiceTarget target, bool value);
    void reorder(int oldIndex, int newIndex);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<ServiceManageItem> _items;
    CommonScaffold *_frame;
    SuperSliverReorderableList *_list;
};
