#pragma once

// The profiles page: every stored profile as a card in a grid of one to
// three columns, the empty state while there is none, and the app-bar
// actions "Update" (every subscription at once, the failures reported
// together) and "Sort profiles" (the sort sheet). A tap on a card makes it
// the current profile; the grid reveals the current card once, after the
// first frame in which its page is active.
//
// The page watches the grid (placing one card per profile) and each card
// through its own keyed part; the cards only take content and report
// intents, which the page turns into the profiles action and the card
// commands.
//
// The grid scrolls with `sheetScrollController` and keeps its offset under
// "profiles" in the page storage.

#include "app/shell/screen.h"
#include "app/views/profiles/profile_commands.h"
#include "app/views/profiles/profiles_content.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

class CommonScaffold;
struct CommonScaffoldContent;
class NullStatusSwitcher;
class ProfileItem;
class ProfilesAction;
class ProfilesGrid;
class ScrollController;
class ScrollView;
struct UpdatingMessage;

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
    // Makes the cards of new profiles, drops those of profiles gone and
    // orders the grid; answers the ids in order.
    std::vector<qint64> placeCards(ProfilesGridContent content);
    [[nodiscard]] ProfileItem *makeCard(qint64 id);
    void runEntry(ProfileItem *item, ProfileMenuEntry entry);
    void applyFrame(const ProfilesFrameContent &content);
    void placeGrid();
    void activityChanged(bool active);
    void reveal();

    ProfileItemCommands _commands;
    ProfilesGridContent _content;
    bool _updatingAll = false;
    bool _revealed = false;
    bool _revealQueued = false;
    bool _active = true;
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
