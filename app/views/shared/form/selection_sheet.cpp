/*
 * Runs the selection sheet: it reads sections from the body, reduces them with selectionContent
 * and shows the result as one flat list of headers and values. New data and new queries both end
 * in refresh, which rebuilds the rows, the search offer and the empty state. A tap goes to take,
 * which reports the choice. When chosen values are to be removed, the row then animates out and
 * left adds its label to the taken set; otherwise the sheet does nothing further itself.
 */
#include "app/views/shared/form/selection_sheet.h"

#include "app/screen_support/page_scopes.h"
#include "app/icons/form_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/animated_entries.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/style/form_styles.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/widgets/text/text.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace form {

namespace {

// A page pushed inside a sheet closes itself, not the sheet around it (a
// form sheet would lose its working copy without a question).
void closePage(QWidget *page)
{
    ui::Navigator *navigator = ui::Navigator::of(page);
    // When the inner navigator has nothing to pop, control falls through and the surrounding sheet
    // is closed instead.
    if (navigator && navigator->isSheetPagesNavigator() && navigator->canPop()) {
        navigator->pop();
        return;
    }
    ui::safeNestedPop(page);
}

// The content of the scroll view: the top inset, the list, the bottom space.
class SelectionColumn final : public ui::VStack
{
public:
    explicit SelectionColumn(SuperSliverReorderableList *list)
        : VStack(nullptr, {.padding = QMargins(16, 0, 16, 0)})
    {
        add(list);
        // The last row clears the bars docked below by 20.
        onScope<ui::BottomInsetScope>([this](double inset) { setPadding(QMargins(16, 0, 16, int(inset) + 20)); },
                                      0.0);
    }
};

} // namespace

SelectionSheetBase::SelectionSheetBase(SelectionSheetBody body, QWidget *parent)
    : Screen(parent)
    , _body(std::move(body))
{
    // Starts with no rows; refresh sets the count, and the list then asks buildRow for widgets by
    // index.
    _list = new SuperSliverReorderableList([this](int index) { return buildRow(index); }, 0, {},
                                           SuperSliverReorderableList::Options{});
    // The app bar's clearance is the content top inset.
    auto *column = new SelectionColumn(_list);
    _controller = sheetScrollController(parent);
    _scroll = new ScrollView(nullptr, _controller.get());
    _scroll->setWidget(column);

    QWidget *content = _scroll;
    if (_body.status) {
        _status = _body.status();
        content = _status;
        // Kept (owned, hidden) so that the list is there for a later look.
        _scroll->setParent(this);
        _scroll->hide();
    }
    // Without an empty text the title stays blank, but refresh does not report that case as empty,
    // so this widget is not asked for then.
    auto *empty = new NullStatus(
        {.title = _body.emptyText.value_or(QString()), .illustration = NullStatusIllustration::data});
    _switcher = new NullStatusSwitcher(empty, content, {.loading = false});

    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _switcher), {.title = _body.title});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);

    // _transitions exists only when chosen values leave the list. A null pointer is how the other
    // methods recognise the plain mode.
    if (_body.removeSelected) {
        _transitions = std::make_unique<EntryTransitions>(this, [this](const QString &label) { left(label); });
    }
    // The container is provided before the watch below is set up, since read passes its ref on to
    // the body's sections function.
    if (_body.container)
        cells::provideContainer(this, *_body.container);
    watch().part([this](cells::Ref &ref) { read(ref); });
}

SelectionSheetBase::~SelectionSheetBase() = default;

// Replaces the sections whole, but keeps _query and _taken: a search stays in force, and a taken
// label stays hidden even if the new data contains it.
void SelectionSheetBase::read(cells::Ref &ref)
{
    _sections = _body.sections(ref);
    refresh();
}

bool SelectionSheetBase::isLeaving(const QString &label) const
{
    return _transitions && _transitions->isLeaving(label);
}

void SelectionSheetBase::setQuery(const QString &text)
{
    SearchQuery next(text);
    // The raw text is kept even when the query compares equal, in which case the rows need no
    // rebuild.
    _queryText = text;
    if (next == _query)
        return;
    _query = std::move(next);
    refresh();
}

