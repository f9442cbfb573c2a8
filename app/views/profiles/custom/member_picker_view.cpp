/*
 * Shows the member picker as a sheet page and writes each tap straight to the record being edited.
 * Hooks hide whether that record is a proxy group or provider options: one builds the categories,
 * the other writes the picks. A changed cell, a changed query and a tap all end in refresh, which
 * filters _categories into _shown and brings the sections in line, while buildRow makes rows from
 * _shown on demand. The picks live in _picked as long as the page does, and closing needs no
 * further save.
 */
#include "app/views/profiles/custom/member_picker_view.h"

#include "app/icons/form_glyphs.h"
#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/providers/editor_cells.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/collapsible_section.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/screen_support/page_scopes.h"
#include "app/widgets/text/filter_regex_text.h"
#include "app/widgets/text/text.h"
#include "platform/cells/ref.h"
#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/scope/scopes.h"

#include <QVBoxLayout>

namespace {

// A candidate's place in its section: its position scope and the row.
class CandidateHost final : public ui::View
{
public:
    CandidateHost(ItemPosition position, QWidget *child)
        : _child(child)
    {
        new ItemPositionProvider(this, position);
        child->setParent(this);
    }

    // Passes the row's own height rule on, since the host has no layout that would make it grow
    // with a wrapping row.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override { return _child->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        _child->setGeometry(rect());
    }

private:
    QWidget *_child;
};

// The record as the picker first saw it, shared by its hooks.
template <class T>
struct Origin
{
    // Empty until the categories are first built; writing does nothing before that.
    std::optional<T> value;
};

} // namespace

MemberPicker::MemberPicker(GroupMembers, GroupUpdate update, cells::ProviderContainer &scope, qint64 profileId,
                           QWidget *parent, ScrollController *controller)
    : MemberPicker(
          [update] {
              // Both hooks hold the same origin through the shared pointer, so write adds the
              // picks to exactly the record the categories were built from.
              auto origin = std::make_shared<Origin<ProxyGroup>>();
              return Hooks{.filtersOnly = false,
                           .categoriesOf =
                               [origin](cells::Ref &ref, qint64 profileId) {
                                   // Read once and not watched. The picker's own writes change
                                   // this record, and a fresh origin would count the picks as
                                   // stored: their rows would vanish from the list and a second
                                   // tap could not take them back.
                                   if (!origin->value)
                                       origin->value = ref.read(proxyGroupProvider);
                                   return memberCategories(*origin->value, memberSources(ref, profileId));
                               },
                           .write =
                               [origin, update](const QList<Member> &picked) {
                                   if (!origin->value)
                                       return;
                                   const ProxyGroup next = withPicked(*origin->value, picked);
                                   // The updater ignores the record it is given and puts the
                                   // origin with the current picks in its place, which is what
                                   // makes removing a pick work.
                                   update([next](const ProxyGroup &) { return next; });
                               }};
          }(),
          scope, profileId, parent, controller)
{
}

MemberPicker::MemberPicker(ProviderFilters, OptionsUpdate update, cells::ProviderContainer &scope, qint64 profileId,
                           QWidget *parent, ScrollController *controller)
    : MemberPicker(
          [update] {
              auto origin = std::make_shared<Origin<ProxyProviderOptions>>();
              return Hooks{.filtersOnly = true,
                           .categoriesOf =
                               [origin](cells::Ref &ref, qint64 profileId) {
                                   if (!origin->value)
                                       origin->value = ref.read(proxyProviderOptionsProvider);
                                   return memberCategories(*origin->value, memberSources(ref, profileId));
                               },
                           .write =
                               [origin, update](const QList<Member> &picked) {
                                   if (!origin->value)
                                       return;
                                   const ProxyProviderOptions next = withPicked(*origin->value, picked);
                                   update([next](const ProxyProviderOptions &) { return next; });
                               }};
          }(),
          scope, profileId, parent, controller)
{
}

