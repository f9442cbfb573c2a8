#pragma once

// The tab view's group picker, shown in a sheet titled "Proxy group": a
// centred wrap, 8 px apart both ways, of one setting card per tab name, the
// current one selected. Its owner hands it the items again while it is open
// (it follows the tabs). A tap hands the name to `onPick`; the sheet closes when that
// answers true (the name was still a tab).
//
//   showSheet<bool>(view, [view](QWidget *parent) {
//       auto *picker = new GroupPicker([view](const QString &name) { return view->pickGroup(name); }, parent);
//       picker->setItems(groupPickerItems(names, current));
//       return picker;
//   });

#include "platform/ui/controls/view.h"
#include "app/views/shared/proxies/proxies_tab_content.h"

#include <QList>

#include <functional>

class CommonScaffold;
class ScrollView;
class SettingTextCard;

namespace grouppicker {
class PaddedWrap;
}

// Lays its children out in centred rows, `gap` apart both ways, each child
// at its size hint (no wider than the row).
class CentredWrap final : public ui::View
{
public:
    explicit CentredWrap(double gap, QWidget *parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    // Places the children for the current width.
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays out at `width`; places the children when `apply`; answers the height.
    int arrange(int width, bool apply) const;

    double _gap;
};

class GroupPicker final : public ui::View
{
public:
    GroupPicker(std::function<bool(const QString &)> onPick, QWidget *parent = nullptr);
    ~GroupPicker() override;

    [[nodiscard]] const QList<GroupPickerItem> &items() const { return _items; }
    [[nodiscard]] QList<SettingTextCard *> cards() const { return _cards; }
    [[nodiscard]] CommonScaffold *frame() const { return _frame; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

    void setItems(QList<GroupPickerItem> items);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<bool(const QString &)> _onPick;
    QList<GroupPickerItem> _items;
    QList<SettingTextCard *> _cards;
    CentredWrap *_wrap;
    grouppicker::PaddedWrap *_padded;
    ScrollView *_scroll;
    CommonScaffold *_frame;
};
