#pragma once

// An edit page pushed over a first page in a navigator, on the screen
// scene's clock, with the value it closes with and the dialogs it opens.

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/lists/edit_view.h"
#include "app/widgets/dialogs/entry_dialog.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/lists/super_reorderable_list.h"

#include "tests/support/descendants.h"
#include "tests/support/qt_print.h"
#include "tests/widgets/dialogs/dialog_test_support.h"

#include <QPlainTextEdit>

#include <any>

namespace editviewtest {

struct EditScene
{
    explicit EditScene(QSize size = QSize(400, 640))
        : dialogs(size, QStringLiteral("entries"))
    {
    }

    // Pushes `view`; its closing value lands in `closed`.
    template <class V>
    V *push(V *view)
    {
        pushed = view;
        storeResult(pushAndWait(dialogs.navigator, view), closed);
        dialogs.scene.settle();
        return view;
    }

    [[nodiscard]] int routeCount() const { return dialogs.routeCount(); }
    void settle() { dialogs.scene.settle(); }

    // The entry dialog shown now, else null.
    [[nodiscard]] EntryDialogBase *entryDialog() const
    {
        ui::Route *route = dialogs.navigator->currentRoute();
        return route && route->page() ? testsupport::descendantOf<EntryDialogBase>(route->page()) : nullptr;
    }

    // The text button of the dialog shown now labelled `label`, else null.
    [[nodiscard]] Button *dialogButton(const QString &label) const
    {
        ui::Route *route = dialogs.navigator->currentRoute();
        if (!route || !route->page())
            return nullptr;
        for (QObject *child : route->page()->findChildren<QObject *>()) {
            auto *button = dynamic_cast<Button *>(child);
            if (button && button->label() == label)
                return button;
        }
        return nullptr;
    }

    static QCoro::Task<std::any> pushAndWait(ui::Navigator *navigator, QWidget *view)
    {
        ui::Route::Popped popped = navigator->pushRoute(std::make_unique<ui::PageRoute>(view))->popped();
        co_return co_await popped;
    }

    dialogtest::DialogScene dialogs;
    QPointer<QWidget> pushed;
    // Set once the page has closed.
    std::optional<std::any> closed;
};

// Puts `text` into a field at once (a paste), or types it key by key.
inline void enter(TextFormField *field, const QString &text)
{
    if (QPlainTextEdit *multi = field->multiLineEditor())
        multi->insertPlainText(text);
    else
        QTest::keyClicks(field->editor(), text);
}

// The frame's button of `action`, found by its tooltip (its accessible
// name); null when the bar does not show it.
inline Button *actionButton(EditView *view, EditView::Action action)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QString name = action == EditView::Action::remove  ? texts.delete_()
                         : action == EditView::Action::reset ? texts.reset()
                         : action == EditView::Action::add   ? texts.add()
                                                              : texts.selectAll();
    for (QObject *child : view->frame()->findChildren<QObject *>()) {
        auto *button = dynamic_cast<Button *>(child);
        if (button && button->isVisibleTo(view) && (button->accessibleName() == name || button->label() == name))
            return button;
    }
    return nullptr;
}

inline QStringList closedList(const EditScene &scene)
{
    return scene.closed ? std::any_cast<QStringList>(*scene.closed) : QStringList{QStringLiteral("<open>")};
}

} // namespace editviewtest
