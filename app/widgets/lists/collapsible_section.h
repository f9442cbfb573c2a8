#pragma once

// A section of a scrolling column with a tappable header (the title, the
// row count in parentheses and a turning chevron) that folds its rows away
// and fans them out again. Folded by default when collapsible; always open
// (the header not tappable) when not.
//
//   auto *section = new SliverCollapsibleSection({.title = texts.proxies(), .count = int(nodes.size()),
//                                                 .itemBuilder = [=](int i) { return nodeRow(nodes[i]); }});
//   column->addWidget(section);                 // inside a ScrollView's content
//   section->setCollapsible(search.isEmpty());  // a search opens every section
//
// The open section builds its rows as they come near the view. While it
// folds or unfolds only the rows that fit the window (⌊H / 48⌋ + 1) exist;
// they are painted from snapshots, faded in from the middle row outwards and
// slid down from half a row above the section's top.

#include "app/widgets/style/list_row_style.h"
#include "platform/ui/controls/view.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace ui {
class AnimationController;
class CurvedAnimation;
enum class AnimationStatus;
} // namespace ui

namespace collapsible {

// The rows built while the section moves in a window `height` high.
[[nodiscard]] int unfoldingCount(int count, double height,
                                 const CollapsibleSectionStyle &st = defaultCollapsibleSection);
// The middle of the unfolding rows.
[[nodiscard]] double halfOf(int count, double height);

struct UnfoldingEntry
{
    double opacity = 0;
    // Vertical offset from the row's place, in row heights.
    double offset = 0;
};
// Row `index` at `size` (0 folded, 1 open) with the middle `half`.
[[nodiscard]] UnfoldingEntry unfoldingEntry(int index, double half, double size);

} // namespace collapsible

struct CollapsibleSectionContent
{
    QString title;
    int count = 0;
    std::function<QWidget *(int index)> itemBuilder;
    bool collapsible = true;
};

class SliverCollapsibleSection final : public ui::View
{
public:
    explicit SliverCollapsibleSection(CollapsibleSectionContent content, QWidget *parent = nullptr,
                                      const CollapsibleSectionStyle &st = defaultCollapsibleSection);
    ~SliverCollapsibleSection() override;

    // Folds or unfolds (with the animation unless instant) when the
    // section's openness changes (a search starting or ending).
    void setCollapsible(bool collapsible, ui::Anim anim = ui::Anim::animated);
    // New rows (a filter changed them): the rows are built again from the
    // new builder; the section folds or unfolds as setCollapsible does.
    void setContent(CollapsibleSectionContent content);
    // A header tap: flips the user's choice (ignored when not collapsible).
    void toggle();

    [[nodiscard]] bool isExpanded() const { return _expanded; }
    [[nodiscard]] bool isOpen() const { return _expanded || !_content.collapsible; }
    // The eased openness (0 folded, 1 open) and the chevron's turn.
    [[nodiscard]] double sizeValue() const;
    [[nodiscard]] double turns() const { return -0.25 * (1 - sizeValue()); }
    [[nodiscard]] bool isAnimating() const;

    [[nodiscard]] QWidget *header() const;
    // The header's text: the title, then the count in parentheses.
    [[nodiscard]] QString headerText() const;
    // The row widgets that exist now.
    [[nodiscard]] int builtRowCount() const;
    // The row widget of `index`, null when not built.
    [[nodiscard]] QWidget *rowWidget(int index) const;

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Header;

    void ensureController();
    [[nodiscard]] ui::AnimationStatus status() const;
    void animate(ui::Anim anim = ui::Anim::animated);
    void statusChanged();
    void dropRows();
    // Builds (or measures) the rows of the open section that lie within the
    // visible span and the cache below it.
    void buildVisibleRows();
    [[nodiscard]] QWidget *ensureRow(int index);
    void placeRows();
    [[nodiscard]] int rowHeight(int index, int width) const;
    [[nodiscard]] int bodyHeight(int width) const;
    [[nodiscard]] double windowHeight() const;
    void snapshotUnfolding();
    void watchScroll();

    const CollapsibleSectionStyle &_st;
    CollapsibleSectionContent _content;
    bool _expanded = false;
    Header *_header;
    std::unique_ptr<ui::AnimationController> _controller;
    std::unique_ptr<ui::CurvedAnimation> _size;
    // Built rows by index; heights measured at `_measuredWidth`.
    std::vector<QPointer<QWidget>> _rows;
    std::vector<int> _heights;
    int _measuredWidth = -1;
    // The snapshots painted while the section moves.
    QList<QPixmap> _snapshots;
    QSizeF _viewSize;
    QPointer<QWidget> _scrollContent;
};
