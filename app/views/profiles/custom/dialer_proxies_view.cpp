/*
 * Draws one row for each listed proxy and keeps the rows in step with the profile. A keyed watch
 * does this in two stages: place() brings the row widgets in line with the content and returns
 * their ids, and a part for each id then refreshes that single row. A tap runs select(), which
 * opens the sheet and hands the pick to the dialers action. The row itself is not touched by the
 * pick; its new dialer arrives through the watch.
 */
#include "app/views/profiles/custom/dialer_proxies_view.h"

#include "app/views/shared/form/selection_sheet.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/proxy_dialers_action.h"
#include "app/views/profiles/custom/custom_forms_style.h"
#include "app/views/profiles/custom/proxy_dialer_item.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/ui_navigation.h"

#include <QVBoxLayout>

#include <memory>

using dialerproxies::DialerChoice;
using dialerproxies::DialerProxiesContent;
using dialerproxies::DialerRowContent;
using dialerproxies::DialerSection;
using dialerproxies::DialerSheetContent;

namespace {

// Turns the sheet content into what the generic picker takes. Its items are bare names, so the
// subtitles go into a map beside them; should a name occur twice in a section, the later subtitle
// wins.
QList<form::SelectionSection<QString>> sectionsOf(const DialerSheetContent &sheet)
{
    QList<form::SelectionSection<QString>> out;
    for (const DialerSection &section : sheet.sections) {
        form::SelectionSection<QString> next{.title = section.title, .items = {}, .subtitleOf = {}};
        QHash<QString, QString> subtitles;
        for (const DialerChoice &choice : section.choices) {
            next.items.append(choice.name);
            if (choice.subtitle)
                subtitles.insert(choice.name, *choice.subtitle);
        }
        // Without any subtitle, as in the "None" section, the lookup stays unset. Otherwise it
        // holds its own copy of the map, as it is used after this function has returned.
        if (!subtitles.isEmpty()) {
            next.subtitleOf = [subtitles](const QString &name) -> std::optional<QString> {
                const auto it = subtitles.constFind(name);
                return it == subtitles.cend() ? std::nullopt : std::optional<QString>(*it);
            };
        }
        out.append(std::move(next));
    }
    return out;
}

} // namespace

CustomProxyDialersView::CustomProxyDialersView(qint64 profileId, QWidget *parent)
    : Screen(parent)
    , _profileId(profileId)
{
    auto *list = new QWidget;
    _column = new QVBoxLayout(list);
    _column->setContentsMargins(defaultDialerList.side, 0, defaultDialerList.side, defaultDialerList.bottom);
    _column->setSpacing(0);
    // The stretch has to stay last. Rows are inserted by index in front of it, which keeps a short
    // list at the top.
    _column->addStretch(1);
    _body = new ScrollView;
    _body->setWidget(list);
    auto *empty = new NullStatus(
        {.title = currentAppLocalizations().appProxiesEmpty(), .illustration = NullStatusIllustration::data});
    // Starts as loading, so the empty status does not stand in for a list that has not been read
    // yet.
    _switcher = new NullStatusSwitcher(empty, _body, {.loading = true, .isEmpty = false, .isSearching = false});
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _scaffold = new CommonScaffold(this, _switcher, {.titleOf = [] { return currentAppLocalizations().dialerProxy(); }});
    root->addWidget(_scaffold);

    watch().keyed<qint64>(
        [this](cells::Ref &ref) { return place(dialerproxies::dialerProxiesContent(ref, _profileId)); },
        [this](const qint64 &id, cells::Ref &ref) {
            // The proxy may have left the list or its row may have been removed, so both are
            // tested before the row is updated.
            const std::optional<DialerRowContent> row = dialerproxies::dialerRowContent(ref, _profileId, id);
            ProxyDialerItem *item = rowOf(id);
            if (row && item)
                item->setContent(*row);
        });
}