MemberPicker::MemberPicker(Hooks hooks, cells::ProviderContainer &scope, qint64 profileId, QWidget *parent,
                           ScrollController *controller)
    : Screen(parent)
    , _hooks(std::move(hooks))
    , _profileId(profileId)
{
    cells::provideContainer(this, scope);
    // A controller handed in is only used; one made here is held in _ownController, because the
    // scroll view gets just the raw pointer.
    if (!controller) {
        _ownController = sheetScrollController(parent);
        controller = _ownController.get();
    }
    _column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 24), .spacing = 8});
    _scroll = new ScrollView(nullptr, controller);
    _scroll->setWidget(_column);
    auto *empty = new NullStatus({.title = currentAppLocalizations().noData(), .illustration = NullStatusIllustration::data});
    _switcher = new NullStatusSwitcher(empty, _scroll, {.loading = false});
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _switcher), {.title = QString()});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);
    applyScaffold();

    watch().part([this](cells::Ref &ref) {
        _categories = _hooks.categoriesOf(ref, _profileId);
        refresh();
    });
}

MemberPicker::~MemberPicker() = default;

SliverCollapsibleSection *MemberPicker::sectionOf(const QString &title) const
{
    return _sections.value(title);
}

void MemberPicker::setQuery(const QString &text)
{
    _queryText = text;
    SearchQuery next(text);
    if (next == _query)
        return;
    _query = std::move(next);
    refresh();
}

void MemberPicker::toggle(MemberKind kind, const QString &name)
{
    // The full list of picks is written, not just this one. refresh is called by hand because the
    // origin is not watched, so the write alone need not redraw the check marks.
    _picked = toggled(_picked, {kind, name});
    _hooks.write(_picked);
    refresh();
}

void MemberPicker::applyScaffold()
{
    const bool offer = ::offersSearch(_categories, _queryText);
    // refresh comes here on each changed query, so the scaffold gets new content only when the
    // offer changes. _scaffoldSet lets the first call through, when offer may already equal
    // _searchOffered.
    if (_scaffoldSet && offer == _searchOffered)
        return;
    _scaffoldSet = true;
    _searchOffered = offer;
    const AppLocalizations &texts = currentAppLocalizations();
    CommonScaffoldContent content{.title = _hooks.filtersOnly ? texts.addFilters() : texts.addNodes()};
    if (offer) {
        content.searchState = AppBarSearchState{
            .onSearch = Callback<void(const QString &)>([this](const QString &text) { setQuery(text); })};
    }
    _scaffold->setContent(std::move(content));
}