void SelectionSheetBase::refresh()
{
    _content = selectionContent({.sections = _sections,
                                 .query = _query,
                                 .taken = _taken,
                                 .hasStatus = bool(_body.status),
                                 .hasEmptyText = _body.emptyText.has_value()});
    // Flattens the matches into rows, where item -1 stands for a header. A titled section with two
    // matches gives {0,-1}, {0,0}, {0,1}, the same counting that selectionContent uses for the
    // current row.
    _rows.clear();
    for (int m = 0; m < _content.sections.size(); ++m) {
        const SelectionMatch &match = _content.sections.at(m);
        if (match.title)
            _rows.append({m, -1});
        for (int i = 0; i < match.items.size(); ++i)
            _rows.append({m, i});
    }
    // _rows must be complete before this call, because buildRow looks each index up in it.
    _list->setItemCount(int(_rows.size()));
    applyScaffold();

    const bool noResults = _content.body == SelectionBody::noResults;
    const bool empty = _content.body == SelectionBody::emptyText;
    // A failed search sets both flags, a list without values just isEmpty; an emptyList body sets
    // neither and leaves the list in place.
    _switcher->setState({.loading = false, .isEmpty = noResults || empty, .isSearching = noResults});

    // Done once per sheet, so later searches or new data do not pull the scroll position away from
    // the user.
    if (!_revealed && _content.current && !_body.status) {
        _revealed = true;
        // After the frame that shows the list, when its rows are measured.
        QPointer<SelectionSheetBase> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->reveal();
        });
    }
}

void SelectionSheetBase::applyScaffold()
{
    const bool offer = _content.offerSearch;
    // Each changed query passes through here by way of refresh; without this return, typing would
    // keep replacing the app bar's content.
    if (offer == _searchOffered)
        return;
    _searchOffered = offer;
    CommonScaffoldContent content{.title = _body.title};
    if (offer) {
        content.searchState = AppBarSearchState{
            .onSearch = Callback<void(const QString &)>([this](const QString &text) { setQuery(text); })};
    }
    _scaffold->setContent(std::move(content));
}

// Needs a value row, not a header. It goes through two indexes: if match 0 is section 2 with items
// {1, 4}, row {0,1} is item 4 of section 2.
const SelectionItemContent &SelectionSheetBase::itemAt(const FlatRow &row) const
{
    const SelectionMatch &match = _content.sections.at(row.match);
    return _sections.at(match.section).items.at(match.items.at(row.item));
}

int SelectionSheetBase::rowOf(const QString &label) const
{
    for (int i = 0; i < _rows.size(); ++i) {
        // Headers are skipped before itemAt is called, as their -1 is no valid item index.
        if (_rows.at(i).item >= 0 && itemAt(_rows.at(i)).label == label)
            return i;
    }
    return -1;
}

