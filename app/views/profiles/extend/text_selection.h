#pragma once

// The selection sheet of the extend view: the MATCH target's sections as
// they follow the configuration, the marked text checked; a pick closes
// the sheet with its text. The plain form of `routeTable().rules.selectText`.

#include "app/views/profiles/extend/extend_content.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace extendview {

// What the selection sheet shows; the sections and the marked text are
// content adapters, followed while the sheet is open.
struct TextSelection
{
    QString title;
    std::function<QList<SelectionSectionContent>(cells::Ref &)> sections;
    std::function<QString(cells::Ref &)> marked;
    // The text an item shows for its value ("" shows as "Follow profile").
    std::function<QString(const QString &)> labelOf;
};

// The kit's selection sheet over the texts of `selection`.
[[nodiscard]] QWidget *textSelectionPage(TextSelection selection, cells::ProviderContainer &container,
                                         QWidget *parent);

// Opens the selection sheet over `context`: the picked text, none when
// closed without a pick.
[[nodiscard]] QCoro::Task<std::optional<QString>> showTextSelection(QWidget *context, TextSelection selection);

} // namespace extendview
