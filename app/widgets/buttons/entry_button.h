#pragma once

// The small add or remove button at the start of a form row: a plus or a
// minus in a circle, 24 units, pressed with an elastic scale.

#include "platform/ui/controls/view.h"

#include <functional>

struct EntryButtonStyle;
class Button;
class ElasticButton;

class EntryButton final : public ui::View
{
public:
    // `isAdd`: the plus form with the tooltip "Add", else the minus form
    // with "Remove".
    explicit EntryButton(bool isAdd, std::function<void()> onPressed = {}, QWidget *parent = nullptr);
    EntryButton(bool isAdd, std::function<void()> onPressed, const EntryButtonStyle &style, QWidget *parent);

    void setOnPressed(std::function<void()> onPressed);
    [[nodiscard]] bool isAdd() const { return _isAdd; }
    [[nodiscard]] Button *button() const { return _button; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _isAdd;
    Button *_button;
    ElasticButton *_elastic;
    int _side;
};