QWidget *SelectionSheetBase::buildRow(int index)
{
    // An index outside the current rows gets a blank widget instead of reading past the list.
    if (index < 0 || index >= _rows.size())
        return new QWidget;
    const FlatRow row = _rows.at(index);
    const SelectionMatch &match = _content.sections.at(row.match);
    if (row.item < 0) {
        auto *header = new ListHeader(*match.title);
        if (!_transitions)
            return header;
        // The header leaves with the last leaving value of its section.
        QString last;
        bool allLeaving = true;
        for (int i : match.items) {
            const QString &label = _sections.at(match.section).items.at(i).label;
            // One value that stays is enough to keep the header still.
            if (!_transitions->isLeaving(label)) {
                allLeaving = false;
                break;
            }
            last = label;
        }
        auto *transition = new EntryTransition(header);
        if (allLeaving && !last.isEmpty())
            transition->setAnimation(_transitions->animationOf(last), true);
        return transition;
    }

    const SelectionItemContent &item = itemAt(row);
    const int count = int(match.items.size());
    auto *host = new ui::View;
    // The position is counted among the matches, so the first and last rows are those of the
    // filtered section.
    new ItemPositionProvider(host, itemPositionOf(row.item, count));
    // The list title's size and height; its colour is the ambient one, read
    // at paint time, so a new look needs no new rows.
    ui::TextStyle titleStyle = BuildContextExtension::listTitleStyle(look().theme());
    titleStyle.color.reset();
    QWidget *label = new TooltipText(
        TooltipTextContent{.text = item.label, .style = titleStyle, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    // The builder gets the indexes of the unfiltered section, the same pair that onSelected
    // receives, plus the default label widget; what it returns is used in its place.
    if (_body.labelBuilder)
        label = _body.labelBuilder(match.section, match.items.at(row.item), label);
    QWidget *subtitle = item.subtitle ? static_cast<QWidget *>(RowText::subtitle(*item.subtitle)) : nullptr;
    QWidget *check = nullptr;
    if (item.current)
        check = new GlyphIcon(nullptr, formglyphs::check());
    // The tap keeps the label and not the row index, because a refresh can renumber the rows.
    const QString key = item.label;
    auto *tile = new DecorationListItem({.title = label,
                                         .subtitle = subtitle,
                                         .trailing = check,
                                         .selected = item.current,
                                         .onTap = [this, key] { take(key); }});
    tile->setAccessibleName(item.label);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    if (_transitions) {
        auto *transition = new EntryTransition(tile);
        // A row built again in the middle of its leave picks up the animation already running for
        // its label.
        if (_transitions->isLeaving(key))
            transition->setAnimation(_transitions->animationOf(key), true);
        column->addWidget(transition);
    } else {
        column->addWidget(tile);
    }
    return host;
}

// Looks the label up in the present sections, so a tap on a value that has since gone from the
// data does nothing.
void SelectionSheetBase::take(const QString &label)
{
    for (int s = 0; s < _sections.size(); ++s) {
        const QList<SelectionItemContent> &items = _sections.at(s).items;
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i).label != label)
                continue;
            // A second tap on a row that is animating out must not report the same value twice.
            if (isLeaving(label) || _taken.contains(label))
                return;
            if (_body.onSelected)
                _body.onSelected(s, i);
            if (!_transitions)
                return;
            // Leaving values are not yet in _taken, so they are collected separately for the check
            // below.
            QSet<QString> leaving;
            for (const SelectionSectionContent &section : std::as_const(_sections)) {
                for (const SelectionItemContent &value : section.items) {
                    if (_transitions->isLeaving(value.label))
                        leaving.insert(value.label);
                }
            }
            // With A taken, B leaving and C tapped, nothing remains, so the page closes at once
            // without waiting for the animation.
            if (selectionExhausted(_sections, _taken, leaving, label)) {
                closePage(this);
                return;
            }
            // The leave has to start before the reload, as buildRow asks isLeaving to decide which
            // rows get the animation.
            _transitions->leave(label, ui::motionDuration(defaultSelectionSheetStyle().leaveDuration));
            // The row and its section's header take the leave animation.
            _list->reload();
            return;
        }
    }
}

// Called by the transitions set up in the constructor. The label joins _taken only here, so until
// then its row keeps its place in the list.
void SelectionSheetBase::left(const QString &label)
{
    _taken.insert(label);
    refresh();
}

void SelectionSheetBase::reveal()
{
    // The call was deferred by a timer, so the current value may have been filtered out or the
    // list hidden in the meantime.
    if (!_content.current || !_scroll || _scroll->isHidden())
        return;
    ui::ScrubbableScrollPosition *position = _scroll->position();
    if (!position || !position->hasDimensions())
        return;
    const int row = _content.current->row;
    const double top = _list->y() + _list->rowRect(row).top();
    const double bottom = _list->y() + _list->rowRect(row).bottom();
    const double viewport = _scroll->viewport()->height();
    const double pixels = position->pixels();
    const ui::ScrollMetrics metrics = position->metrics();
    // A row without a widget has not been measured, so its position cannot be relied on for
    // centring.
    const bool built = _list->rowWidget(row) != nullptr;
    // A row already fully in view is left where it is.
    if (built && top >= pixels && bottom <= pixels + viewport)
        return;
    // A built row is centred: with a viewport of 600 and a row from 1000 to 1056, the target is
    // 1028 - 300 = 728. A row not yet built is brought to the top edge instead.
    double target = built ? (top + bottom) / 2 - viewport / 2 : top;
    // Near either end of the list the target can fall outside the scroll range, so it is held
    // within it.
    target = std::clamp(target, metrics.minScrollExtent, metrics.maxScrollExtent);
    position->jumpTo(target);
    if (!built) {
        // The rows measured on the way may have moved the end.
        const ui::ScrollMetrics after = position->metrics();
        position->jumpTo(std::min(position->pixels(), after.maxScrollExtent));
    }
}

} // namespace form
