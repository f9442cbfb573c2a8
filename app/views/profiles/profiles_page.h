#pragma once

// The profiles page: every stored profile as a card in a grid of one to
// three columns, the empty state while there is none, and the app-bar
// actions "Update" (every subscription at once, the failures reported
// together) and "Sort profiles" (the sort sheet). A tap on a card makes it
// the current profile; the grid reveals the current card once, after the
// first frame in which its page is active.
//
// The grid scrolls with `sheetScrollController` and keeps its offset under
// "profiles" in the page storage.

#include "app/models/shell_state.h"
#include "app/pages/screen.h"
#include "app/views/profiles/profile_item.h"
#include "app/views/profiles/profiles_content.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class CommonScaffold;
struct CommonScaffoldContent;
class NullStatusSwitcher;
class ProfilesAction;
class ScrollController;
class ScrollView;
struct UpdatingMessage;

// The cards placed by hand: `columns` across, every row one card height,
// the card spacing between them, inset 16 at the sides, the content top
// inset at the top and the bottom inset + 16 below.
class ProfilesGrid final : public ui::View
{
public:
    explicit ProfilesGrid(QWidget *parent = nullptr);

    // The cards in order; the grid takes them.
    void setItems(QList<ProfileItem *> items);
    void setInsets(double top, double bottom);
    [[nodiscard]] const QList<QPointer<ProfileItem>> &items() const { return _items; }
    [[nodiscard]] int columns() const;
    [[nodiscard]] double cardHeight() const;
    [[nodiscard]] double spacing() const;
    [[nodiscard]] double topInset() const { return _top; }
    [[nodiscard]] double bottomInset() const { return _bottom; }

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    [[nodiscard]] int columnsFor(int width) const;
    void place();

    QList<QPointer<ProfileItem>> _items;
    double _top = 0;
    double _bottom = profilesgrid::kBottomGap;
};

class ProfilesView : public Screen
{
public:
    // The page storage key of the grid's offset.
    static inline const QString kStorageKey = QStringLiteral("profiles");

    explicit ProfilesView(QWidget *parent = nullptr, ProfileItemCommands commands = profileItemCommands());
    ~ProfilesView() override;

    [[nodiscard]] const ProfilesGridContent &content() const { return _content; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] const CommonScaffoldContent &frameContent() const;
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    [[nodiscard]] ProfilesGrid *grid() const { return _grid; }
    [[nodiscard]] ScrollController *scrollController() const { return _controller.get(); }
    [[nodiscard]] ProfileItem *itemOf(qint64 id) const;
    [[nodiscard]] bool isUpdatingAll() const { return _updatingAll; }
    // True once the current card has been revealed (or looked for).
    [[nodiscard]] bool hasRevealed() const { return _revealed; }

    // The app-bar actions.
    void updateAll();
    void openSort();
    // The primary action and the empty state's button.
    void openAddProfile();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> runUpdateAll(QPointer<ProfilesView> self, std::shared_ptr<ProfilesAction> action,
                                      QList<Profile> profiles);
    void apply(const ProfilesState &state);
    void applyLoading(bool loading);
    void refreshFrame();
    void placeGrid();
    void activityChanged(bool active);
    void reveal();

    ProfileItemCommands _commands;
    ProfilesGridContent _content;
    bool _loading = false;
    bool _updatingAll = false;
    bool _revealed = false;
    bool _revealQueued = false;
    bool _active = true;
    bool _refreshed = false;
    std::unique_ptr<CommonScaffoldContent> _frame;
    std::unique_ptr<ScrollController> _controller;
    ScrollView *_scroll;
    ProfilesGrid *_grid;
    NullStatusSwitcher *_switcher;
    CommonScaffold *_scaffold;
    QHash<qint64, QPointer<ProfileItem>> _items;
};

// Updates every url profile of `profiles` at once (each task started
// before any is awaited) and gives the failures in the order they
// happened: the real label and the user-facing text of each.
QCoro::Task<QList<UpdatingMessage>> updateProfilesSideBySide(std::shared_ptr<ProfilesAction> action,
                                                            QList<Profile> profiles);
