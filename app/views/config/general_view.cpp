#include "app/views/config/general_view.h"

#include "app/l10n/l10n.h"
#include "app/actions/settings_action.h"
#include "app/views/config/config_style.h"
#include "app/views/config/general_rows.h"
#include "app/views/config/port_dialog.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"

#include <QVBoxLayout>

GeneralView::GeneralView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    _rows = std::make_unique<GeneralRows>(
        GeneralRowIntents{
            .toggled = [this](GeneralRowId id, bool on) { toggled(id, on); },
            .entered = [this](GeneralRowId id, const QString &text) { entered(id, text); },
            .testUrlChanged = [this](const QString &url) { action(settingsActionProvider)->setTestUrl(url); },
            .hostsChanged =
                [this](const OrderedMap<QString, QString> &hosts) { action(settingsActionProvider)->setHosts(hosts); },
            .logLevelChosen = [this](LogLevel level) { action(settingsActionProvider)->setLogLevel(level); },
            .portRequested = [this] { cells::spawn(handleShowPortDialog(), QStringLiteral("port dialog")); },
        },
        this);

    _column = new ui::VStack(nullptr, {.padding = defaultGeneralPage.padding});
    auto *body = new ScrollView(nullptr, PageStorage::controllerFor(QStringLiteral("general"), this));
    body->setObjectName(QStringLiteral("generalBody"));
    body->setWidget(_column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new BaseScaffold(this, texts.general(), new AppBarClearance(nullptr, body)));

    watch().part([this](cells::Ref &ref) { setContent(generalContent(ref)); });
}

GeneralView::~GeneralView() = default;

QWidget *GeneralView::row(GeneralRowId id) const
{
    return _rows->row(id);
}

QWidget *GeneralView::section(GeneralSectionId id) const
{
    for (int i = 0; i < _sections.size(); ++i) {
        if (_sections.at(i).id == id)
            return _sectionViews.value(i);
    }
    return nullptr;
}

void GeneralView::setContent(const GeneralContent &content)
{
    if (_built && content == _content)
        return;
    _built = true;
    _content = content;
    _rows->setContent(content);
    placeSections(generalSections(content.authentication, content.controllerOpen));
}

void GeneralView::placeSections(const QList<GeneralSection> &sections)
{
    const AppLocalizations &texts = currentAppLocalizations();
    for (int i = 0; i < sections.size(); ++i) {
        const GeneralSection &next = sections.at(i);
        if (i < _sections.size() && _sections.at(i) == next)
            continue;
        // The rows outlive their section: take them back before it goes.
        if (i < _sectionViews.size()) {
            for (const GeneralRowId id : _sections.at(i).rows) {
                QWidget *row = _rows->row(id);
                row->hide();
                row->setParent(this);
            }
            QWidget *old = _sectionViews.at(i);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        QList<QWidget *> rows;
        for (const GeneralRowId id : next.rows) {
            QWidget *row = _rows->row(id);
            row->show();
            rows.append(row);
        }
        QWidget *view = generateSectionV3(rows, generalSectionHeader(next.id, texts),
                                          generalSectionFooter(next.id, texts));
        _column->insert(i, view);
        view->show();
        if (i < _sectionViews.size())
            _sectionViews[i] = view;
        else
            _sectionViews.append(view);
    }
    _sections = sections;
}

QCoro::Task<> GeneralView::handleShowPortDialog()
{
    const std::shared_ptr<SettingsAction> settings = action(settingsActionProvider);
    auto *dialog = new PortDialog(_content.ports, {.submitted = [settings](const PortSet &ports) { settings->setPorts(ports); },
                                                   .reset = [settings] { settings->resetPorts(); }});
    QCoro::Task<std::optional<bool>> shown = showCommonDialog<bool>(dialog, this);
    co_await std::move(shown);
}

void GeneralView::toggled(GeneralRowId id, bool on)
{
    const std::shared_ptr<SettingsAction> settings = action(settingsActionProvider);
    using R = GeneralRowId;
    switch (id) {
    case R::autoLaunch:
        return settings->setAutoLaunch(on);
    case R::silentLaunch:
        return settings->setSilentLaunch(on);
    case R::autoRun:
        return settings->setAutoRun(on);
    case R::minimizeOnExit:
        return settings->setMinimizeOnExit(on);
    case R::checkCertificate:
        return settings->setCheckCertificate(on);
    case R::autoCheckUpdate:
        return settings->setAutoCheckUpdate(on);
    case R::allowLan:
        return settings->setAllowLan(on);
    case R::externalController:
        return settings->setExternalController(on);
    case R::authentication:
        return settings->setAuthenticationEnabled(on);
    case R::unifiedDelay:
        return settings->setUnifiedDelay(on);
    case R::tcpConcurrent:
        return settings->setTcpConcurrent(on);
    case R::findProcess:
        return settings->setFindProcess(on);
    case R::autoCloseConnections:
        return settings->setCloseConnections(on);
    case R::onlyStatisticsProxy:
        return settings->setOnlyStatisticsProxy(on);
    case R::ipv6:
        return settings->setIpv6(on);
    case R::appendSystemDns:
        return settings->setAppendSystemDns(on);
    case R::geoLowMemory:
        return settings->setGeoLowMemory(on);
    case R::logcat:
        return settings->setOpenLogs(on);
    default:
        return;
    }
}

void GeneralView::entered(GeneralRowId id, const QString &text)
{
    const std::shared_ptr<SettingsAction> settings = action(settingsActionProvider);
    switch (id) {
    case GeneralRowId::controllerSecret:
        return settings->setControllerSecret(text);
    case GeneralRowId::account:
        return settings->setProxyAccount(text);
    case GeneralRowId::password:
        return settings->setProxyPassword(text);
    default:
        return;
    }
}
