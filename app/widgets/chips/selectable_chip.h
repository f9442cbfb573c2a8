#pragma once

// A chip the user turns on and off (a filter chip): an outlined label while
// off; filled, with a check before the label, while on. A press, Space or
// Enter reports the new value through `onToggled`; the value shown is the
// caller's (set with setSelected). Screen readers meet a checkable check
// box, checked while on, and hear each change of the value.
//
//   auto *chip = new SelectableChip(texts.sourceIp(), rule.src, [this](bool on) { _draft.src = on; });

#include "app/widgets/style/chip_style.h"
#include "platform/ui/controls/control.h"

#include <QString>

#include <functional>

class SelectableChip final : public ui::Control
{
public:
    SelectableChip(QString label, bool selected, std::function<void(bool)> onToggled, QWidget *parent = nullptr,
                   const SelectableChipStyle &st = defaultSelectableChip);

    [[nodiscard]] const QString &label() const { return _label; }
    void setLabel(const QString &label);
    [[nodiscard]] bool isSelected() const { return _selected; }
    void setSelected(bool selected);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;

private:
    const SelectableChipStyle &_st;
    QString _label;
    bool _selected;
    std::function<void(bool)> _onToggled;
};
