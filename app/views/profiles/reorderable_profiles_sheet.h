#pragma once

// The sort sheet of the profiles page: a working copy of the profile list,
// taken when the sheet opens, as one grouped section of rows on the kit's
// reorderable list, each row dragged at once by its 48 × 48 handle and
// lifted with the shared drag decoration. "Save" closes the sheet first and
// then stores the order through the profiles action; any other way out
// drops it.

#include "app/models/profile.h"
#include "app/shell/screen.h"

#include <QCoroTask>
#include <QList>

#include <functional>

class CommonScaffold;
class SuperSliverReorderableList;
class ScrollView;

class ReorderableProfilesSheet : public Screen
{
public:
    ReorderableProfilesSheet(QList<Profile> profiles, QWidget *parent = nullptr);
    ~ReorderableProfilesSheet() override;

    // The working copy in its current order.
    [[nodiscard]] const QList<Profile> &profiles() const { return _profiles; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }

    // A drop: the row at `from` moved to `to` (counted after its removal).
    void move(int from, int to);
    void save();

    // The bar's inset, the rows and the gap below them: a bottom sheet fits
    // its content, a side sheet gives it its height.
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QWidget *rowOf(int index);

    QList<Profile> _profiles;
    ScrollView *_scroll;
    SuperSliverReorderableList *_list;
    CommonScaffold *_scaffold;
    bool _shown = false;
};

// Opens the sort sheet over `context` with `profiles`; Save stores the order.
QCoro::Task<> showReorderableProfilesSheet(QWidget *context, QList<Profile> profiles);
