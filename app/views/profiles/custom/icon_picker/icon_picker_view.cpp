/*
 * Shows the icon picker as a page or a sheet and closes it with a URL as the answer, or with an
 * empty string for Remove. Whatever changes, be it the sets, the records, the search text, the
 * chosen tab, a forgotten record or a background match, ends in `show()`, which takes fresh
 * content from the model and hands it to `setContent`. That compares it with the content before
 * and rebuilds tabs and sections only where they differ. Work that waits, such as dialogs and
 * database calls, runs in coroutines that check whether the view still exists before touching it.
 */
#include "app/views/profiles/custom/icon_picker/icon_picker_view.h"

#include "app/database/rows.h"
#include "app/foundation/text/common_print.h"
#include "app/icons/icon_theme.h"
#include "app/icons/profile_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/icon_sets_action.h"
#include "app/shell/sheet_page_host.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/cards/setting.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "app/widgets/grid/icon_grid.h"
#include "app/widgets/pictures/target_icon.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/scroll/side_scroll_row.h"
#include "app/widgets/text/text.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/scope/scopes.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The page's side padding, the gaps between its parts and the empty state's
// height.
constexpr int kSide = 16;
constexpr int kGap = 16;
constexpr int kSectionGap = 8;
constexpr int kBottomGap = 20;
constexpr int kEmptyHeight = 320;

// A type-scale style in the colour of the text around it, so that it follows
// the look.
ui::TextStyle ambient(ui::TextStyle style)
{
    style.color.reset();
    return style;
}

} // namespace

