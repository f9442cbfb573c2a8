#pragma once

// The "External resources" page of a custom profile, opened from its
// overview: the proxy providers its groups use and the rule providers its
// rules and overrides name, under "Proxies" and "Rules" (each shown only
// with rows), or "No External resources yet". Names nothing knows any more
// stay listed in the error colour. A proxy provider's row opens the form of
// the options this profile applies to it.
//
//   routes::customProfileProviders(context, profileId);

#include "app/shell/screen.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <vector>

class CommonScaffold;
class ListHeader;
class NullStatusSwitcher;
class ProxyProviderItem;
class QVBoxLayout;
class RuleProviderItem;
class ScrollView;
struct Routes;

namespace customproviders {
struct CustomProvidersContent;
} // namespace customproviders

class CustomProvidersView : public Screen
{
public:
    explicit CustomProvidersView(qint64 profileId, QWidget *parent = nullptr);

    [[nodiscard]] qint64 profileId() const { return _profileId; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] ListHeader *proxiesHeader() const { return _proxiesHeader; }
    [[nodiscard]] ListHeader *rulesHeader() const { return _rulesHeader; }
    // The rows' names, top to bottom.
    [[nodiscard]] const QList<QString> &proxyNames() const { return _proxyNames; }
    [[nodiscard]] const QList<QString> &ruleNames() const { return _ruleNames; }
    [[nodiscard]] ProxyProviderItem *proxyRowOf(const QString &name) const { return _proxyRows.value(name); }
    [[nodiscard]] RuleProviderItem *ruleRowOf(const QString &name) const { return _ruleRows.value(name); }

    // A proxy provider's tap: its options form, ending when it closes.
    QCoro::Task<> edit(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setContent(const customproviders::CustomProvidersContent &content);
    std::vector<QString> placeProxies(const QList<QString> &names);
    std::vector<QString> placeRules(const QList<QString> &names);

    qint64 _profileId;
    QList<QString> _proxyNames;
    QList<QString> _ruleNames;
    QHash<QString, ProxyProviderItem *> _proxyRows;
    QHash<QString, RuleProviderItem *> _ruleRows;
    CommonScaffold *_scaffold = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    ListHeader *_proxiesHeader = nullptr;
    QVBoxLayout *_proxies = nullptr;
    ListHeader *_rulesHeader = nullptr;
    QVBoxLayout *_rules = nullptr;
};

// Fills the route entries of the page and of a proxy provider's options
// form.
void fillCustomProvidersRoutes(Routes &table);
