#pragma once

// The settings the screens change directly: each method writes one setting
// (the settings document is saved by its own debounce).

#include "app/enum/core_enums.h"
#include "app/enum/settings_enums.h"
#include "app/enum/theme_enums.h"
#include "app/foundation/base/log_level.h"
#include "app/foundation/records/collections.h"

#include "packages/wifi_ssid/wifi_ssid_manager.h"

#include "platform/cells/provider.h"

#include <QCoroTask>

#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>

#include <memory>
#include <optional>

enum class ServiceTarget;
struct HotKeyAction;
struct DAVProps;
struct TextScale;

// The five inbound ports of the core: the mixed port is required, the
// others are off at 0.
struct PortSet
{
    qint64 mixed = 7890;
    qint64 http = 0;
    qint64 socks = 0;
    qint64 redir = 0;
    qint64 tproxy = 0;

    friend bool operator==(const PortSet &, const PortSet &) = default;
};

class SettingsAction : public std::enable_shared_from_this<SettingsAction>
{
public:
    explicit SettingsAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~SettingsAction() = default;
    SettingsAction(const SettingsAction &) = delete;
    SettingsAction &operator=(const SettingsAction &) = delete;

    // The dashboard's switches.

    // TUN of the core: only `tun.enable` of the patch configuration changes.
    void setTunEnabled(bool enabled);
    // The computer's system proxy: only that field of the network settings.
    void setSystemProxyEnabled(bool enabled);
    // The dashboard's cards, in display order.
    void setDashboardWidgets(const QList<DashboardWidget> &widgets);
    // Whether addresses are shown as "*****" everywhere.
    void setHideIp(bool hideIp);

    // The network page and the dashboard's network sheets. Each stores its
    // record with one field replaced; an equal value stores nothing.

    void setSystemProxy(bool enabled);
    void setBypassDomains(const QList<QString> &domains);
    void setBypassPrivateRoute(bool enabled);
    void setAutoSetSystemDns(bool enabled);
    void setTunStack(TunStack stack);
    void setTunMtu(qint64 mtu);
    void setCongestionController(const QString &controller);
    void setRouteAddresses(const QList<QString> &addresses);
    void setRouteExcludeAddresses(const QList<QString> &addresses);
    void setInterfaceNameMode(InterfaceNameMode mode);
    void setInterfaceName(const QString &name);
    void setDisableKeepAlive(bool disabled);
    void setKeepAliveIdle(qint64 seconds);
    void setKeepAliveInterval(qint64 seconds);
    void setVpnEnabled(bool enabled);
    void setVpnSystemProxy(bool enabled);
    void setVpnAllowBypass(bool enabled);
    void setVpnIpv6(bool enabled);
    void setVpnDnsHijacking(bool enabled);

    // The Wi-Fi names on which the app suspends itself (the on-demand page).

    // The distinct entries in order, then `ssid` last.
    void addExcludedSsid(const QString &ssid);
    // The distinct entries without `old`, then `ssid` last; the same text
    // stores nothing.
    void replaceExcludedSsid(const QString &old, const QString &ssid);
    void removeExcludedSsids(const QSet<QString> &ssids);
    // The entry at `from` moves to `to`, its final index; indexes outside
    // the list change nothing.
    void moveExcludedSsid(int from, int to);
    // The on-demand page's selection, in the items cell under `key`.
    void setExcludedSsidSelection(const QString &key, const QSet<QString> &selection);
    // Asks the user for the permission to read the Wi-Fi name: the answer,
    // or none while another request runs or when the host's answer is not
    // one (logged at warning as "requestPermission error …"). Other
    // failures propagate.
    [[nodiscard]] QCoro::Task<std::optional<WifiSsidPermission>> requestLocationPermission();

    // The service-status card.

    // The service the card shows and the sheet marks.
    virtual void setCurrentService(ServiceTarget target);
    // Shows (true) or hides a service on the card and the sheet. A stored
    // list covering every service counts as empty first (it stands for all
    // of them enabled); each id is stored once.
    virtual void setServiceEnabled(ServiceTarget target, bool enabled);
    // Moves the service at `from` of the full order to `to`; every service
    // is stored in the new order.
    virtual void moveService(int from, int to);

    // The proxies page's look. Each stores the style with one field
    // replaced, and only when it differs; answers whether it stored.