// The model's callback holds a plain `this`. That holds up because the match cache is destroyed
// with the model and drops its callback then, so a late background answer never calls a view that
// is gone.
IconPickerView::IconPickerView(QString current, QString name, QWidget *parent, IconMatchCache::Job job)
    : Screen(parent)
    , _model(std::move(current), std::move(name), [this] { show(); }, std::move(job))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _body = new ScrollView;
    _body->setObjectName(QStringLiteral("iconPickerBody"));
    auto *column = new QWidget;
    _column = new QVBoxLayout(column);
    _column->setContentsMargins(0, 8, 0, 0);
    _column->setSpacing(0);
    _body->setWidget(column);

    // The current icon: its picture, title and subtitle, and Remove.
    auto *currentRow = new QWidget;
    auto *currentLayout = new QHBoxLayout(currentRow);
    currentLayout->setContentsMargins(0, 0, 0, 0);
    currentLayout->setSpacing(16);
    auto *iconBox = new QWidget;
    new IconTheme(iconBox, {.size = 40});
    auto *iconBoxLayout = new QHBoxLayout(iconBox);
    iconBoxLayout->setContentsMargins(0, 0, 0, 0);
    _currentIcon = new CommonTargetIcon({}, iconBox);
    iconBoxLayout->addWidget(_currentIcon);
    currentLayout->addWidget(iconBox);
    auto *textColumn = new QWidget;
    auto *textLayout = new QVBoxLayout(textColumn);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    _currentTitle = new TooltipText({.text = {}, .style = std::nullopt, .maxLines = 1,
                                     .overflow = TextOverflow::ellipsis});
    _currentSubtitle = new TooltipText({.text = {}, .style = ambient(look().textTheme().bodySmall), .maxLines = 1,
                                        .overflow = TextOverflow::ellipsis});
    textLayout->addWidget(_currentTitle);
    textLayout->addWidget(_currentSubtitle);
    currentLayout->addWidget(textColumn, 1);
    _remove = new EntryButton(false, [this] { remove(); });
    currentLayout->addWidget(_remove);
    _currentCard = new CommonCard({.padding = QMarginsF(16, 12, 16, 12), .readOnly = true}, currentRow);
    auto *cardBox = new QWidget;
    auto *cardLayout = new QVBoxLayout(cardBox);
    cardLayout->setContentsMargins(kSide, 0, kSide, kGap);
    cardLayout->addWidget(_currentCard);
    _column->addWidget(cardBox);
    // Hidden until `setContent` finds a current icon. The box is reached later as the parent
    // widget of the card, and likewise for the tab bar and the grid, so that hiding a part hides
    // its padding too. Another widget put between a part and its box would break this.
    cardBox->setVisible(false);

    _tabBar = new SideScrollRow(nullptr, 8, kSide);
    auto *tabBox = new QWidget;
    auto *tabLayout = new QVBoxLayout(tabBox);
    tabLayout->setContentsMargins(0, 0, 0, kGap);
    tabLayout->addWidget(_tabBar);
    _column->addWidget(tabBox);

    _grid = new IconGrid;
    _grid->onSelect = [this](const QString &url) { select(url); };
    // The handler can't wait for the question and the deletion, so both run in a spawned
    // coroutine.
    _grid->onDelete = [this](const QString &url) { cells::spawn(askToForget(url), QStringLiteral("forget icon")); };
    auto *gridBox = new QWidget;
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(kSide, 0, kSide, 0);
    gridLayout->addWidget(_grid);
    _column->addWidget(gridBox);

    _sections = new QWidget;
    _sectionsLayout = new QVBoxLayout(_sections);
    _sectionsLayout->setContentsMargins(kSide, 0, kSide, 0);
    _sectionsLayout->setSpacing(0);
    _column->addWidget(_sections);

    // Made with a title, so that the piece that shows it exists.
    _empty = new NullStatus({.title = texts.iconSetsEmptyTip(), .message = std::nullopt,
                             .illustration = NullStatusIllustration::icons});
    _empty->setMinimumHeight(kEmptyHeight);
    _column->addWidget(_empty);

    _spacer = new QWidget;
    _spacer->setFixedHeight(kBottomGap);
    _column->addWidget(_spacer);
    _column->addStretch(1);

    AppBarSearchState searchState;
    // The search and link callbacks are handed to the scaffold. Through this pointer a call that
    // comes after the view is gone does nothing.
    const QPointer<IconPickerView> self(this);
    searchState.onSearch = Callback<void(const QString &)>([self](const QString &text) {
        if (self)
            self->search(text);
    });
    const QList<IconButtonData> barActions{IconButtonData{
        .glyph = profileglyphs::link(),
        .onPressed = Callback<void()>([self] {
            if (self)
                cells::spawn(self->askForLink(), QStringLiteral("icon url"));
        }),
        .tooltip = texts.iconUrl()}};
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _body),
                                   {.titleOf = [] { return currentAppLocalizations().icon(); },
                                    .barActions = barActions,
                                    .searchState = searchState});
    root->addWidget(_scaffold);

    // The inset comes on top of the usual gap, so the last row can be scrolled clear of it: an
    // inset of 34 gives a spacer of 34 + 20 = 54. A fraction of the inset is cut off.
    onScope<ui::BottomInsetScope>([this](const double &inset) { _spacer->setFixedHeight(int(inset) + kBottomGap); });
    // Comes after the widgets are made, because this part calls `show()`, and `setContent` uses
    // nearly all of them without a null check.
    watch().part([this](cells::Ref &ref) {
        _sets = iconPickerSets(ref);
        show();
    });
    // The records are read once per page. After that, forgetting one edits the model's own copy
    // instead of reading them again.
    cells::spawn(loadRecords(QPointer<IconPickerView>(this)), QStringLiteral("icon records"));
}

IconPickerView::~IconPickerView() = default;

