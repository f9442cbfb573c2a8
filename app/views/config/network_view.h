#pragma once

// The network page: a scrolling list of the system proxy, options, TUN and
// outbound sections, framed as a page titled "Network". The dashboard's
// network sheets show the same sections on their own
// (`placeNetworkSheetSections`).

#include "app/shell/navigation/routes.h"
#include "app/shell/screen.h"

class OutboundSection;
class NetworkOptionsSection;
class SystemProxySection;
class TunSection;

class NetworkListView : public Screen
{
    Q_OBJECT

public:
    explicit NetworkListView(QWidget *parent = nullptr);

    [[nodiscard]] SystemProxySection *systemProxySection() const { return _systemProxy; }
    [[nodiscard]] NetworkOptionsSection *optionsSection() const { return _options; }
    [[nodiscard]] TunSection *tunSection() const { return _tun; }
    [[nodiscard]] OutboundSection *outboundSection() const { return _outbound; }

private:
    SystemProxySection *_systemProxy;
    NetworkOptionsSection *_options;
    TunSection *_tun;
    OutboundSection *_outbound;
};

// The sections of a network sheet under `parent`, watched by `sheet`: TUN
// shows the options, the system proxy its section, VPN the VPN sections
// then the options.
[[nodiscard]] QList<QWidget *> placeNetworkSheetSections(NetworkSheetRoute route, Screen &sheet, QWidget *parent);
