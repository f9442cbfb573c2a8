#pragma once

// The outbound-mode card: two grid units high, three rows (rule, global,
// direct) under one highlight that slides to the current mode over 320 ms,
// its colours blended on the way. A tap on a row hands its mode to the
// setup action, also for the mode already current.
//
// - ModeRows: the painted rows and the highlight at position `t` (0 on
//   rule, 2 on direct), with one tap target per row that reports itself as
//   a radio button of one group.
// - OutboundMode: the card; it follows the patch settings' mode.

#include "app/enum/core_enums.h"
#include "app/views/dashboard/dashboard_card.h"
#include "app/views/dashboard/dashboard_registry.h"

#include "platform/ui/controls/control.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>

namespace ui {
class AnimationController;
}

class ModeRows;

// One row's tap target; ModeRows paints it.
class ModeRow final : public ui::Control
{
public:
    ModeRow(Mode mode, ModeRows *rows);

    [[nodiscard]] Mode mode() const { return _mode; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return _selected; }

private:
    Mode _mode;
    bool _selected = false;
};

class ModeRows final : public ui::View
{
public:
    explicit ModeRows(std::function<void(Mode)> onSelect, QWidget *parent = nullptr);
    ~ModeRows() override;

    // The first call places the highlight without motion.
    void setMode(Mode mode);
    [[nodiscard]] Mode mode() const { return _mode; }
    // The highlight's position now.
    [[nodiscard]] double position() const;
    [[nodiscard]] bool isSliding() const;
    [[nodiscard]] const std::array<ModeRow *, 3> &rows() const { return _rows; }

    // The rows' height and gap for the present size.
    [[nodiscard]] double rowHeight() const;
    [[nodiscard]] double gap() const;
    // The highlight's box now (empty while the rows have no height).
    [[nodiscard]] QRectF highlightRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ModeRow;

    [[nodiscard]] double pillInset() const;
    [[nodiscard]] QRectF rowRect(double index) const;
    void layOutRows();

    std::function<void(Mode)> _onSelect;
    std::array<ModeRow *, 3> _rows{};
    std::unique_ptr<ui::AnimationController> _slide;
    Mode _mode = Mode::rule;
    bool _placed = false;
    double _from = 0;
    double _to = 0;
};

// Plain: the page hands it the mode; a chosen row calls `chosen`.
class OutboundMode final : public DashboardCard
{
public:
    explicit OutboundMode(QWidget *parent = nullptr, std::function<void(Mode)> chosen = {});

    void setContent(Mode mode);
    [[nodiscard]] ModeRows *modeRows() const { return _rows; }

protected:
    void lookChanged() override;

private:
    ModeRows *_rows;
};

// The card for the dashboard page: a chosen mode goes to the page's setup
// action; `update` hands it the mode.
[[nodiscard]] DashboardCardBinding outboundModeCard(Screen &page, QWidget *parent);
