#pragma once

// The proxy-groups card: two grid units listing the visible groups as
// pills (name, delay of the current choice, chosen proxy), as many whole
// rows as the height holds, scrolled row by row. A pill opens the group's
// sheet: its proxy cards in the tab view's columns, scrolled once to the
// chosen proxy, and "Delay test" for the whole group.

#include "app/shell/screen.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/views/dashboard/setup/proxy_groups_card_content.h"
#include "app/widgets/scroll/scroll.h"

#include <QPointer>

class CommonScaffold;
class InfoHeader;
class NullStatus;
class ProxyGroupView;
class RowCardEmpty;
class RowCardFrame;
class RowCardPill;
class TooltipText;

namespace ui {
class RowSnapScrollPosition;
}

// Hands its views row-snapping positions.
class RowSnapScrollController final : public ScrollController
{
public:
    using ScrollController::ScrollController;

    [[nodiscard]] ui::RowSnapScrollPosition *rowPosition() const;

protected:
    [[nodiscard]] ui::ScrubbableScrollPosition *makePosition(QScrollBar *bar,
                                                             std::shared_ptr<const ui::ScrollPhysics> physics,
                                                             ui::FrameTicker *frames, QWidget *wheelSource) override;
};

// The first line of a pill (name, and 8 after it the delay) and the chosen
// proxy below it.
class GroupSummaryView final : public ui::View
{
public:
    explicit GroupSummaryView(GroupSummary summary, QWidget *parent = nullptr);

    [[nodiscard]] const GroupSummary &summary() const { return _summary; }
    [[nodiscard]] TooltipText *name() const { return _name; }
    // Null without a delay / without a chosen proxy.
    [[nodiscard]] TooltipText *delay() const { return _delay; }
    [[nodiscard]] TooltipText *chosen() const { return _chosen; }

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    GroupSummary _summary;
    TooltipText *_name;
    TooltipText *_delay = nullptr;
    TooltipText *_chosen = nullptr;
};

class GroupsPane final : public ui::View
{
public:
    GroupsPane(std::function<void(const QString &)> onSelect, QWidget *parent = nullptr);
    ~GroupsPane() override;

    void setGroups(QList<GroupSummary> groups);
    [[nodiscard]] const QList<GroupSummary> &groups() const { return _groups; }
    [[nodiscard]] const QList<RowCardPill *> &pills() const { return _pills; }
    [[nodiscard]] RowCardEmpty *empty() const { return _empty; }
    [[nodiscard]] ScrollView *list() const { return _list; }
    [[nodiscard]] RowSnapScrollController *controller() const { return _controller; }
    // Rows that fit, and the pitch of one row.
    [[nodiscard]] int visibleRows() const { return _rows; }
    [[nodiscard]] double rowPitch() const { return _pitch; }

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layOut();

    std::function<void(const QString &)> _onSelect;
    QList<GroupSummary> _groups;
    InfoHeader *_header = nullptr;
    RowSnapScrollController *_controller;
    ScrollView *_list;
    QWidget *_column;
    RowCardEmpty *_empty = nullptr;
    QList<RowCardPill *> _pills;
    int _rows = 1;
    double _extent = 0;
    double _gap = 0;
    double _pitch = 0;
    bool _built = false;
};

// Plain: the page hands it the groups; a tapped group opens its sheet.
class ProxyGroupsCard final : public ui::View
{
public:
    explicit ProxyGroupsCard(QWidget *parent = nullptr);

    void setContent(const QList<GroupSummary> &groups);
    [[nodiscard]] GroupsPane *pane() const { return _pane; }
    void openGroup(const QString &name);

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    RowCardFrame *_frame;
    GroupsPane *_pane;
};

class ProxyGroupSheet : public Screen
{
public:
    explicit ProxyGroupSheet(QString groupName, QWidget *parent = nullptr);

    [[nodiscard]] const QString &groupName() const { return _name; }
    [[nodiscard]] const GroupSheetContent &content() const { return _content; }
    // Null while the group is gone / while it is shown.
    [[nodiscard]] ProxyGroupView *groupView() const { return _view; }
    [[nodiscard]] NullStatus *emptyState() const { return _empty; }
    [[nodiscard]] ScrollView *scroll() const { return _scroll; }
    [[nodiscard]] bool revealed() const { return _revealed; }
    // How many delay tests the sheet asked for.
    [[nodiscard]] int delayTests() const { return _tests; }

    void delayTest();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void apply(GroupSheetContent content);
    void refreshFrame();
    void _revealSelected();

    QString _name;
    GroupSheetContent _content;
    CommonScaffold *_frame;
    QWidget *_bodyHost;
    ScrollView *_scroll = nullptr;
    ProxyGroupView *_view = nullptr;
    NullStatus *_empty = nullptr;
    bool _revealed = false;
    bool _hadContent = false;
    int _tests = 0;
};

// Opens the sheet of the group named `name`.
void showProxyGroupSheet(QWidget *context, const QString &name);

// The card for the dashboard page; `update` hands it the groups.
[[nodiscard]] DashboardCardBinding proxyGroupsCard(Screen &page, QWidget *parent);
