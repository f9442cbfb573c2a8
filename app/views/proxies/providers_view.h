#pragma once

// The providers sheet: the core's proxy providers and rule providers in two
// sections of rows, with one app-bar action that updates all of them. The
// proxies page opens it with `showProvidersSheet` (a side sheet on wide
// layouts, a full page otherwise).

#include "app/shell/screen.h"
#include "app/views/shared/providers/provider_item.h"
#include "app/views/shared/providers/providers_content.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>

class CommonScaffold;
struct CommonScaffoldContent;
class ScrollView;

class ProvidersView : public Screen
{
public:
    explicit ProvidersView(QWidget *parent = nullptr, ProviderItemCommands commands = providerItemCommands());

    [[nodiscard]] const ProvidersContent &content() const { return _content; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _frame; }
    [[nodiscard]] ScrollView *list() const { return _list; }
    // The rows by provider name, as shown.
    [[nodiscard]] ProviderItem *itemOf(const QString &name) const;
    // The section widgets, in order.
    [[nodiscard]] QList<QWidget *> sections() const;

    // The app-bar action: updates every provider shown.
    void updateAll();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> runUpdateAll(std::shared_ptr<ProxiesAction> action, QList<ExternalProvider> providers);
    [[nodiscard]] CommonScaffoldContent frameContent(const ProvidersContent &content);
    void apply(const QList<ExternalProvider> &providers);
    void placeList();

    ProviderItemCommands _commands;
    ProvidersContent _content;
    // The section titles and row names the sections were built for.
    QList<QStringList> _shape;
    CommonScaffold *_frame;
    ScrollView *_list;
    QWidget *_column;
    QList<QPointer<QWidget>> _sections;
    QHash<QString, QPointer<ProviderItem>> _items;
    // The list the rows were last placed for.
    QList<ExternalProvider> _providers;
    bool _applied = false;
    bool _watching = false;
};

// Opens the providers sheet over `context`; ends when it is closed.
[[nodiscard]] QCoro::Task<> showProvidersSheet(QWidget *context);
