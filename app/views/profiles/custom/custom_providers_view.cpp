/*
 * Builds a page with two sections of rows, proxies and rules, and keeps them in step with the
 * names a custom profile uses. The constructor builds the widgets first and then registers three
 * watchers: one sets the headers and the loading or empty state, and two place the rows of a
 * section and fill each row by its name. Rows are kept by name, so a name that stays keeps its
 * widget when others come or go. A tap on a proxy row opens the options form through the route
 * table, whose entries are filled at the end.
 */
#include "app/views/profiles/custom/custom_providers_view.h"

#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/views/profiles/custom/custom_forms_style.h"
#include "app/views/profiles/custom/custom_providers_content.h"
#include "app/views/profiles/custom/provider_options_view.h"
#include "app/views/profiles/custom/provider_rows.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/cells/task.h"
#include "platform/ui/look/ui_layout.h"

#include <QVBoxLayout>

using customproviders::CustomProvidersContent;

namespace {

// Puts the rows of `names` in `column` in that order: rows of names gone
// are deleted, the others keep their widget; every row takes its place in
// the section.
template <class Row, class Make>
void placeRows(QVBoxLayout *column, QHash<QString, Row *> &rows, QList<QString> &shown, const QList<QString> &names,
               Make make)
{
    // With the same names in the same order no widget is touched; only the positions at the end
    // are set again.
    if (names != shown) {
        QHash<QString, Row *> kept;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (names.contains(it.key())) {
                kept.insert(it.key(), it.value());
                // Kept rows leave the layout so that the inserts below can count from 0. From A,
                // B, C to C, A, D: A and C are taken out and B is hidden, then C goes to 0, A to 1
                // and a new D to 2, which pushes B behind them until it is deleted.
                column->removeWidget(it.value());
            } else {
                // deleteLater leaves the widget in the layout until the event loop runs; hiding it
                // first frees its space at once.
                it.value()->hide();
                it.value()->deleteLater();
            }
        }
        // Forgets the rows marked for deletion now, so that a lookup by name cannot return one of
        // them.
        rows = kept;
        // The names must differ from each other: there is one widget per name, and it can hold
        // only one place.
        for (int i = 0; i < names.size(); ++i) {
            Row *row = rows.value(names.at(i));
            if (!row) {
                row = make(names.at(i));
                rows.insert(names.at(i), row);
            }
            column->insertWidget(i, row);
            // Shown after the insert, which gives a new row its parent; a widget shown without a
            // parent would open as a window of its own.
            row->show();
        }
        shown = names;
    }
    // A row's position depends on its index and on the count, so a row that stayed may need a new
    // one when a neighbour came or went.
    for (int i = 0; i < shown.size(); ++i)
        rows.value(shown.at(i))->setPosition(itemPositionOf(i, int(shown.size())));
}

// Gives a section its own widget and layout, so that row indexes start at 0 in each section,
// whatever headers and other sections the page's column holds.
QVBoxLayout *sectionColumn(QVBoxLayout *page)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    page->addWidget(box);
    return column;
}

} // namespace

