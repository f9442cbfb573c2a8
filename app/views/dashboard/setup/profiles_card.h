#pragma once

// The profiles card: one grid unit with the current profile's label and
// its subscription's used share, a switch button while two or more
// profiles exist, and a press that opens the add-profile page (no
// profile), the custom-profile editor (a custom profile) or the profile's
// detail sheet. The picker sheet lists every profile as a radio row; a
// choice sets the current profile and closes it.

#include "app/shell/screen.h"
#include "app/views/dashboard/dashboard_card.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/views/dashboard/setup/profiles_card_content.h"

class Button;
class CommonScaffold;
class ListItem;
class QVBoxLayout;
class RadioGroup;
class Tooltip;
class TooltipText;

// The label line at the bottom of the card: the label, cut with a tooltip
// when too long, and after a gap of 8 the usage.
class ProfileLine final : public ui::View
{
public:
    explicit ProfileLine(QWidget *parent = nullptr);

    void setContent(const ProfilesCardContent &content);
    [[nodiscard]] TooltipText *label() const { return _label; }
    [[nodiscard]] TooltipText *usage() const { return _usage; }
    [[nodiscard]] QString usageTooltip() const;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    ProfilesCardContent _content;
    TooltipText *_label;
    QWidget *_usageBox;
    TooltipText *_usage;
    Tooltip *_usageTip;
};

// Plain: the page hands it the content; its presses open screens.
class ProfilesCard final : public DashboardCard
{
public:
    explicit ProfilesCard(QWidget *parent = nullptr);

    void setContent(ProfilesCardContent content);

    [[nodiscard]] const ProfilesCardContent &content() const { return _content; }
    // Null while fewer than two profiles exist.
    [[nodiscard]] Button *switchButton() const { return _switch; }
    [[nodiscard]] ProfileLine *line() const { return _line; }

    void press();
    void showPicker();

protected:
    void lookChanged() override;

private:
    void styleSwitch();

    ProfilesCardContent _content;
    Button *_switch = nullptr;
    ProfileLine *_line;
};

class ProfilePickerSheet : public Screen
{
public:
    explicit ProfilePickerSheet(QWidget *parent = nullptr);

    [[nodiscard]] const ProfilePickerContent &content() const { return _content; }
    // The radio rows, in list order.
    [[nodiscard]] const QList<ListItem *> &rows() const { return _rows; }
    void choose(qint64 id);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void apply(ProfilePickerContent content);

    ProfilePickerContent _content;
    CommonScaffold *_frame;
    QWidget *_body;
    QVBoxLayout *_column;
    RadioGroup *_group;
    QWidget *_section = nullptr;
    QList<ListItem *> _rows;
    bool _chosen = false;
};

// The card for the dashboard page; `update` hands it the card's content.
[[nodiscard]] DashboardCardBinding profilesCard(Screen &page, QWidget *parent);
