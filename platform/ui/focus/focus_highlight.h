#pragma once

// Whether keyboard focus is shown: after key or mouse input the toolkit is
// in its traditional mode and focused controls show their focus; after touch
// input it is in touch mode and focus goes unmarked. An application event
// filter, installed on first use, records the kind of the last input.
//
//   if (ui::FocusHighlight::instance().mode() == ui::FocusHighlightMode::traditional) ...
//   connect(&ui::FocusHighlight::instance(), &ui::FocusHighlight::modeChanged, row, [=] { row->update(); });

#include <QObject>

namespace ui {

enum class FocusHighlightMode { traditional, touch };

class FocusHighlight final : public QObject
{
    Q_OBJECT

public:
    // The process's one recorder, filtering the application's events.
    [[nodiscard]] static FocusHighlight &instance();

    [[nodiscard]] FocusHighlightMode mode() const { return _mode; }
    [[nodiscard]] bool showsFocus() const { return _mode == FocusHighlightMode::traditional; }

signals:
    void modeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusHighlight();
    void setMode(FocusHighlightMode mode);

    FocusHighlightMode _mode = FocusHighlightMode::traditional;
};

} // namespace ui
