#pragma once

// A two-way switch drawn as a pill track split into two equal halves: the
// first stands for false, the second for true. A pill thumb lies under the
// chosen half and slides to the other one on a change; the chosen label is
// set bolder and in the on-secondary-container colour. A tap on the half
// that is not chosen reports its value; the chosen half takes no tap. Each
// half is a button for assistive technology, selected or not.
//
//   auto *toggle = new SegmentedToggle([](bool custom) { action->setCustom(custom); });
//   toggle->setContent({.value = false, .labels = {texts.followSystem(), texts.custom()}});

#include "app/widgets/style/segmented_toggle_style.h"

#include "platform/ui/controls/control.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace ui {
class AnimationController;
class CurvedAnimation;
} // namespace ui

struct SegmentedToggleContent
{
    bool value = false;
    // The false half's label, then the true half's.
    std::array<QString, 2> labels;

    friend bool operator==(const SegmentedToggleContent &, const SegmentedToggleContent &) = default;
};

class SegmentedToggle;

// One half: its label, and the tap that picks its value.
class SegmentedToggleHalf final : public ui::Control
{
public:
    SegmentedToggleHalf(SegmentedToggle *toggle, bool value, const SegmentedToggleStyle &st);
    ~SegmentedToggleHalf() override;

    [[nodiscard]] bool value() const { return _value; }
    [[nodiscard]] bool isChosen() const { return _chosen; }
    // How far the label is in its chosen style now (0..1).
    [[nodiscard]] double emphasis() const;

    void setLabel(const QString &label);
    void setChosen(bool chosen, ui::Anim anim);

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    SegmentedToggle *_toggle;
    const SegmentedToggleStyle &_st;
    bool _value;
    bool _chosen = false;
    QString _label;
    std::unique_ptr<ui::AnimationController> _emphasis;
};

class SegmentedToggle final : public ui::View
{
public:
    explicit SegmentedToggle(std::function<void(bool)> onChanged, QWidget *parent = nullptr,
                             const SegmentedToggleStyle &st = defaultSegmentedToggle);
    ~SegmentedToggle() override;

    // The first content shows at once; later ones slide the thumb.
    void setContent(const SegmentedToggleContent &content);
    [[nodiscard]] const SegmentedToggleContent &content() const { return _content; }

    // The half of `value`.
    [[nodiscard]] SegmentedToggleHalf *half(bool value) const { return _halves[value ? 1 : 0]; }
    // The thumb's place now: 0 under the false half, 1 under the true one.
    [[nodiscard]] double thumbPosition() const;
    // The thumb's rectangle now.
    [[nodiscard]] QRectF thumbRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SegmentedToggleHalf;
    void pick(bool value);

    const SegmentedToggleStyle &_st;
    std::function<void(bool)> _onChanged;
    SegmentedToggleContent _content;
    bool _shown = false;
    std::array<SegmentedToggleHalf *, 2> _halves{};
    std::unique_ptr<ui::AnimationController> _thumb;
    std::unique_ptr<ui::CurvedAnimation> _thumbCurve;
};
