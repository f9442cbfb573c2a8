#pragma once

// The proxies page of the home page: a frame titled "Proxies" with the
// loading line of the profile being applied and a search over proxy names
// and types, around the groups as tabs or as one list, by the view type.
//
// - The body is swapped at once when the view type changes; so are the tab
//   layout's buttons (the delay test of the shown group and scroll to its
//   selected proxy), which call the tab view and do nothing without one.
// - The menu holds "Settings" (the settings sheet) and, while the core
//   reports providers, "External resources".
// - Every change of the search text is stored as the page's query; closing
//   or clearing the search stores "".

#include "app/shell/screen.h"
#include "app/models/shell_state.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/views/proxies/proxies_content.h"

#include <QPointer>
#include <QString>

#include <functional>

class ProxiesListView;
class ProxiesTabView;

class ProxiesView : public Screen
{
public:
    explicit ProxiesView(QWidget *parent = nullptr);

    [[nodiscard]] const ProxiesPageContent &content() const { return _content; }
    [[nodiscard]] CommonScaffold *frame() const { return _frame; }
    // What the frame was last handed.
    [[nodiscard]] const CommonScaffoldContent &frameContent() const { return _frameContent; }
    // The body shown now.
    [[nodiscard]] QWidget *body() const { return _body; }
    // The tab layout's body; null in the list layout.
    [[nodiscard]] ProxiesTabView *tabView() const;
    // The list layout's body; null in the tab layout.
    [[nodiscard]] ProxiesListView *listView() const;

    // The page's actions, as their buttons and menu rows call them.
    void delayTest();
    void scrollToSelected();
    void openSettings();
    void openProviders();
    // The search field's handler: stores the text as the page's query.
    void onSearch(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setContent(ProxiesPageContent content);
    void buildBody(bool isTab);
    void refreshFrame();

    ProxiesPageContent _content;
    AppBarSearchState _searchState;
    CommonScaffoldContent _frameContent;
    QWidget *_holder;
    QWidget *_body = nullptr;
    QPointer<ProxiesTabView> _tabView;
    QPointer<ProxiesListView> _listView;
    CommonScaffold *_frame;
    bool _hasBody = false;
};
