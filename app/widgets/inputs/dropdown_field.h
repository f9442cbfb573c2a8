#pragma once

// A field that holds one of a few entries and takes no typing: the outlined
// text field's frame with its floating label, the chosen entry's text and
// a chevron, and an error line under the frame. A press (or Space or Enter)
// opens a popup menu of the entries with the current one ticked; choosing
// one reports its index through `onSelected`. The shown entry is the
// caller's (set with setContent).
//
//   auto *target = new DropdownField({.label = texts.ruleTarget(), .entries = names, .current = 0},
//                                    [this](int index) { chooseTarget(index); });

#include "app/widgets/style/inputs_style.h"
#include "app/widgets/style/text_input_style.h"
#include "platform/ui/controls/control.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class CommonPopupRoute;

struct DropdownFieldContent
{
    QString label;
    QStringList entries;
    // -1: nothing chosen.
    int current = -1;
    // Shown under the frame; empty: none.
    QString errorText;

    friend bool operator==(const DropdownFieldContent &, const DropdownFieldContent &) = default;
};

class DropdownField final : public ui::Control
{
public:
    DropdownField(DropdownFieldContent content, std::function<void(int index)> onSelected,
                  QWidget *parent = nullptr, const DropdownFieldStyle &st = defaultDropdownField,
                  const TextInputStyle &frame = defaultTextInput);

    [[nodiscard]] const DropdownFieldContent &content() const { return _content; }
    void setContent(DropdownFieldContent content);
    // The text shown in the frame: the current entry's, or empty.
    [[nodiscard]] QString shownText() const;
    // The open menu's route, null while none is open.
    [[nodiscard]] CommonPopupRoute *menuRoute() const;
    // Opens the menu (what a press does).
    void openMenu();

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;

private:
    [[nodiscard]] int boxHeight() const;
    [[nodiscard]] double errorHeight(int width) const;
    [[nodiscard]] QRectF frameRect() const;

    const DropdownFieldStyle &_st;
    const TextInputStyle &_frame;
    DropdownFieldContent _content;
    std::function<void(int)> _onSelected;
    QPointer<CommonPopupRoute> _route;
};
