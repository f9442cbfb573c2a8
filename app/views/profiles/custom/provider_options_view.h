#pragma once

// The options form of one proxy provider of a custom profile, the page of a
// nested form sheet over the working copy (`proxyProviderOptionsProvider`):
// titled with the provider's name, Save in the app bar; the provider's
// filters ("Add filters"), then the section "Options" with a row for each
// option shown (each with its remove button) and "Add setting" while an
// option has none. Every edit goes to the working copy through
// ProxyProviderOptionsAction; Save (also the sheet's "Save the changes?")
// stores it in the profile and closes the sheet.
//
//   co_await showProxyProviderOptions(context, profileId, name);

#include "app/models/clash_config/proxy_provider_options.h"
#include "app/shell/screen.h"
#include "app/views/profiles/custom/provider_options_content.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class AnimatedSection;
class CommonScaffold;
class FormRow;
class ProviderOptionRow;
class ProxyProviderFiltersSliver;
class ProxyProviderOptionsAction;
class ScrollController;
class ScrollView;

class ProxyProviderOptionsView : public Screen
{
public:
    ProxyProviderOptionsView(QString name, qint64 profileId, QWidget *parent = nullptr,
                             ScrollController *controller = nullptr);
    ~ProxyProviderOptionsView() override;

    [[nodiscard]] const QString &name() const { return _name; }
    // The options that have a row, in option order.
    [[nodiscard]] const QList<provideroptions::ProviderOption> &shown() const { return _shown; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] ProxyProviderFiltersSliver *filters() const { return _filters; }
    [[nodiscard]] AnimatedSection *section() const { return _section; }
    // The row of a shown option, else null.
    [[nodiscard]] ProviderOptionRow *rowOf(provideroptions::ProviderOption option) const;
    // Null once every option has a row.
    [[nodiscard]] FormRow *addRow() const;

    // The intents of the rows and the app bar.
    void removeOption(provideroptions::ProviderOption option);
    void addedOption(provideroptions::ProviderOption option);
    QCoro::Task<> addOptions();
    QCoro::Task<> chooseIpVersion();
    // The IP version sheet's pick.
    void setIpVersion(IpVersion version);
    QCoro::Task<> save();

private:
    [[nodiscard]] std::shared_ptr<ProxyProviderOptionsAction> writer();
    void refresh();
    [[nodiscard]] ProviderOptionRow *makeRow(const provideroptions::OptionRowContent &content);

    QString _name;
    qint64 _profileId;
    ProxyProviderOptions _options;
    QList<provideroptions::ProviderOption> _shown;
    bool _started = false;
    std::unique_ptr<ScrollController> _ownController;
    QHash<int, QPointer<ProviderOptionRow>> _rows;
    QPointer<FormRow> _addRow;
    CommonScaffold *_scaffold = nullptr;
    ScrollView *_scroll = nullptr;
    ProxyProviderFiltersSliver *_filters = nullptr;
    AnimatedSection *_section = nullptr;
};

// Opens the options form of provider `name` over the options the profile
// stores for it (the empty options without an entry); ends when the sheet
// closes.
QCoro::Task<> showProxyProviderOptions(QWidget *context, qint64 profileId, QString name);
