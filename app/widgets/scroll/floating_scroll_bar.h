#pragma once

// The scroll bar of long live lists and the editor: a CommonScrollBar that,
// while its thumb is dragged, shows a hint pill beside the thumb with a
// label the page computes from the scroll fraction (the time of the log
// line in view, the line number). The pill floats above the viewport, takes
// no pointer input, fades in one frame after the drag begins (once laid out
// and measured at opacity 0), stays through rate changes and fades out
// 500 ms after the drag ends.
//
//   new FloatingScrollbar(list, list->controller(), [rows](double f) -> std::optional<QString> {
//       return rows->timeAt(std::lround(f * (rows->count() - 1)));
//   });

#include "app/widgets/style/scroll_bar_style.h"
#include "app/widgets/scroll/scroll_bar.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/controls/view.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class ScrollController;

// The pill: the label, and "×1/N" beside it while scrubbing finer than 1.
class ScrollbarHintPill final : public ui::View
{
public:
    explicit ScrollbarHintPill(QWidget *parent);

    // No label: an empty box.
    void setContent(std::optional<QString> label, std::optional<double> rate);
    [[nodiscard]] const std::optional<QString> &label() const { return _label; }
    // "×1/4" for a quarter; empty at full rate or without a rate.
    [[nodiscard]] QString rateText() const;
    void setOpacity(double opacity);
    [[nodiscard]] double opacity() const { return _opacity; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> _label;
    std::optional<double> _rate;
    double _opacity = 0;
};

class FloatingScrollbar final : public QObject
{
public:
    using LabelBuilder = std::function<std::optional<QString>(double fraction)>;

    struct Options
    {
        bool thumbAlwaysShown = false;
        bool reversed = false;
    };

    // Lives with `area`.
    FloatingScrollbar(QAbstractScrollArea *area, ScrollController *controller, LabelBuilder labelBuilder,
                      Options options);
    FloatingScrollbar(QAbstractScrollArea *area, ScrollController *controller, LabelBuilder labelBuilder)
        : FloatingScrollbar(area, controller, std::move(labelBuilder), Options{})
    {
    }
    ~FloatingScrollbar() override;

    [[nodiscard]] CommonScrollBar *bar() const { return _bar; }
    [[nodiscard]] ScrollbarHintPill *pill() const { return _pill; }
    [[nodiscard]] bool hintShown() const { return _hintShown; }
    [[nodiscard]] bool hintMounted() const { return _hintMounted; }
    [[nodiscard]] std::optional<double> scrubRate() const { return _scrubRate; }
    // The pill's right edge from the area's right edge.
    [[nodiscard]] double rightInset() const;
    // Where the pill's centre goes along the viewport.
    [[nodiscard]] double hintCenter() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleScrub(std::optional<double> rate);
    void syncPosition();
    void layoutHint();
    void fadeEnded();

    // A child of the area: the area outlives it.
    QAbstractScrollArea *_area;
    QPointer<QWidget> _viewport;
    LabelBuilder _labelBuilder;
    QPointer<CommonScrollBar> _bar;
    QPointer<ScrollbarHintPill> _pill;
    std::unique_ptr<ui::AnimationController> _opacity;
    bool _hintShown = false;
    bool _hintMounted = false;
    std::optional<double> _scrubRate;
    double _hintHeight = 0;
    int _hideGeneration = 0;
};