CustomProvidersView::CustomProvidersView(qint64 profileId, QWidget *parent)
    : Screen(parent)
    , _profileId(profileId)
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *list = new QWidget;
    _column = new QVBoxLayout(list);
    _column->setContentsMargins(defaultProvidersList.side, 0, defaultProvidersList.side, defaultProvidersList.bottom);
    _column->setSpacing(0);
    _proxiesHeader = new ListHeader(texts.proxies());
    _column->addWidget(_proxiesHeader);
    _proxies = sectionColumn(_column);
    _rulesHeader = new ListHeader(texts.rules());
    _column->addWidget(_rulesHeader);
    _rules = sectionColumn(_column);
    _column->addStretch(1);
    // Both headers stay hidden until the content names something for their section.
    _proxiesHeader->hide();
    _rulesHeader->hide();

    _body = new ScrollView;
    _body->setWidget(list);
    auto *empty = new NullStatus({.title = texts.nullTip(texts.providers()), .illustration = NullStatusIllustration::proxies});
    // Starts as loading, so that the empty notice does not show before the first content is set.
    _switcher = new NullStatusSwitcher(empty, _body, {.loading = true, .isEmpty = false, .isSearching = false});
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _scaffold = new CommonScaffold(this, _switcher, {.titleOf = [] { return currentAppLocalizations().providers(); }});
    root->addWidget(_scaffold);

    // The watchers come after all the widgets because their callbacks use the switcher, the
    // headers and the section columns.
    watch().part([this](cells::Ref &ref) { setContent(customproviders::customProvidersContent(ref, _profileId)); });
    // The first function places the rows and returns their names as keys; the second fills the row
    // of one key. Placing must come first, as the second finds its row by name and skips a name
    // that has none.
    watch().keyed<QString>(
        [this](cells::Ref &ref) { return placeProxies(customproviders::customProvidersContent(ref, _profileId).proxyProviders); },
        [this](const QString &name, cells::Ref &ref) {
            if (ProxyProviderItem *row = proxyRowOf(name))
                row->setContent(customproviders::proxyProviderRowContent(ref, _profileId, name));
        });
    watch().keyed<QString>(
        [this](cells::Ref &ref) { return placeRules(customproviders::customProvidersContent(ref, _profileId).ruleProviders); },
        [this](const QString &name, cells::Ref &ref) {
            if (RuleProviderItem *row = ruleRowOf(name))
                row->setContent(customproviders::ruleProviderRowContent(ref, _profileId, name));
        });
}

// Each header follows its own list, while the empty notice needs both lists to be empty. With two
// rule names and no proxy names, only the rules header and its rows show.
void CustomProvidersView::setContent(const CustomProvidersContent &content)
{
    _switcher->setState({.loading = content.loading, .isEmpty = content.isEmpty(), .isSearching = false});
    _proxiesHeader->setVisible(!content.proxyProviders.isEmpty());
    _rulesHeader->setVisible(!content.ruleProviders.isEmpty());
}

std::vector<QString> CustomProvidersView::placeProxies(const QList<QString> &names)
{
    placeRows(_proxies, _proxyRows, _proxyNames, names, [this](const QString &name) {
        // The row keeps its own copy of the name, since the tap comes long after this call has
        // returned.
        return new ProxyProviderItem([this, name] { cells::spawn(edit(name), QStringLiteral("provider options")); });
    });
    // Placing has just made the member equal to the given names, so the keys returned match the
    // rows on the page and their order.
    return {_proxyNames.cbegin(), _proxyNames.cend()};
}

std::vector<QString> CustomProvidersView::placeRules(const QList<QString> &names)
{
    // Unlike the proxy rows, these are made without a tap action.
    placeRows(_rules, _ruleRows, _ruleNames, names, [](const QString &) { return new RuleProviderItem; });
    return {_ruleNames.cbegin(), _ruleNames.cend()};
}

QCoro::Task<> CustomProvidersView::edit(const QString &name)
{
    // A copy: the table may change while the form is open.
    const auto open = routeTable().customProfile.providerOptions;
    // Without a route entry for the form, the tap does nothing.
    if (!open)
        co_return;
    const qint64 profileId = _profileId;
    co_await open(this, profileId, name);
}

void CustomProvidersView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The list starts below the app bar, wherever the page sits.
    QMargins margins = _column->contentsMargins();
    const int top = qRound(ui::contentTopPadding(_body));
    // Only a changed top margin is written and laid out again, so a resize that leaves the app
    // bar's padding alone costs nothing more. The side and bottom margins stay as the constructor
    // set them.
    if (margins.top() != top) {
        margins.setTop(top);
        _column->setContentsMargins(margins);
        _body->relayout();
    }
}

// Must run before the page is opened through the table. The name is taken by value and moved on,
// so the form does not depend on the caller's string.
void fillCustomProvidersRoutes(Routes &table)
{
    table.customProfile.providers = [](QWidget *parent, qint64 id) { return makeScreen<CustomProvidersView>(id, parent); };
    table.customProfile.providerOptions = [](QWidget *context, qint64 profileId, QString name) {
        return showProxyProviderOptions(context, profileId, std::move(name));
    };
}
