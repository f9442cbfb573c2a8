#include "app/views/config/general_rows.h"

#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"
#include "app/models/defaults.h"
#include "app/shell/navigation/routes.h"
#include "app/widgets/lists/edit_view.h"
#include "app/widgets/lists/settings_rows.h"

namespace {

constexpr int secretMaxLength = 512;
constexpr int accountMaxLength = 128;
constexpr int testUrlMaxLength = 2048;
constexpr int hostKeyMaxLength = 512;
constexpr int hostValueMaxLength = 2048;

ConfigText titleOf(GeneralRowId id)
{
    return [id](const AppLocalizations &texts) { return generalRowTitle(id, texts); };
}

} // namespace

UaItem::UaItem(QWidget *parent)
    : ConfigItem({.title = titleOf(GeneralRowId::userAgent)}, parent)
{
}

ListItem *UaItem::buildItem(const AppLocalizations &texts)
{
    const QString subtitle = value()->value_or(texts.defaultText());
    QPointer<UaItem> self(this);
    return ListItem::open(
        RowText::title(titleText(texts)), [self] { return routes::toolPage(ToolRoute::userAgents, self.data()); }, {},
        takeLeading(), RowText::subtitle(subtitle));
}

PortItem::PortItem(std::function<void()> onTap, QWidget *parent)
    : ConfigItem({.title = titleOf(GeneralRowId::port)}, parent)
    , _onTap(std::move(onTap))
{
}

ListItem *PortItem::buildItem(const AppLocalizations &texts)
{
    return new ListItem({.leading = takeLeading(),
                         .title = RowText::title(titleText(texts)),
                         .subtitle = RowText::subtitle(QString::number(*value())),
                         .onTap = _onTap});
}

TestUrlItem::TestUrlItem(std::function<void(const QString &)> onChanged, QWidget *parent)
    : ConfigItem({.title = titleOf(GeneralRowId::testUrl), .onChanged = std::move(onChanged)}, parent)
{
}

std::optional<QString> TestUrlItem::validate(const QString &text, const AppLocalizations &texts)
{
    const QString label = texts.testUrl();
    if (text.isEmpty())
        return texts.emptyTip(label);
    if (!StringExtension::isUrl(text))
        return texts.urlTip(label);
    return std::nullopt;
}

void TestUrlItem::apply(const std::optional<QString> &entered)
{
    if (entered && (!value() || *entered != *value()))
        write(*entered);
}

ListItem *TestUrlItem::buildItem(const AppLocalizations &texts)
{
    const QString title = titleText(texts);
    const QString current = *value();
    QPointer<TestUrlItem> self(this);
    return ListItem::input(RowText::title(title), RowText::subtitle(current),
                           {.dialogTitle = title,
                            .value = current,
                            .maxLength = testUrlMaxLength,
                            .onChanged =
                                [self](const std::optional<QString> &entered) {
                                    if (self)
                                        self->apply(entered);
                                },
                            .resetValue = defaultTestUrl(),
                            .validator =
                                [](const QString &text) { return validate(text, currentAppLocalizations()); }},
                           takeLeading());
}

HostsItem::HostsItem(std::function<void(const OrderedMap<QString, QString> &)> onChanged, QWidget *parent)
    : ConfigItem({.title = titleOf(GeneralRowId::hosts), .onChanged = std::move(onChanged)}, parent)
{
}

void HostsItem::apply(const std::any &result)
{
    const auto *map = std::any_cast<TextMap>(&result);
    if (map && (!value() || *map != *value()))
        write(*map);
}

ListItem *HostsItem::buildItem(const AppLocalizations &texts)
{
    const QString title = titleText(texts);
    const TextMap current = *value();
    QPointer<HostsItem> self(this);
    return ListItem::open(
        RowText::title(title),
        [title, current] {
            return new MapEditView({.title = title,
                                    .value = current,
                                    .keyMaxLength = hostKeyMaxLength,
                                    .valueMaxLength = hostValueMaxLength});
        },
        {.onChanged =
             [self](const std::any &result) {
                 if (self)
                     self->apply(result);
             }},
        takeLeading(), RowText::subtitle(current.isEmpty() ? texts.none() : texts.itemsCount(current.size())));
}