// Works on a guarded pointer instead of `this`, since the page may close during the read. `self`
// is used untested only before the first wait; the action is held by a shared pointer, so it lasts
// through the read whatever becomes of the view.
QCoro::Task<> IconPickerView::loadRecords(QPointer<IconPickerView> self)
{
    const std::shared_ptr<IconSetsAction> icons = self->action(iconSetsActionProvider);
    QList<IconRecord> records;
    try {
        QCoro::Task<QList<IconRecord>> reading = icons->iconRecords();
        records = co_await std::move(reading);
    } catch (...) {
        // The sets and their matches show all the same.
        commonPrint().log(QStringLiteral("icon records read failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
    if (!self)
        co_return;
    // Also reached after a failed read, with an empty list. Without this call the model would have
    // no records and its content would stay at loading.
    self->_model.setRecords(std::move(records));
    self->show();
}

void IconPickerView::show()
{
    setContent(_model.content(_sets, currentAppLocalizations()));
}

void IconPickerView::setContent(const IconPickerContent &content)
{
    // Equal content stops here, which lets `show()` be called freely after each small event.
    // `_shown` lets the first content through even if it equals a default-made one, because the
    // widgets have not been brought in line with it yet.
    if (_shown && content == _content)
        return;
    // `_content` holds the new content from here on, which is where `labelOf` looks; the old one
    // is kept only for the comparisons below.
    const IconPickerContent before = std::exchange(_content, content);
    const bool first = !_shown;
    _shown = true;

    // The URL needs no comparison, as the model never changes it. The description can change under
    // it: a file stem and host give way to the icon's label and the set's name once the sets have
    // loaded.
    if (first || content.current != before.current) {
        _currentCard->parentWidget()->setVisible(content.current.has_value());
        if (content.current) {
            _currentIcon->setContent({.url = content.currentUrl, .fallbackName = std::nullopt});
            _currentTitle->setContent({.text = content.current->title, .style = std::nullopt, .maxLines = 1,
                                       .overflow = TextOverflow::ellipsis});
            _currentSubtitle->setVisible(content.current->subtitle.has_value());
            _currentSubtitle->setContent({.text = content.current->subtitle.value_or(QString()),
                                          .style = ambient(look().textTheme().bodySmall), .maxLines = 1,
                                          .overflow = TextOverflow::ellipsis});
        }
    }

    const bool tabs = content.body == IconPickerBody::tabs;
    const bool searching = content.body == IconPickerBody::search;
    const bool empty = content.body == IconPickerBody::empty;
    // A new shown key rebuilds the cards too, since each card is told at its making whether it is
    // selected.
    if (first || content.tabs != before.tabs || content.shownKey != before.shownKey)
        setTabs(content);
    _tabBar->parentWidget()->setVisible(tabs);
    _grid->parentWidget()->setVisible(tabs);
    _grid->setContent(tabs ? content.grid : IconGridContent{});
    // Leaving the search empties the section list, which counts as a difference, so the old result
    // grids are removed here.
    if (first || content.sections != before.sections)
        setSections(content);
    _sections->setVisible(searching);
    if (empty)
        _empty->setContent(content.empty);
    _empty->setVisible(empty);
    _body->relayout();
}

void IconPickerView::setTabs(const IconPickerContent &content)
{
    QList<QWidget *> cards;
    // The list holds plain pointers to cards that `setWidgets` is about to replace, so it is
    // emptied before the new ones are added.
    _tabCards.clear();
    SettingTextCard *shown = nullptr;
    for (const IconPickerTab &tab : content.tabs) {
        // Copied for the click handler, which outlives the content that `tab` refers to.
        const QString key = tab.key;
        auto *card = new SettingTextCard(tab.title, tab.key == content.shownKey, [this, key] { chooseTab(key); });
        card->setAccessibleName(tab.title);
        KitAccessibility::setSelected(card->card(), tab.key == content.shownKey);
        if (tab.key == content.shownKey)
            shown = card;
        _tabCards.append(card);
        cards.append(card);
    }
    // The scroll offset is read before the cards are replaced and put back afterwards, so that
    // choosing a tab doesn't throw the row back to its start. `bringIntoView` has to come last, or
    // restoring the offset would undo it.
    const int offset = _tabBar->offset();
    _tabBar->setWidgets(cards);
    _tabBar->setOffset(offset);
    if (shown)
        _tabBar->bringIntoView(shown);
}

void IconPickerView::setSections(const IconPickerContent &content)
{
    // A layout item doesn't own its widget, so the two are freed separately; the spacing items
    // have no widget at all. `deleteLater` waits for the event loop, so that a handler of the
    // widget that is still running isn't cut off, and hiding it takes it off the page until then.
    while (QLayoutItem *item = _sectionsLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The grids are on their way to deletion, so their pointers must not stay in the list.
    _sectionGrids.clear();
    for (const IconPickerSection &section : content.sections) {
        auto *header = new TooltipText({.text = section.title, .style = ambient(look().textTheme().titleSmall),
                                        .maxLines = 1, .overflow = TextOverflow::ellipsis});
        header->setContentsMargins(0, 0, 0, 8);
        _sectionsLayout->addWidget(header);
        auto *grid = new IconGrid;
        grid->setContent(section.grid);
        grid->onSelect = [this](const QString &url) { select(url); };
        grid->onDelete = [this](const QString &url) {
            cells::spawn(askToForget(url), QStringLiteral("forget icon"));
        };
        _sectionsLayout->addWidget(grid);
        _sectionsLayout->addSpacing(kSectionGap);
        _sectionGrids.append(grid);
    }
}

void IconPickerView::close(const QString &answer)
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        navigator->pop(std::any(answer));
}

void IconPickerView::select(const QString &url)
{
    close(url);
}

void IconPickerView::remove()
{
    // An empty string is an answer in its own right, distinct from leaving the page without one.
    close(QString());
}

void IconPickerView::chooseTab(const QString &key)
{
    _model.choose(key);
    show();
}

void IconPickerView::search(const QString &text)
{
    _model.search(text);
    show();
}

QCoro::Task<> IconPickerView::askForLink()
{
    // The page can close while the dialog is open, so after the wait the view is reached only
    // through this pointer.
    const QPointer<IconPickerView> self(this);
    auto *dialog = new InputDialog(iconUrlDialog(_model.current(), currentAppLocalizations()));
    QCoro::Task<std::optional<QString>> asking = showCommonDialog<QString>(dialog, this);
    const std::optional<QString> url = co_await std::move(asking);
    if (!self || !url)
        co_return;
    // The dialog's check ignored surrounding spaces, so they may still be in the text and are cut
    // here.
    self->close(url->trimmed());
}

QString IconPickerView::labelOf(const QString &url) const
{
    // Looks through what is on the page: the shown tab's grid, or the sections while searching.
    // The model fills at most one of the two, so their order doesn't matter. A URL found in
    // neither stands for itself.
    const auto find = [&](const IconGridContent &grid) -> std::optional<QString> {
        for (const IconGridItem &item : grid.items) {
            if (item.url == url)
                return item.label;
        }
        return std::nullopt;
    };
    if (const std::optional<QString> label = find(_content.grid))
        return *label;
    for (const IconPickerSection &section : _content.sections) {
        if (const std::optional<QString> label = find(section.grid))
            return *label;
    }
    return url;
}

// Takes the URL by value, because the grid's string may be gone by the time the question is
// answered.
QCoro::Task<> IconPickerView::askToForget(QString url)
{
    // Ends without a question for a set icon that has no record, and for anything asked before the
    // records have loaded.
    if (!_model.hasRecord(url))
        co_return;
    const QPointer<IconPickerView> self(this);
    // Fetched before the first wait, while the view surely exists. The shared pointer keeps the
    // action usable even if the page closes during the question.
    const std::shared_ptr<IconSetsAction> icons = action(iconSetsActionProvider);
    const AppLocalizations &texts = currentAppLocalizations();
    const MessageDialog question{.text = texts.deleteTip(labelOf(url)), .title = texts.tip()};
    QCoro::Task<std::optional<bool>> asking = showMessageDialog(question);
    const std::optional<bool> answer = co_await std::move(asking);
    // Only a clear yes goes on: a dialog closed without an answer gives an empty optional, which
    // differs from true just as false does.
    if (answer != true)
        co_return;
    // Done even when the page has closed meanwhile, since the user has agreed; only the update
    // below needs the view. If this throws, the coroutine ends here and the icon stays in the
    // list.
    QCoro::Task<> forgetting = icons->forgetIconRecord(url);
    co_await std::move(forgetting);
    if (!self)
        co_return;
    self->_model.forgetRecord(url);
    self->show();
}

QCoro::Task<std::optional<QString>> showIconPicker(QWidget *context, QString current, QString name)
{
    if (isSheetPage(context)) {
        // The sheet builds its page outside the window's tree: a host hands
        // it the cells of its opener.
        cells::ProviderContainer *container = &cells::containerOf(context);
        // The route keeps the builder, which may run after this function has returned, so it holds
        // its own copies of both strings. The container is held by plain pointer and has to
        // outlive the sheet.
        PagedSheetBuilder builder = [current, name, container](QWidget *, ScrollController *) -> QWidget * {
            return SheetPageHost::make(*container, [&current, &name](QWidget *host) -> QWidget * {
                return makeScreen<IconPickerView>(current, name, host);
            });
        };
        return ui::navigatorOf(context).push<QString>(std::make_unique<PagedSheetRoute>(std::move(builder)));
    }
    // Made under the context so that it finds the cells; the route takes it.
    auto *page = makeScreen<IconPickerView>(std::move(current), std::move(name), context);
    return BaseNavigator::push<QString>(context, page);
}
