#pragma once

// Pieces the kit's dialogs share: their text buttons and the column their
// fields stand in.

#include "platform/ui/controls/vstack.h"

#include <QList>
#include <QString>

#include <functional>

class Button;

namespace dialogparts {

// A text button of a dialog's action row.
[[nodiscard]] Button *textButton(const QString &label, std::function<void()> onPressed);

// Widgets one below another, `spacing` apart; its height follows its width.
class Column final : public ui::VStack
{
public:
    Column(const QList<QWidget *> &children, int spacing, QWidget *parent = nullptr);
};

} // namespace dialogparts
