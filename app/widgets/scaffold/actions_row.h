#pragma once

// The trailing row of the app bar built from an ActionRowPlan: the first two
// head actions on one tonal pill, further ones each on its own tonal
// background under an elastic press, the selection actions, the page's own
// widgets, the More button opening the overflow menu and the sheet's close
// or back button. Entries sit 8 apart and the row ends with the edge gap.
//
//   auto *row = new AppBarActionsRow(bar);
//   row->setContent({.plan = planActionRow(input, texts), .widgets = pageWidgets});

#include "app/widgets/popups/popup_box.h"
#include "app/widgets/scaffold/actions.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QPointer>

class QHBoxLayout;

struct AppBarActionsRowContent
{
    ActionRowPlan plan;
    // The page's own action widgets; the row takes them while the plan
    // shows them.
    QList<QWidget *> widgets;
    // The sheet's close or back button for a sheetPop entry; the row takes it.
    QWidget *sheetPop = nullptr;
    // Mobile view or a sheet: the 16 px edge gap instead of 20.
    bool compact = false;
    // The More menu opens without the 20 px downward shift.
    bool mobileView = false;
};

class AppBarActionsRow final : public ui::View
{
public:
    explicit AppBarActionsRow(QWidget *parent = nullptr);

    // Rebuilds the entries; of an earlier plan it keeps only the widgets
    // handed again.
    void setContent(AppBarActionsRowContent content);

    // The entry widgets in row order.
    [[nodiscard]] const QList<QPointer<QWidget>> &entries() const { return _entries; }
    // The More button's box, while the plan has overflow rows.
    [[nodiscard]] CommonPopupBox *more() const { return _more; }
    // The downward shift of the overflow menu.
    [[nodiscard]] static double menuShift(bool mobileView) { return mobileView ? 0 : 20; }

private:
    QWidget *buildEntry(const ActionEntry &entry, const AppBarActionsRowContent &content);

    QHBoxLayout *_layout;
    QList<QPointer<QWidget>> _entries;
    QPointer<CommonPopupBox> _more;
};