    bool setProxiesType(ProxiesType type);
    bool setProxiesSortType(ProxiesSortType sortType);
    bool setProxiesLayout(ProxiesLayout layout);
    bool setProxyCardType(ProxyCardType cardType);
    bool setProxiesIconStyle(ProxiesIconStyle iconStyle);
    bool setHideTimeoutProxies(bool hide);

    // The tools page and the developer page.

    // The interface language by its stored text ("zh_CN"); none removes
    // the stored locale (the system's language). An equal value changes
    // nothing.
    void setLocale(const std::optional<QString> &locale);
    void setDeveloperMode(bool enabled);
    // The hot keys page. Saves `binding` into the bindings list: in place of
    // its action's entry (dropped without a key), taking its combination
    // from any other action.
    void saveHotKeyBinding(const HotKeyAction &binding);
    // True while the key recorder is open: the hot-key manager then holds
    // no global grab.
    void setHotKeyRecording(bool recording);
    // Appends 1000 info lines to the application's log list, "[<i>]" and a
    // random text each, stamped now.
    void addTestLogs();

    // The theme page. Each is one update of its cell that changes one
    // field: a tap on the chosen value stores nothing.

    void setThemeMode(ThemeMode mode);
    void setPureBlack(bool pureBlack);
    void setFloatingNavigationBar(bool floating);
    void setTabAnimation(TabAnimation animation);

    // The theme colour, text scale and font family choices; each keeps every
    // other field of the theme section.

    // None follows the desktop's colours.
    void selectPrimaryColor(std::optional<qint64> color);
    // Appends without selecting; false (nothing stored) when the list holds it.
    [[nodiscard]] bool addPrimaryColor(qint64 color);
    void deletePrimaryColor(qint64 color);
    // The chosen colour, the colour list and the variant back to their defaults.
    void resetThemeColors();
    void setSchemeVariant(DynamicSchemeVariant variant);
    void setTextScale(const TextScale &scale);
    // None: the default font.
    void setFontFamily(const std::optional<QString> &family);

    // The backup page. Each is one update of its cell; an equal value
    // stores nothing.

    // Binds, replaces (the value) or removes (none) the WebDAV account.
    void setDavProps(const std::optional<DAVProps> &props);
    // The archive's name on the server; nothing while no account is bound.
    void setDavFileName(const QString &fileName);
    void setRestoreStrategy(RestoreStrategy strategy);

    // The editor page's view menu.
    virtual void setEditorFontSize(EditorFontSize size);
    virtual void toggleEditorLineWrap();

    // The general page. Each is one update of its cell that changes one
    // setting: an equal value stores nothing and tells the core nothing.

    void setAutoLaunch(bool enabled);
    void setSilentLaunch(bool enabled);
    void setAutoRun(bool enabled);
    void setMinimizeOnExit(bool enabled);
    void setCheckCertificate(bool enabled);
    void setAutoCheckUpdate(bool enabled);
    void setCloseConnections(bool enabled);
    void setOnlyStatisticsProxy(bool enabled);
    void setOpenLogs(bool enabled);
    void setAllowLan(bool enabled);
    void setUnifiedDelay(bool enabled);
    void setTcpConcurrent(bool enabled);
    // On: `always`; off: `off`.
    void setFindProcess(bool enabled);
    void setIpv6(bool enabled);
    void setAppendSystemDns(bool enabled);
    // On: `memconservative`; off: `standard`.
    void setGeoLowMemory(bool enabled);
    // Open or closed; an open controller gets a new secret when it has none,
    // a closed one keeps none.
    void setExternalController(bool open);
    void setControllerSecret(const QString &secret);
    // Switched on without a user name: a new user name and password in the
    // same write (over a set password too). Off keeps both.
    void setAuthenticationEnabled(bool enabled);
    void setProxyAccount(const QString &account);
    void setProxyPassword(const QString &password);
    // The five ports in one write.
    void setPorts(const PortSet &ports);
    // 7890 and four ports off, in one write.
    void resetPorts();
    void setTestUrl(const QString &url);
    void setHosts(const OrderedMap<QString, QString> &hosts);
    void setLogLevel(LogLevel level);

    // The resources page and the user-agent page. Each is one update of its
    // cell that changes one setting; an equal value stores nothing.

    void setGeoAutoUpdate(bool enabled);
    // Whole hours, greater than 0 (the page checks).
    void setGeoUpdateInterval(qint64 hours);
    void setUserAgents(const QStringList &userAgents);
    // None: the built-in user agent ("Default").
    void setGlobalUa(const std::optional<QString> &userAgent);

protected:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<SettingsAction>> settingsActionProvider;
