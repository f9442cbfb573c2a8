/*
 * Builds the network page and the section lists for the dashboard's sheets, and connects both to
 * the network content. The sections are created first, then a watch part reads the content and
 * passes it to their `setContent`. The page uses one part for all its sections, while a sheet
 * registers one part for each section it makes.
 */
#include "app/views/config/network_view.h"

#include "app/l10n/l10n.h"
#include "app/views/config/network_content.h"
#include "app/views/config/network_sections.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include "platform/cells/cells.h"
#include "platform/ui/controls/vstack.h"

#include <QVBoxLayout>

NetworkListView::NetworkListView(QWidget *parent)
    : Screen(parent)
{
    auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 20)});
    _systemProxy = new SystemProxySection(*this);
    _options = new NetworkOptionsSection(*this);
    _tun = new TunSection(*this);
    _outbound = new OutboundSection(*this);
    // The casts give the braced list a single element type; its order is the order on the page.
    for (QWidget *section : {static_cast<QWidget *>(_systemProxy), static_cast<QWidget *>(_options),
                             static_cast<QWidget *>(_tun), static_cast<QWidget *>(_outbound)})
        column->add(section);

    auto *body = new ScrollView;
    body->setObjectName(QStringLiteral("networkBody"));
    body->setWidget(column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new BaseScaffold(this, currentAppLocalizations().network(), new AppBarClearance(nullptr, body)));

    // Registered last, because the callback uses the section pointers set above. Each section
    // decides for itself whether new content needs new rows.
    watch().part([this](cells::Ref &ref) {
        const NetworkContent content = networkContent(ref);
        _systemProxy->setContent(content.systemProxy);
        _options->setContent(content.options);
        _tun->setContent(content.tun);
        _outbound->setContent(content.outbound);
    });
}

QList<QWidget *> placeNetworkSheetSections(NetworkSheetRoute route, Screen &sheet, QWidget *parent)
{
    QList<QWidget *> sections;
    if (route == NetworkSheetRoute::systemProxy) {
        auto *section = new SystemProxySection(sheet, parent);
        // The callback holds a plain pointer, so the section must live for as long as the sheet's
        // watch may call it.
        sheet.watch().part([section](cells::Ref &ref) { section->setContent(systemProxySectionContent(ref)); });
        sections.append(section);
        return sections;
    }
    // This branch does not return: the VPN route goes on to the options below and yields two
    // sections, in that order. Any route other than these two yields the options alone.
    if (route == NetworkSheetRoute::vpn) {
        auto *vpn = new VpnSections(sheet, parent);
        sheet.watch().part([vpn](cells::Ref &ref) { vpn->setContent(vpnSectionsContent(ref)); });
        sections.append(vpn);
    }
    auto *options = new NetworkOptionsSection(sheet, parent);
    sheet.watch().part([options](cells::Ref &ref) { options->setContent(networkOptionsSectionContent(ref)); });
    sections.append(options);
    return sections;
}