std::vector<qint64> CustomProxyDialersView::place(const DialerProxiesContent &content)
{
    _switcher->setState({.loading = content.loading, .isEmpty = content.rows.isEmpty(), .isSearching = false});
    QList<qint64> ids;
    for (const DialerRowContent &row : content.rows)
        ids.append(row.id);
    // Widgets are moved only when the ids or their order differ. A changed name, dialer or issue
    // goes straight on to setContent below.
    if (ids != _ids) {
        // Rows of proxies no longer listed go; the others keep their widget
        // and take their new place.
        QHash<qint64, ProxyDialerItem *> kept;
        for (auto it = _rows.cbegin(); it != _rows.cend(); ++it) {
            if (ids.contains(it.key())) {
                kept.insert(it.key(), it.value());
                // Taken out of the layout but not destroyed, so it can be inserted again at its
                // new index. When ids 1, 2, 3 become 3, 1, row 2 goes, and rows 3 and 1 are put
                // back at 0 and 1.
                _column->removeWidget(it.value());
            } else {
                // The row stays in the layout, hidden, until the event loop deletes it; the
                // inserts by index below push it behind the rows in use.
                it.value()->hide();
                it.value()->deleteLater();
            }
        }
        _rows = kept;
        for (int i = 0; i < ids.size(); ++i) {
            const qint64 id = ids.at(i);
            ProxyDialerItem *item = _rows.value(id);
            if (!item) {
                item = new ProxyDialerItem([this, id] { cells::spawn(select(id), QStringLiteral("dialer sheet")); });
                _rows.insert(id, item);
            }
            _column->insertWidget(i, item);
            item->show();
        }
        _ids = ids;
    }
    // Runs with unchanged ids as well. A position depends on the number of rows, so the kept ones
    // are set again too, and the block above guarantees a widget for each id.
    for (int i = 0; i < content.rows.size(); ++i) {
        ProxyDialerItem *item = _rows.value(content.rows.at(i).id);
        item->setPosition(itemPositionOf(i, int(content.rows.size())));
        item->setContent(content.rows.at(i));
    }
    return {_ids.cbegin(), _ids.cend()};
}

ProxyDialerItem *CustomProxyDialersView::rowOf(qint64 proxyId) const
{
    return _rows.value(proxyId);
}

QCoro::Task<> CustomProxyDialersView::select(qint64 proxyId)
{
    // Passes a QPointer because the screen can be closed while the sheet is open; runSelect is
    // static and so has no `this` to use by mistake after the wait.
    return runSelect(QPointer<CustomProxyDialersView>(this), proxyId);
}

QCoro::Task<> CustomProxyDialersView::runSelect(QPointer<CustomProxyDialersView> self, qint64 proxyId)
{
    if (!self)
        co_return;
    const qint64 profileId = self->_profileId;
    const std::optional<QString> picked = co_await showDialerSheet(self.data(), profileId, proxyId);
    // No value is a dismissal and writes nothing. An empty name is a pick of "None" and does go on
    // to setDialer.
    if (!picked || !self)
        co_return;
    self->action(proxyDialersActionProvider)->setDialer(profileId, proxyId, *picked);
}

void CustomProxyDialersView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The list starts below the app bar, wherever the page sits.
    QMargins margins = _column->contentsMargins();
    const int top = qRound(ui::contentTopPadding(_body));
    // The padding is rounded to whole pixels and applied only when it differs, so a resize that
    // leaves it the same causes no second layout.
    if (margins.top() != top) {
        margins.setTop(top);
        _column->setContentsMargins(margins);
        _body->relayout();
    }
}

QCoro::Task<std::optional<QString>> showDialerSheet(QWidget *context, qint64 profileId, qint64 proxyId)
{
    // The sheet reads from the same container as the widget it is opened from.
    cells::ProviderContainer *container = &cells::containerOf(context);
    SheetBuilder builder = [container, profileId, proxyId](QWidget *parent) -> QWidget * {
        using Sheet = form::SelectionSheet<QString>;
        // The page answers a pick by closing with the name; it is known
        // once made.
        auto page = std::make_shared<QPointer<QWidget>>();
        Sheet::Params params{
            .title = currentAppLocalizations().dialerProxy(),
            .sections =
                [profileId, proxyId](cells::Ref &ref) {
                    return sectionsOf(dialerproxies::dialerSheetContent(ref, profileId, proxyId));
                },
            .labelOf = [](const QString &name) { return name.isEmpty() ? currentAppLocalizations().none() : name; },
            .labelBuilder = {},
            .selectedOf = [profileId, proxyId](cells::Ref &ref) -> std::optional<QString> {
                return dialerproxies::dialerSheetContent(ref, profileId, proxyId).selected;
            },
            .onSelected =
                [page](const QString &name) {
                    // Null while makeScreen is still running and once the page is gone. The answer
                    // has to be wrapped as a QString, the type showSheet is asked for below.
                    if (*page)
                        ui::safeNestedPop(*page, std::any(name));
                },
            .emptyText = std::nullopt,
            .status = {},
            .removeSelected = false,
            .container = container,
        };
        QWidget *made = makeScreen<Sheet>(std::move(params), parent);
        *page = made;
        return made;
    };
    // A local: the defaulted props as a temporary of the awaiting statement
    // do not compile with GCC 12.
    SheetProps props;
    co_return co_await showSheet<QString>(context, std::move(builder), std::move(props));
}

void fillDialerProxiesRoute(Routes &table)
{
    table.customProfile.dialers = [](QWidget *parent, qint64 id) {
        return makeScreen<CustomProxyDialersView>(id, parent);
    };
}
