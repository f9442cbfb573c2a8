#pragma once

// The sections of the network page, each a view over its part of the
// network content: the screen that places one hands it content from its
// watch (`setContent`), and the section's rows turn the user's changes into
// settings actions of that screen. The network page shows the first four;
// the dashboard's network sheets show them on their own, and the VPN sheet
// shows `VpnSections`.
//
// A section whose rows depend on the content (the stack, the interface
// mode) lays its rows out again when that changes; a row it drops keeps its
// stored value.

#include "app/views/config/network_content.h"

#include "platform/ui/controls/vstack.h"

#include <functional>
#include <optional>

class ConfigListEditItem;
class ConfigTextItem;
class ConfigToggleItem;
template <class T>
class ConfigOptionsItem;
class NetworkNumberItem;
class Screen;
class SettingsAction;

namespace network {

// The frame the sections share: grouped sections one below another, laid
// out again when their rows change.
class SectionFrame : public ui::VStack
{
protected:
    SectionFrame(Screen &owner, QWidget *parent);

    // Replaces what the frame shows with these sections.
    void place(const QList<QWidget *> &sections);
    // Sets the footer of the placed section at `index`: a footer composed
    // of messages is composed again with each content, so it follows the
    // language.
    void setFooter(int index, const QString &footer);
    [[nodiscard]] std::shared_ptr<SettingsAction> settings() const;

private:
    Screen &_owner;
    QList<QWidget *> _shown;
};

} // namespace network

// "System": the system proxy switch and the bypass domains.
class SystemProxySection final : public network::SectionFrame
{
public:
    explicit SystemProxySection(Screen &owner, QWidget *parent = nullptr);
    void setContent(const SystemProxySectionContent &content);

private:
    ConfigToggleItem *_systemProxy;
    ConfigListEditItem *_bypassDomain;
};

// "Options": TUN, the automatic system DNS, the stack, the outbound
// interface and, while it is Custom, the interface name.
class NetworkOptionsSection final : public network::SectionFrame
{
public:
    explicit NetworkOptionsSection(Screen &owner, QWidget *parent = nullptr);
    void setContent(const NetworkOptionsSectionContent &content);

private:
    // New rows for the content's shape; placed once they hold their values,
    // so that the section is measured with them.
    void makeRows();
    void placeRows();

    std::optional<NetworkOptionsSectionContent> _content;
    ConfigToggleItem *_tun = nullptr;
    ConfigToggleItem *_autoSetSystemDns = nullptr;
    ConfigOptionsItem<TunStack> *_stack = nullptr;
    ConfigOptionsItem<InterfaceNameMode> *_mode = nullptr;
    ConfigTextItem *_interfaceName = nullptr;
};

// "TUN": MTU, congestion control while the stack is `mips`, the private
// route bypass and the two route lists.
class TunSection final : public network::SectionFrame
{
public:
    explicit TunSection(Screen &owner, QWidget *parent = nullptr);
    void setContent(const TunSectionContent &content);

private:
    void makeRows();
    void placeRows();

    std::optional<TunSectionContent> _content;
    NetworkNumberItem *_mtu = nullptr;
    ConfigOptionsItem<QString> *_congestionController = nullptr;
    ConfigToggleItem *_bypassPrivateRoute = nullptr;
    ConfigListEditItem *_routeAddress = nullptr;
    ConfigListEditItem *_routeExcludeAddress = nullptr;
};

// "Outbound": TCP keep-alive.
class OutboundSection final : public network::SectionFrame
{
public:
    explicit OutboundSection(Screen &owner, QWidget *parent = nullptr);
    void setContent(const OutboundSectionContent &content);

private:
    ConfigToggleItem *_disableKeepAlive;
    NetworkNumberItem *_idle;
    NetworkNumberItem *_interval;
};

// The VPN sheet's sections: the untitled VPN switch, then "VPN" with its
// options and the footer lines by the authentication.
class VpnSections final : public network::SectionFrame
{
public:
    explicit VpnSections(Screen &owner, QWidget *parent = nullptr);
    void setContent(const VpnSectionsContent &content);

private:
    void makeRows();
    void placeRows();

    std::optional<VpnSectionsContent> _content;
    ConfigToggleItem *_enable = nullptr;
    ConfigToggleItem *_systemProxy = nullptr;
    ConfigListEditItem *_bypassDomain = nullptr;
    ConfigToggleItem *_allowBypass = nullptr;
    ConfigToggleItem *_ipv6 = nullptr;
    ConfigToggleItem *_dnsHijacking = nullptr;
};
