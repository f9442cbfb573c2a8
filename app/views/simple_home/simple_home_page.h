#pragma once

// The simple mode's home, in the dashboard's place: one scrolling column,
// at most 460 wide and centred, of the connect panel, the line card (16
// below; none in direct mode), the plan card and the links card (12 below
// each), under a "Larkmoor" bar on the portal's page colour.
//
// The connect button toggles the proxy when a profile exists and warns
// otherwise; the line card opens the line sheet of its group; the plan card
// refreshes the account, opens the shop and the plan picker; the links card
// opens the guide and support.

#include "app/shell/screen.h"
#include "app/views/simple_home/simple_home_content.h"

#include <QCoroTask>

class CommonScaffold;
class LmConnectPanel;
class LmLineCard;
class LmLinksCard;
class LmPlanCard;
class QVBoxLayout;
class ScrollView;

class LmSimpleHome : public Screen
{
public:
    explicit LmSimpleHome(QWidget *parent = nullptr);

    [[nodiscard]] const SimpleHomeContent &content() const { return _content; }
    [[nodiscard]] LmConnectPanel *connectPanel() const { return _connect; }
    [[nodiscard]] LmLineCard *lineCard() const { return _line; }
    [[nodiscard]] LmPlanCard *planCard() const { return _plan; }
    [[nodiscard]] LmLinksCard *linksCard() const { return _links; }

protected:
    void lookChanged() override;

private:
    void setContent(const SimpleHomeContent &content);
    void connectTapped();
    [[nodiscard]] QCoro::Task<> switchPlan();

    SimpleHomeContent _content;
    CommonScaffold *_scaffold;
    ScrollView *_body;
    QVBoxLayout *_layout;
    LmConnectPanel *_connect;
    LmLineCard *_line;
    LmPlanCard *_plan;
    LmLinksCard *_links;
};
