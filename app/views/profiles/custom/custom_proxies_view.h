#pragma once

// The page of the application's custom proxies (shared by every custom
// profile): search by name, type or server; select some and delete them
// after a question that names the custom profiles still using them;
// reorder by a long press while not searching; open a proxy, or a new one,
// in the proxy form; and edit all of them at once as share-link text.
// Leaving it after the list changed applies the current custom profile
// again when its groups name one of the proxies seen.
//
//   auto *page = makeScreen<CustomProxiesView>(parent);

#include "app/shell/screen.h"
#include "app/views/profiles/custom/custom_proxies_content.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

class ClashProvidersAction;
class CommonScaffold;
class CustomProxyItem;
class NullStatusSwitcher;
class ScrollController;
class ScrollView;
class SuperSliverReorderableList;

class CustomProxiesView : public Screen
{
public:
    explicit CustomProxiesView(QWidget *parent = nullptr);
    ~CustomProxiesView() override;

    [[nodiscard]] const customproxies::PageContent &content() const { return _content; }
    [[nodiscard]] const QSet<qint64> &selectedIds() const { return _selectedIds; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    // The built row of the proxy, if it is built.
    [[nodiscard]] CustomProxyItem *rowOf(qint64 id) const;

    // The intents of the app bar and the rows.
    void setQuery(const QString &text);
    void toggle(qint64 id);
    void selectAll();
    // Back: clears the selection first (true when there was one).
    bool clearSelection();
    QCoro::Task<> deleteSelected();
    QCoro::Task<> openForm(std::optional<CustomProxy> proxy);
    QCoro::Task<> quickEdit();

protected:
    void leaving() override;

private:
    void seen(const QList<CustomProxy> &proxies);
    void refresh();
    void applyScaffold();
    [[nodiscard]] QWidget *buildRow(int index);
    // Makes a built row show the visible proxy at `index`.
    bool showRow(QWidget *row, int index);
    [[nodiscard]] customproxies::ItemContent itemContentAt(int index) const;

    std::shared_ptr<ClashProvidersAction> _providersAction;
    QSet<QString> _seenNames;
    std::optional<QList<CustomProxy>> _initialProxies;
    std::optional<QList<CustomProxy>> _latestProxies;
    SearchQuery _query;
    customproxies::SearchTexts _searchTexts;
    QSet<qint64> _selectedIds;
    customproxies::PageContent _content;
    // The issues' text of each proxy, as its keyed part last read it.
    QHash<qint64, QString> _issues;
    QHash<qint64, QPointer<CustomProxyItem>> _rows;
    std::unique_ptr<ScrollController> _controller;
    CommonScaffold *_scaffold = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_scroll = nullptr;
    SuperSliverReorderableList *_list = nullptr;
    std::optional<std::tuple<bool, bool>> _applied;
};
