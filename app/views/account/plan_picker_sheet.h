#pragma once

// The account card's plan picker: a bottom sheet on every width, sized to
// its content, with the title "选择套餐" and one row per usable
// subscription (name, remaining bytes, a check at the current plan). A tap
// closes the sheet with that subscription's id.
//
//   const std::optional<QString> id = co_await PlanPickerSheet::show(card);

#include "app/shell/screen.h"
#include "app/views/shared/account/plan_picker_content.h"

#include <QCoroTask>

#include <optional>

class QVBoxLayout;

class PlanPickerSheet : public Screen
{
public:
    explicit PlanPickerSheet(QWidget *parent = nullptr);

    // Opens the sheet over `context`; the chosen id, none when it was
    // closed otherwise.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> show(QWidget *context);

    [[nodiscard]] const PlanPickerContent &content() const { return _content; }
    // The row of the subscription `id`; null when it is not listed.
    [[nodiscard]] QWidget *rowOf(const QString &id) const;
    // Closes the sheet with `id`, as a tap on its row does.
    void choose(const QString &id);

private:
    void setContent(const PlanPickerContent &content);

    PlanPickerContent _content;
    bool _applied = false;
    QVBoxLayout *_rows = nullptr;
};
