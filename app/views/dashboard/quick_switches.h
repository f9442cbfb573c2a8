#pragma once

// The quick switches: one-unit cards that switch one networking setting
// (TUN of the core, the computer's system proxy) with "Enabled" or
// "Disabled" beside a switch. The card is given the setting's value and
// reports a flip of the switch (`onToggle`: the page writes only the
// setting) and a press anywhere else (`onOpen`: the page opens the
// setting's sheet, `NetworkSheet`).
//
// The sheet's sections belong to the network page; it takes them from the
// route table (`routes::networkSheetSections`).

#include "app/views/dashboard/dashboard_card.h"

#include <functional>

class CommonSwitch;
class TooltipText;

// No card opens the VPN sheet on this desktop; its entry shows the VPN
// sections then the options.
enum class QuickSwitchKind { tun, systemProxy, vpn };

class QuickSwitchCard : public DashboardCard
{
public:
    QuickSwitchCard(QuickSwitchKind kind, QWidget *parent = nullptr);

    // Whether the setting is on.
    void setContent(bool value);
    std::function<void(bool value)> onToggle;
    std::function<void()> onOpen;

    [[nodiscard]] QuickSwitchKind kind() const { return _kind; }
    [[nodiscard]] bool value() const { return _value; }
    [[nodiscard]] CommonSwitch *toggle() const { return _switch; }
    [[nodiscard]] TooltipText *statusText() const { return _status; }
    // What a press on the card does.
    void press();

protected:
    void lookChanged() override;

private:
    void layOutRow();

    QuickSwitchKind _kind;
    bool _value = false;
    QWidget *_row;
    TooltipText *_status;
    CommonSwitch *_switch;
};

class TUNButton final : public QuickSwitchCard
{
public:
    explicit TUNButton(QWidget *parent = nullptr)
        : QuickSwitchCard(QuickSwitchKind::tun, parent)
    {
    }
};

class SystemProxyButton final : public QuickSwitchCard
{
public:
    explicit SystemProxyButton(QWidget *parent = nullptr)
        : QuickSwitchCard(QuickSwitchKind::systemProxy, parent)
    {
    }
};

// Opens the sheet of a quick switch over `context`.
void openNetworkSheet(QWidget *context, QuickSwitchKind kind);

class Screen;
struct DashboardCardBinding;

// The cards as the dashboard page shows them.
[[nodiscard]] DashboardCardBinding tunButtonCard(Screen &page, QWidget *parent);
[[nodiscard]] DashboardCardBinding systemProxyButtonCard(Screen &page, QWidget *parent);

// The page of a quick switch's sheet: "TUN", "System proxy" or "VPN" over
// the network page's sections, 16 at the sides and the bottom, the content
// top padding above. It watches the sections it shows.
class NetworkSheet : public Screen
{
public:
    NetworkSheet(QuickSwitchKind kind, QWidget *parent = nullptr);

    [[nodiscard]] const QList<QWidget *> &sections() const { return _sections; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_frame;
    QList<QWidget *> _sections;
};
