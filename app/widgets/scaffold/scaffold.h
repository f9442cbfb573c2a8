#pragma once

// The frame every view builds around its content: the app bar (title or
// search field, leading button, actions row, loading line), the floating
// action button, the keyword chips, sort mode and the insets the content
// leaves. Where the page sits (normal, docked, side sheet, bottom sheet) is
// read from the scopes on every scope change; frameShapeOf decides what
// that makes of the frame. Ctrl+F reaches the search of the frontmost frame
// only, and the keyword list goes to the page after every frame that
// rebuilt the keyword area.
//
//   auto *frame = new CommonScaffold(parent, list, {
//       .titleOf = [] { return currentAppLocalizations().logs(); },
//       .barActions = {clearAction},
//       .searchState = AppBarSearchState{.onSearch = ...},
//       .onKeywordsUpdate = [this](const QStringList &k) { filter(k); },
//   });
//   CommonScaffold::of(row)->addKeyword(host);

#include "app/widgets/scaffold/icon_button_content.h"
#include "app/models/shell_state.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/frame_form.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/controls/view.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppBarActionsRow;
class LinearProgressBar;
class QLineEdit;
class SearchField;

struct CommonScaffoldContent
{
    // Either a title or a title widget; without both the title is empty.
    std::optional<QString> title;
    // A title read again after each language change; wins over `title`.
    std::function<QString()> titleOf;
    QWidget *titleWidget = nullptr;
    std::optional<QColor> backgroundColor;
    bool isLoading = false;
    // Extra action widgets after the icon actions; never folded, hidden
    // while searching.
    QList<QWidget *> actions;
    QList<IconButtonData> barActions;
    QList<CommonPopupMenuItem> menuItems;
    std::optional<IconButtonData> primaryAction;
    bool foldPrimary = false;
    // Wins over the primary action's floating button.
    QWidget *floatingActionButton = nullptr;
    // None: the page has no search.
    std::optional<AppBarSearchState> searchState;
    QList<IconButtonData> searchActions;
    QList<IconButtonData> selectionActions;
    std::function<void(const QStringList &keywords)> onKeywordsUpdate;
    // None means yes.
    std::optional<bool> resizeForKeyboard;
    bool sortable = false;
};

class CommonScaffold final : public ui::View
{
public:
    CommonScaffold(QWidget *parent, QWidget *body, CommonScaffoldContent content);
    ~CommonScaffold() override;

    void setContent(CommonScaffoldContent content);

    // The nearest frame above `widget`, or null.
    [[nodiscard]] static CommonScaffold *of(QWidget *widget);

    void addKeyword(const QString &text);
    [[nodiscard]] const QStringList &keywords() const;
    // Leaves search mode, emptying the field and reporting "".
    void handleExitSearching();
    [[nodiscard]] bool isSearching() const;
    [[nodiscard]] bool isSorting() const;

    // What the search button, the clear button and the sort toggle do. The
    // clear button empties a field with text and leaves search mode on an
    // empty one.
    void handleToSearch();
    void handleClear();
    void toggleSorting();

    // Where the page sits now and what the frame made of it.
    [[nodiscard]] const FramePlacement &placement() const;
    [[nodiscard]] const FrameShape &shape() const;
    [[nodiscard]] QWidget *appBar() const;
    [[nodiscard]] AppBarActionsRow *actionsRow() const;
    // The button of the leading slot; null without one.
    [[nodiscard]] QWidget *leadingButton() const;
    // False while sort mode hides the leading.
    [[nodiscard]] bool isLeadingShown() const;
    // The bar's left window padding.
    [[nodiscard]] int barLeftPadding() const;
    // The button of the floating slot; null without one.
    [[nodiscard]] QWidget *floatingButton() const;
    // The floating button's label shows (user scrolls toward the end fold it).
    [[nodiscard]] bool isFabExtended() const;
    // The loading line along the bar's bottom edge; null while not loading.
    [[nodiscard]] LinearProgressBar *loadingLine() const;
    // The title's search field; null outside search mode.
    [[nodiscard]] QLineEdit *titleSearchField() const;
    // The docked search bar of a bottom-sheet page; null elsewhere.
    [[nodiscard]] SearchField *dockedSearch() const;
    [[nodiscard]] QString searchText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void lookChanged() override;

private:
    struct Private;
    std::unique_ptr<Private> _d;
};

// The simple frame of option pages: a title and a body, no actions.
class BaseScaffold final : public ui::View
{
public:
    BaseScaffold(QWidget *parent, const QString &title, QWidget *body);
};

// Content placed directly below the app bar: its top padded by the bar's
// inset, with a floating-bar inset of 0 inside.
class AppBarClearance final : public ui::View
{
public:
    AppBarClearance(QWidget *parent, QWidget *child);

    [[nodiscard]] QWidget *child() const { return _child; }
    // The top padding now.
    [[nodiscard]] double inset() const { return _inset; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QWidget *_child;
    ui::SafeAreaScope *_safeArea;
    double _inset = 0;
};
