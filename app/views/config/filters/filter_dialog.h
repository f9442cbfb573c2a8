#pragma once

// The dialog of one proxy-name filter: its label and its pattern. The
// fields are checked as the user types: the label may be neither empty nor
// another filter's (both trimmed), the pattern not empty. Confirm trims
// both and asks the core to check the pattern; Confirm is off until the
// answer. A pattern the core refuses shows the core's message under the
// field (typing clears it); an accepted pattern, or no answer, closes the
// dialog with the filter. Cancel and a dismissal answer none.

#include "app/models/app_setting_props.h"
#include "app/widgets/dialogs/dialog.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace cells {
class ProviderContainer;
} // namespace cells

class Button;
class TextFormField;

class FilterDialog final : public CommonDialog
{
public:
    // `taken`: the labels another filter has.
    FilterDialog(cells::ProviderContainer &container, std::optional<Filter> edited, QStringList taken,
                 QWidget *parent = nullptr);

    [[nodiscard]] TextFormField *labelField() const { return _label; }
    [[nodiscard]] TextFormField *regexField() const { return _regex; }
    [[nodiscard]] Button *cancelButton() const { return _cancel; }
    [[nodiscard]] Button *confirmButton() const { return _confirm; }
    [[nodiscard]] bool isChecking() const { return _checking; }

    QCoro::Task<> submit();

private:
    [[nodiscard]] std::optional<QString> checkLabel(const QString &text) const;
    [[nodiscard]] std::optional<QString> checkRegex(const QString &text) const;
    void setChecking(bool checking);

    cells::ProviderContainer &_container;
    QStringList _taken;
    // The core's message for the pattern; cleared by typing.
    QString _forced;
    TextFormField *_label = nullptr;
    TextFormField *_regex = nullptr;
    Button *_cancel = nullptr;
    Button *_confirm = nullptr;
    bool _checking = false;
};