void MemberPicker::refresh()
{
    // _shown has to be current before the sections get their content, because buildRow looks the
    // rows up in it.
    _shown = matchingCategories(_categories, _query);
    applyScaffold();
    const bool searching = _query.isNotEmpty();

    QSet<QString> titles;
    for (const MemberCategory &category : std::as_const(_shown))
        titles.insert(category.title);
    // Sections are keyed by title, so each category needs a title of its own. Those no longer
    // shown are deleted before the rest are placed, which keeps the indexes of _shown valid as
    // positions in the column.
    for (auto it = _sections.begin(); it != _sections.end();) {
        if (!titles.contains(it.key()) || !it.value()) {
            delete it.value().data();
            it = _sections.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < _shown.size(); ++i) {
        const MemberCategory &category = _shown.at(i);
        const QString title = category.title;
        // The builder captures the title and not the category, since the next refresh replaces
        // _shown and would leave a reference dangling.
        CollapsibleSectionContent content{.title = title,
                                          .count = int(category.candidates.size()),
                                          .itemBuilder = [this, title](int index) { return buildRow(title, index); },
                                          .collapsible = !searching};
        // A section that is already there is kept and put at its new place. With three categories
        // narrowed to the last, that section goes from place 2 to place 0.
        if (SliverCollapsibleSection *section = _sections.value(title)) {
            section->setContent(std::move(content));
            _column->insert(i, section);
        } else {
            auto *made = new SliverCollapsibleSection(std::move(content));
            _sections.insert(title, made);
            _column->insert(i, made);
        }
    }
    _switcher->setState({.loading = false, .isEmpty = _shown.isEmpty(), .isSearching = searching});
}

QWidget *MemberPicker::buildRow(const QString &title, int index)
{
    const auto category = std::find_if(_shown.cbegin(), _shown.cend(),
                                       [&title](const MemberCategory &c) { return c.title == title; });
    // An index from before the last refresh may no longer fit, so a request outside the current
    // rows gets an empty widget instead of reading past the list.
    if (category == _shown.cend() || index < 0 || index >= category->candidates.size())
        return new QWidget;
    const MemberCandidate &candidate = category->candidates.at(index);
    const MemberKind kind = category->kind;
    // Compared by kind and name, so the same regex can be picked as a filter and not as an exclude
    // filter.
    const bool picked = _picked.contains(Member{kind, candidate.name});

    ui::TextStyle titleStyle = BuildContextExtension::listTitleStyle(look().theme());
    titleStyle.color.reset();
    auto *label = new TooltipText(TooltipTextContent{
        .text = candidate.title, .style = titleStyle, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    QWidget *subtitle = nullptr;
    if (candidate.subtitle) {
        if (isFilterKind(kind))
            subtitle = new FilterRegexText(*candidate.subtitle);
        else
            subtitle = new TooltipText(TooltipTextContent{
                .text = *candidate.subtitle, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    }
    QWidget *check = picked ? new GlyphIcon(nullptr, formglyphs::check()) : nullptr;
    // Copied for the tap handler, because candidate refers into _shown, and toggle replaces that
    // list through refresh.
    const QString name = candidate.name;
    auto *tile = new DecorationListItem({.title = label,
                                         .subtitle = subtitle,
                                         .trailing = check,
                                         .selected = picked,
                                         .onTap = [this, kind, name] { toggle(kind, name); }});
    tile->setAccessibleName(candidate.title);
    // The position counts only the rows shown: with 8 candidates narrowed to 3, index 2 is the
    // last one.
    return new CandidateHost(itemPositionOf(index, int(category->candidates.size())), tile);
}

namespace {

template <class Host, class Update>
void pushPicker(QWidget *context, Update update)
{
    // Scope and profile id are taken from the opener here, since the builder gets the sheet's
    // parent instead. The scope is held as a plain pointer and must outlive the sheet; the id is
    // -1 when no provider is found.
    cells::ProviderContainer *scope = &cells::containerOf(context);
    const ProfileIdProvider *profile = ProfileIdProvider::of(context);
    const qint64 profileId = profile ? profile->profileId() : -1;
    PagedSheetBuilder builder = [update, scope, profileId](QWidget *parent, ScrollController *controller) -> QWidget * {
        return makeScreen<MemberPicker>(Host{}, update, *scope, profileId, parent, controller);
    };
    // The lambda captures nothing and takes its values as parameters, which the coroutine keeps in
    // its own frame; captures would die with the temporary lambda while the sheet is still open.
    cells::spawn(
        [](QPointer<QWidget> where, PagedSheetBuilder make) -> QCoro::Task<> {
            if (!where)
                co_return;
            // The result is dropped because the picks were already written tap by tap.
            const std::optional<bool> done = co_await showInSheet<bool>(where, std::move(make));
            (void)done;
        }(context, std::move(builder)),
        QStringLiteral("member picker"));
}

} // namespace

void fillMemberPickerRoutes(Routes &table)
{
    table.customProfile.groupMemberPicker = [](QWidget *context, MemberPicker::GroupUpdate update) {
        pushPicker<GroupMembers>(context, std::move(update));
    };
    table.customProfile.providerFilterPicker = [](QWidget *context, MemberPicker::OptionsUpdate update) {
        pushPicker<ProviderFilters>(context, std::move(update));
    };
}
