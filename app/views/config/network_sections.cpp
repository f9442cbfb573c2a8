/*
 * Turns parts of the network content into grouped rows and sends the user's changes to the
 * settings action of the owning screen. Values come in through `setContent`; changes go out
 * through row callbacks, which look the action up at that moment. The system proxy and outbound
 * sections build fixed rows once in their constructors. The other three compare the new content
 * with the stored one, and when the shape differs they make new rows, fill them and then place
 * them, in that order. The shared frame remembers the placed sections, so a footer can later be
 * updated by index.
 */
#include "app/views/config/network_sections.h"

#include "app/l10n/l10n.h"
#include "app/shell/screen.h"
#include "app/actions/settings_action.h"
#include "app/views/config/network_number_item.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/core_options/config_validators.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/cells/task.h"


namespace network {

// The owner is kept by reference and used on each change, so the screen must outlive the frame.
SectionFrame::SectionFrame(Screen &owner, QWidget *parent)
    : VStack(parent)
    , _owner(owner)
{
}

// Takes the place of whatever was shown before; on the first call there is nothing to retire.
void SectionFrame::place(const QList<QWidget *> &sections)
{
    // The old rows may be the ones whose dialog reported the change that
    // brought this layout: they go once that call has returned.
    for (QWidget *old : std::as_const(_shown)) {
        // Hiding and unparenting take effect at once, so old and new sections are not seen
        // together; only the destruction waits for the event loop.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The order given here is the index that `setFooter` takes: the VPN frame has its switch at 0
    // and its options at 1.
    _shown = sections;
    for (QWidget *section : sections)
        add(section);
}

void SectionFrame::setFooter(int index, const QString &footer)
{
    // An index outside the placed sections is ignored. This also covers a frame that has placed
    // nothing yet, where even 0 is out of range.
    if (index < 0 || index >= _shown.size())
        return;
    // The footer is a direct child of its section; the kit's rows carry no
    // meta-object of their own, so it is told by its type.
    for (QWidget *child : _shown.at(index)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (auto *shown = dynamic_cast<ListFooter *>(child))
            shown->footerText()->setText(footer);
}

// Asks the owner anew on each call instead of keeping the action in the frame.
std::shared_ptr<SettingsAction> SectionFrame::settings() const
{
    return _owner.action(settingsActionProvider);
}

// The row makers the sections share.

template <class T>
ConfigItemFields<T> fields(QString (AppLocalizations::*title)() const, std::function<void(const T &)> onChanged)
{
    // The title is kept as a pointer to a member function and resolved against the texts passed in
    // on each call, so it is not tied to the language in use when the row was made.
    return {.title = [title](const AppLocalizations &texts) { return (texts.*title)(); }, .onChanged = std::move(onChanged)};
}

// For titles that are the same in every language, such as "VPN" and "IPv6": the texts argument is
// ignored and the captured string returned.
template <class T>
ConfigItemFields<T> fixedFields(QString title, std::function<void(const T &)> onChanged)
{
    return {.title = [title](const AppLocalizations &) { return title; }, .onChanged = std::move(onChanged)};
}

// Wraps `validateCidr` as a validator for the two route lists, which each get one of their own.
ConfigValidator cidrCheck()
{
    return [](const QString &text, const AppLocalizations &texts) { return validateCidr(text, texts); };
}

} // namespace network

namespace {

using network::fields;
using network::fixedFields;

// Shared by the system proxy section and the VPN sections. Both pass a callback to
// `setBypassDomains`, so they edit the same list.
ConfigListEditItem *bypassDomainRow(std::function<void(const QStringList &)> onChanged)
{
    return new ConfigListEditItem(fields<QStringList>(&AppLocalizations::bypassDomain, std::move(onChanged)),
                                  {.maxLength = network::kBypassDomainMaxLength});
}

} // namespace

SystemProxySection::SystemProxySection(Screen &owner, QWidget *parent)
    : SectionFrame(owner, parent)
{
    // The rows are built and placed once, before they hold values; the content only ever sets
    // values on them.
    _systemProxy = new ConfigToggleItem(
        fields<bool>(&AppLocalizations::systemProxy, [this](bool on) { settings()->setSystemProxy(on); }));
    _bypassDomain = bypassDomainRow([this](const QStringList &list) { settings()->setBypassDomains(list); });
    const AppLocalizations &texts = currentAppLocalizations();
    place({generateSectionV3({_systemProxy, _bypassDomain}, texts.system(), texts.bypassDomainDesc())});
}

void SystemProxySection::setContent(const SystemProxySectionContent &content)
{
    _systemProxy->setValue(content.systemProxy);
    _bypassDomain->setValue(content.bypassDomain);
}

NetworkOptionsSection::NetworkOptionsSection(Screen &owner, QWidget *parent)
    : SectionFrame(owner, parent)
{
}

void NetworkOptionsSection::setContent(const NetworkOptionsSectionContent &content)
{
    // The first content counts as a change of shape, because the row pointers are null until
    // `makeRows` has run. After that only the interface name row matters: going from hidden to
    // shown rebuilds all rows, while shown to shown just sets the values.
    const bool shapeChanged = !_content || _content->showsInterfaceName() != content.showsInterfaceName();
    // Stored before the rows are made, since `makeRows` and `placeRows` both read `_content`.
    _content = content;
    if (shapeChanged)
        makeRows();
    _tun->setValue(content.tunEnabled);
    _autoSetSystemDns->setValue(content.autoSetSystemDns);
    _stack->setValue(content.stack);
    _mode->setValue(content.interfaceNameMode);
    // Null while the content hides the name; its value is then not passed to any row.
    if (_interfaceName)
        _interfaceName->setValue(content.interfaceName);
    // Fresh rows are placed together with their footer. With the rows unchanged, only the footer
    // of the single section, index 0, is composed again.
    if (shapeChanged)
        placeRows();
    else
        setFooter(0, network::optionsFooter(*_content, currentAppLocalizations()));
}

// Overwrites the row pointers without deleting the old rows, which stay in the shown section until
// `place` retires it. The new rows get no parent here, so a call must be followed by `placeRows`.
void NetworkOptionsSection::makeRows()
{
    _tun = new ConfigToggleItem(fields<bool>(&AppLocalizations::tun, [this](bool on) { settings()->setTunEnabled(on); }));
    _autoSetSystemDns = new ConfigToggleItem(
        fields<bool>(&AppLocalizations::autoSetSystemDns, [this](bool on) { settings()->setAutoSetSystemDns(on); }));
    _stack = new ConfigOptionsItem<TunStack>(
        fields<TunStack>(&AppLocalizations::stackMode, [this](const TunStack &stack) { settings()->setTunStack(stack); }),
        network::stackChoices(), [](const TunStack &stack) { return enumName(stack); });
    // The choice labels are looked up in the current language each time one is asked for, whereas
    // the stack above shows its enum name untranslated.
    _mode = new ConfigOptionsItem<InterfaceNameMode>(
        fields<InterfaceNameMode>(&AppLocalizations::interfaceNameMode,
                                  [this](const InterfaceNameMode &mode) { settings()->setInterfaceNameMode(mode); }),
        network::interfaceNameModeChoices(),
        [](const InterfaceNameMode &mode) { return network::interfaceNameModeText(mode, currentAppLocalizations()); });
    // Cleared first, so that a hidden row does not leave a pointer to the old one, which `place`
    // is about to delete.
    _interfaceName = nullptr;
    if (_content->showsInterfaceName()) {
        // The normalizer turns " eth0 " into "eth0". A text of blanks becomes an empty string, not
        // an absent answer.
        _interfaceName = new ConfigTextItem(
            fields<QString>(&AppLocalizations::interfaceName,
                            [this](const QString &name) { settings()->setInterfaceName(name); }),
            {.maxLength = network::kInterfaceNameMaxLength,
             .validator = [](const QString &text,
                             const AppLocalizations &t) { return network::checkInterfaceName(text, t); },
             .normalize = [](const QString &text) -> std::optional<QString> { return text.trimmed(); }});
    }
}

void NetworkOptionsSection::placeRows()
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The list order is the display order, and the optional name follows the mode it depends on.
    QList<QWidget *> rows{_tun, _autoSetSystemDns, _stack, _mode};
    if (_interfaceName)
        rows.append(_interfaceName);
    place({generateSectionV3(rows, texts.options(), network::optionsFooter(*_content, texts))});
}

TunSection::TunSection(Screen &owner, QWidget *parent)
    : SectionFrame(owner, parent)
{
}

void TunSection::setContent(const TunSectionContent &content)
{
    // Only the presence of the congestion controller row counts as shape; a new MTU or route list
    // goes into the existing rows.
    const bool shapeChanged = !_content || _content->showsCongestionController() != content.showsCongestionController();
    _content = content;
    if (shapeChanged)
        makeRows();
    _mtu->setValue(content.mtu);
    // The pointer is null when the last `makeRows` left this row out.
    if (_congestionController)
        _congestionController->setValue(content.congestionController);
    _bypassPrivateRoute->setValue(content.bypassPrivateRoute);
    _routeAddress->setValue(content.routeAddress);
    _routeExcludeAddress->setValue(content.routeExcludeAddress);
    // There is no footer update for unchanged rows, because this footer is a plain description
    // that does not depend on the content.
    if (shapeChanged)
        placeRows();
}

// As with the options, this drops the pointers to the old rows and relies on `placeRows` to retire
// them.
void TunSection::makeRows()
{
    _mtu = new NetworkNumberItem(network::mtuRule(), [this](const qint64 &mtu) { settings()->setTunMtu(mtu); });
    // Reset so that `setContent` and `placeRows` can use the pointer as the test for whether the
    // row exists.
    _congestionController = nullptr;
    if (_content->showsCongestionController()) {
        _congestionController = new ConfigOptionsItem<QString>(
            fields<QString>(&AppLocalizations::congestionController,
                            [this](const QString &controller) { settings()->setCongestionController(controller); }),
            network::congestionControllerChoices(), [](const QString &controller) { return controller; });
    }
    _bypassPrivateRoute = new ConfigToggleItem(
        fields<bool>(&AppLocalizations::bypassPrivateRoute, [this](bool on) { settings()->setBypassPrivateRoute(on); }));
    // The two lists share the length limit and the CIDR check but write to separate settings, so
    // the callbacks must not be swapped.
    _routeAddress = new ConfigListEditItem(
        fields<QStringList>(&AppLocalizations::routeAddress,
                            [this](const QStringList &list) { settings()->setRouteAddresses(list); }),
        {.maxLength = network::kRouteMaxLength, .itemValidator = network::cidrCheck()});
    _routeExcludeAddress = new ConfigListEditItem(
        fields<QStringList>(&AppLocalizations::routeExcludeAddress,
                            [this](const QStringList &list) { settings()->setRouteExcludeAddresses(list); }),
        {.maxLength = network::kRouteMaxLength, .itemValidator = network::cidrCheck()});
}

void TunSection::placeRows()
{
    const AppLocalizations &texts = currentAppLocalizations();
    QList<QWidget *> rows{_mtu};
    if (_congestionController)
        rows.append(_congestionController);
    // Appended after the optional row, so the controller stays directly below the MTU: five rows
    // with it, four without.
    rows.append({_bypassPrivateRoute, _routeAddress, _routeExcludeAddress});
    place({generateSectionV3(rows, texts.tun(), texts.bypassPrivateRouteDesc())});
}

// The set of rows does not depend on the content, so they are placed here at once and `setContent`
// supplies the values later.
OutboundSection::OutboundSection(Screen &owner, QWidget *parent)
    : SectionFrame(owner, parent)
{
    _disableKeepAlive = new ConfigToggleItem(
        fields<bool>(&AppLocalizations::disableKeepAlive, [this](bool on) { settings()->setDisableKeepAlive(on); }));
    _idle = new NetworkNumberItem(network::keepAliveIdleRule(),
                                  [this](const qint64 &seconds) { settings()->setKeepAliveIdle(seconds); });
    _interval = new NetworkNumberItem(network::keepAliveIntervalRule(),
                                      [this](const qint64 &seconds) { settings()->setKeepAliveInterval(seconds); });
    place({generateSectionV3({_disableKeepAlive, _idle, _interval}, currentAppLocalizations().outbound())});
}

void OutboundSection::setContent(const OutboundSectionContent &content)
{
    _disableKeepAlive->setValue(content.disableKeepAlive);
    _idle->setValue(content.keepAliveIdle);
    _interval->setValue(content.keepAliveInterval);
}

VpnSections::VpnSections(Screen &owner, QWidget *parent)
    : SectionFrame(owner, parent)
{
}

void VpnSections::setContent(const VpnSectionsContent &content)
{
    // The rows are the same for every authentication; it affects the footer. A change of it still
    // replaces both sections, rows included, while any other change keeps them.
    const bool shapeChanged = !_content || _content->authentication != content.authentication;
    _content = content;
    if (shapeChanged)
        makeRows();
    _enable->setValue(content.enable);
    _systemProxy->setValue(content.systemProxy);
    _bypassDomain->setValue(content.bypassDomain);
    _allowBypass->setValue(content.allowBypass);
    _ipv6->setValue(content.ipv6);
    _dnsHijacking->setValue(content.dnsHijacking);
    // Index 1 is the section with the options. The switch section at 0 has a fixed description and
    // is left alone.
    if (shapeChanged)
        placeRows();
    else
        setFooter(1, network::vpnFooter(*_content, currentAppLocalizations()));
}

void VpnSections::makeRows()
{
    _enable = new ConfigToggleItem(
        fixedFields<bool>(QStringLiteral("VPN"), [this](bool on) { settings()->setVpnEnabled(on); }));
    // Has the same title as the switch in the system proxy section but writes a different setting,
    // `setVpnSystemProxy`.
    _systemProxy = new ConfigToggleItem(
        fields<bool>(&AppLocalizations::systemProxy, [this](bool on) { settings()->setVpnSystemProxy(on); }));
    _bypassDomain = bypassDomainRow([this](const QStringList &list) { settings()->setBypassDomains(list); });
    _allowBypass = new ConfigToggleItem(
        fields<bool>(&AppLocalizations::allowBypass, [this](bool on) { settings()->setVpnAllowBypass(on); }));
    _ipv6 = new ConfigToggleItem(fixedFields<bool>(QStringLiteral("IPv6"), [this](bool on) { settings()->setVpnIpv6(on); }));
    _dnsHijacking = new ConfigToggleItem(
        fields<bool>(&AppLocalizations::dnsHijacking, [this](bool on) { settings()->setVpnDnsHijacking(on); }));
}

void VpnSections::placeRows()
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The switch section has no title, only a description below it; the second section's footer is
    // composed from the content.
    place({generateSectionV3({_enable}, std::nullopt, texts.vpnEnableDesc()),
           generateSectionV3({_systemProxy, _bypassDomain, _allowBypass, _ipv6, _dnsHijacking}, QStringLiteral("VPN"),
                             network::vpnFooter(*_content, texts))});
}
