#pragma once

// The icon button of every app-bar action: the action's glyph and tooltip,
// drawn on the primary colour while selected. While the action loads it
// takes no presses and shows a spinner in place of its glyph.
//
//   auto *refresh = new AppBarActionButton(row, refreshAction);
//   refresh->setData(refreshAction.copyWith(...isLoading = true...));

#include "app/widgets/scaffold/icon_button_content.h"
#include "app/widgets/buttons/buttons.h"

class CommonCircleLoading;

class AppBarActionButton final : public Button
{
public:
    explicit AppBarActionButton(QWidget *parent = nullptr, IconButtonData data = {});

    void setData(const IconButtonData &data);
    [[nodiscard]] const IconButtonData &data() const { return _data; }
    // The spinner, shown only while the action loads.
    [[nodiscard]] CommonCircleLoading *spinner() const { return _spinner; }

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    void placeSpinner();

    IconButtonData _data;
    CommonCircleLoading *_spinner = nullptr;
};