GeneralRows::GeneralRows(GeneralRowIntents intents, QWidget *owner)
    : _intents(std::move(intents))
    , _owner(owner)
{
    using R = GeneralRowId;
    for (const R id : {R::autoLaunch, R::silentLaunch, R::autoRun, R::minimizeOnExit, R::checkCertificate,
                       R::autoCheckUpdate, R::allowLan, R::externalController, R::authentication, R::unifiedDelay,
                       R::tcpConcurrent, R::findProcess, R::autoCloseConnections, R::onlyStatisticsProxy, R::ipv6,
                       R::appendSystemDns, R::geoLowMemory, R::logcat})
        addToggle(id);
    addText(R::controllerSecret, {.maxLength = secretMaxLength, .normalize = &GeneralRows::trimmed, .masked = true});
    addText(R::account, {.maxLength = accountMaxLength, .normalize = &GeneralRows::accountText});
    addText(R::password, {.maxLength = secretMaxLength, .normalize = &GeneralRows::trimmed, .masked = true});

    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<QWidget> context(owner);
    _rows[R::onDemand] = ListItem::open(RowText::title(generalRowTitle(R::onDemand, texts)),
                                        [context] { return routes::toolPage(ToolRoute::onDemand, context.data()); });
    _rows[R::userAgent] = _userAgent = new UaItem;
    _rows[R::port] = _port = new PortItem([this] {
        if (_intents.portRequested)
            _intents.portRequested();
    });
    _rows[R::testUrl] = _testUrl = new TestUrlItem([this](const QString &url) {
        if (_intents.testUrlChanged)
            _intents.testUrlChanged(url);
    });
    _rows[R::hosts] = _hosts = new HostsItem([this](const TextMap &hosts) {
        if (_intents.hostsChanged)
            _intents.hostsChanged(hosts);
    });
    _rows[R::logLevel] = _logLevel = new ConfigOptionsItem<LogLevel>(
        {.title = titleOf(R::logLevel),
         .onChanged =
             [this](const LogLevel &level) {
                 if (_intents.logLevelChosen)
                     _intents.logLevelChosen(level);
             }},
        logLevelChoices(), &logLevelName);
    for (const auto &[id, row] : _rows) {
        row->setParent(owner);
        row->hide();
    }
}

void GeneralRows::addToggle(GeneralRowId id)
{
    auto *toggle = new ConfigToggleItem({.title = titleOf(id), .onChanged = [this, id](const bool &on) {
                                             if (_intents.toggled)
                                                 _intents.toggled(id, on);
                                         }});
    _toggles[id] = toggle;
    _rows[id] = toggle;
}

void GeneralRows::addText(GeneralRowId id, ConfigTextOptions options)
{
    auto *text = new ConfigTextItem({.title = titleOf(id), .onChanged = [this, id](const QString &entered) {
                                         if (_intents.entered)
                                             _intents.entered(id, entered);
                                     }},
                                    std::move(options));
    _texts[id] = text;
    _rows[id] = text;
}

QWidget *GeneralRows::row(GeneralRowId id) const
{
    const auto it = _rows.find(id);
    return it == _rows.end() ? nullptr : it->second;
}

QString GeneralRows::trimmed(const QString &text)
{
    return text.trimmed();
}

QString GeneralRows::accountText(const QString &text)
{
    // Trimmed once more after the colons go: ": :" is empty, not a space.
    return QString(text).remove(u':').trimmed();
}

void GeneralRows::setContent(const GeneralContent &content)
{
    using R = GeneralRowId;
    const std::pair<R, bool> toggles[] = {
        {R::autoLaunch, content.autoLaunch},
        {R::silentLaunch, content.silentLaunch},
        {R::autoRun, content.autoRun},
        {R::minimizeOnExit, content.minimizeOnExit},
        {R::checkCertificate, content.checkCertificate},
        {R::autoCheckUpdate, content.autoCheckUpdate},
        {R::allowLan, content.allowLan},
        {R::externalController, content.controllerOpen},
        {R::authentication, content.authentication},
        {R::unifiedDelay, content.unifiedDelay},
        {R::tcpConcurrent, content.tcpConcurrent},
        {R::findProcess, content.findProcess},
        {R::autoCloseConnections, content.closeConnections},
        {R::onlyStatisticsProxy, content.onlyStatisticsProxy},
        {R::ipv6, content.ipv6},
        {R::appendSystemDns, content.appendSystemDns},
        {R::geoLowMemory, content.geoLowMemory},
        {R::logcat, content.openLogs},
    };
    for (const auto &[id, on] : toggles)
        _toggles.at(id)->setValue(on);
    _texts.at(R::controllerSecret)->setValue(content.controllerSecret);
    _texts.at(R::account)->setValue(content.account);
    _texts.at(R::password)->setValue(content.password);
    _userAgent->setValue(content.userAgent);
    _port->setValue(content.ports.mixed);
    _testUrl->setValue(content.testUrl);
    _hosts->setValue(content.hosts);
    _logLevel->setValue(content.logLevel);
}
