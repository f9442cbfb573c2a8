#pragma once

// The simple home's plan picker: the portal's bottom sheet (the line
// sheet's panel, without the height cap) titled "选择套餐", one row per
// usable subscription with its name over "剩余 " and the remaining bytes, a
// filled check circle at the current one. A tap closes the sheet with that
// subscription's id.
//
//   const std::optional<QString> id = co_await LmPlanPicker::show(page);

#include "app/shell/screen.h"
#include "app/views/shared/account/plan_picker_content.h"

#include <QCoroTask>

#include <optional>

class QVBoxLayout;

class LmPlanPicker : public Screen
{
public:
    explicit LmPlanPicker(QWidget *parent = nullptr);

    // Opens the picker over `context`; the chosen id, none when it was
    // closed otherwise.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> show(QWidget *context);

    [[nodiscard]] const PlanPickerContent &content() const { return _content; }
    // The row of the subscription `id`; null when it is not listed.
    [[nodiscard]] QWidget *rowOf(const QString &id) const;
    // Closes the sheet with `id`, as a tap on its row does.
    void choose(const QString &id);

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

private:
    void setContent(const PlanPickerContent &content);

    PlanPickerContent _content;
    bool _applied = false;
    QWidget *_body;
    QVBoxLayout *_rows;
};
