#pragma once

// The memory card and its sheet.
//
// - MemoryHolder: the card's current snapshot; the card's total line and an
//   open sheet follow it.
// - MemoryInfo: one grid unit: the total of the app and the core in the
//   value line (the only part a reading repaints), the live memory cell's
//   reading (every 2 s while the card wants it: from its first frame, the
//   window in front and its page active; the core is asked only while it
//   is connected). A tap opens the sheet.
// - MemoryBar: the two-segment bar, 8 high, its weights and gaps tweened
//   over 300 ms; an empty track while every segment is below 1 byte.
// - MemoryDetailSheet: the overview (total, bar, note), the "App" section
//   and the "Core" section, which cross-fades to "Core is not running";
//   "Release memory" asks the core to collect and stays busy at least
//   500 ms; a second press meanwhile is ignored.

#include "app/views/dashboard/dashboard_style.h"
#include "app/models/core_results.h"
#include "app/views/dashboard/dashboard_card.h"
#include "app/views/dashboard/dashboard_registry.h"
#include "app/views/dashboard/setup/memory_content.h"

#include "platform/ui/look/look.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CommonScaffold;
class FadeThroughBox;
class TooltipText;

namespace ui {
class AnimationController;
}

class MemoryHolder final : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] const MemorySnapshot &snapshot() const { return _snapshot; }
    void setSnapshot(MemorySnapshot snapshot);

signals:
    void changed();

private:
    MemorySnapshot _snapshot;
};

// The card's one command: a collection of the core's garbage, answered by
// the reading after it (none when that read failed; a refusal of the
// collection is raised). The binding runs the memory action's.
struct MemorySources
{
    std::function<QCoro::Task<std::optional<MemorySnapshot>>()> release;
};

// A byte amount as its number and, 8 after it, its unit.
class MemoryTotalLine final : public ui::View
{
public:
    explicit MemoryTotalLine(QWidget *parent = nullptr);

    void setBytes(qint64 bytes);
    [[nodiscard]] qint64 bytes() const { return _bytes; }
    // The number and the unit as shown.
    [[nodiscard]] QString text() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 _bytes = 0;
};

class MemoryInfo final : public DashboardCard
{
public:
    static constexpr std::chrono::milliseconds kInterval{2000};

    MemoryInfo(QWidget *parent, MemorySources sources);

    // The last reading, when there is one.
    void setContent(MemoryCardContent content);

    [[nodiscard]] const MemorySnapshot &snapshot() const { return _holder->snapshot(); }
    [[nodiscard]] const std::shared_ptr<MemoryHolder> &holder() const { return _holder; }
    [[nodiscard]] MemoryTotalLine *totalLine() const { return _total; }

    // Collects the core's garbage and reads again: the bytes freed. A
    // failure of the collection is raised.
    QCoro::Task<qint64> _releaseMemory();
    void showDetail();

private:
    MemorySources _sources;
    std::shared_ptr<MemoryHolder> _holder;
    MemoryTotalLine *_total;
};

// The memory card, reading through the page's memory action.
[[nodiscard]] DashboardCardBinding memoryInfoCard(Screen &page, QWidget *parent);

struct MemoryBarSegment
{
    qint64 bytes = 0;
    ui::ColorRole color = nullptr;

    friend bool operator==(const MemoryBarSegment &, const MemoryBarSegment &) = default;
};

class MemoryBar final : public ui::View
{
public:
    explicit MemoryBar(QWidget *parent = nullptr);
    ~MemoryBar() override;

    void setSegments(std::vector<MemoryBarSegment> segments);
    [[nodiscard]] const std::vector<MemoryBarSegment> &segments() const { return _segments; }
    [[nodiscard]] bool showsEmptyTrack() const;
    // The boxes painted now, left to right (none for the empty track).
    [[nodiscard]] std::vector<QRectF> segmentRects() const;
    [[nodiscard]] bool isAnimating() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int) const override { return int(defaultMemoryInfo.barHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] double progress() const;

    std::vector<MemoryBarSegment> _segments;
    std::vector<double> _fromWeights;
    std::vector<double> _fromGaps;
    std::unique_ptr<ui::AnimationController> _tween;
};

namespace memorysheet {
class Overview;
}

class MemoryDetailSheet final : public ui::View
{
public:
    static constexpr std::chrono::milliseconds kMinBusy{500};
    using Release = std::function<QCoro::Task<qint64>()>;

    MemoryDetailSheet(std::shared_ptr<MemoryHolder> holder, Release onRelease, QWidget *parent = nullptr);
    ~MemoryDetailSheet() override;

    [[nodiscard]] bool isReleasing() const { return _releasing; }
    void handleRelease();

    [[nodiscard]] CommonScaffold *frame() const { return _frame; }
    [[nodiscard]] MemoryBar *bar() const;
    [[nodiscard]] FadeThroughBox *coreSection() const { return _core; }
    // The rows each section shows now.
    [[nodiscard]] const QList<MemoryRow> &appRows() const { return _appRows; }
    [[nodiscard]] const QList<MemoryRow> &coreRows() const { return _coreRows; }
    [[nodiscard]] bool showsCoreStats() const { return _coreStats; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;

private:
    void apply();
    void refreshActions();
    void finishRelease();
    QCoro::Task<> runRelease();

    std::shared_ptr<MemoryHolder> _holder;
    Release _onRelease;
    CommonScaffold *_frame;
    memorysheet::Overview *_overview;
    FadeThroughBox *_app;
    FadeThroughBox *_core;
    QList<MemoryRow> _appRows;
    QList<MemoryRow> _coreRows;
    bool _coreStats = false;
    bool _releasing = false;
    bool _minElapsed = false;
    std::optional<std::optional<qint64>> _released;
};
