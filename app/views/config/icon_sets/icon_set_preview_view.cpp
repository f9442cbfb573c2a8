#include "app/views/config/icon_sets/icon_set_preview_view.h"

#include "app/l10n/l10n.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/grid/icon_grid.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/ui/controls/vstack.h"

#include <QVBoxLayout>

namespace {

// Under the grid: the bottom inset (none on a pushed page) and 20 px.
constexpr int kBottomSpace = 20;
constexpr int kTopSpace = 8;
constexpr int kSidePadding = 16;

} // namespace

IconSetPreviewView::IconSetPreviewView(qint64 id, QWidget *parent)
    : Screen(parent)
    , _id(id)
{
    _grid = new IconGrid;
    auto *column = new ui::VStack(nullptr, {.padding = QMargins(kSidePadding, kTopSpace, kSidePadding, kBottomSpace)});
    column->add(_grid);
    auto *scroll = new ScrollView;
    scroll->setObjectName(QStringLiteral("iconSetPreviewBody"));
    scroll->setWidget(column);
    const AppLocalizations &texts = currentAppLocalizations();
    _empty = new NullStatus({.title = texts.nullTip(texts.icon()), .illustration = NullStatusIllustration::icons});
    // No loading state: the list is there once the page that opens this is.
    _switcher = new NullStatusSwitcher(_empty, scroll, {.loading = false, .isEmpty = true});
    _scaffold = new CommonScaffold(
        this, new AppBarClearance(nullptr, _switcher),
        {.title = texts.iconSets(),
         .searchState = AppBarSearchState{
             .onSearch = Callback<void(const QString &)>([this](const QString &text) { setQuery(text); })}});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);

    watch().part([this](cells::Ref &ref) {
        watchLanguage(ref);
        _content = iconsetspage::iconSetPreviewContent(ref, _id);
        show();
    });
}

void IconSetPreviewView::setQuery(const QString &text)
{
    SearchQuery next(text);
    if (next == _query)
        return;
    _query = std::move(next);
    show();
}

QList<IconSetIcon> IconSetPreviewView::shown() const
{
    QList<IconSetIcon> icons;
    for (const qsizetype i : _shown)
        icons.append(_content.set->icons.at(i));
    return icons;
}

void IconSetPreviewView::show()
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QString title = iconsetspage::previewTitle(_content, texts);
    if (_title != title) {
        _title = title;
        _scaffold->setContent(
            {.title = title,
             .searchState = AppBarSearchState{
                 .onSearch = Callback<void(const QString &)>([this](const QString &text) { setQuery(text); })}});
    }
    _shown = iconsetspage::shownIndexes(_content, _query);
    _grid->setContent({.items = iconsetspage::gridItemsOf(_content, _shown)});
    _switcher->setState({.loading = false, .isEmpty = _shown.isEmpty(), .isSearching = _query.isNotEmpty()});
}
