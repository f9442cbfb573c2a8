#pragma once

// The selection sheet of the extend view: one grouped section of radio
// rows per section, the marked text chosen; a pick closes the sheet with
// its text. The plain form of `routeTable().rules.selectText`.

#include "app/pages/screen.h"
#include "app/views/profiles/extend/extend_content.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

class CommonRadio;
class QVBoxLayout;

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

class SelectionPage : public Screen
{
public:
    // `container` is the one of the view that opened the sheet: the sheet
    // builds its page before placing it under the window, and the rows are
    // there for its first measure.
    SelectionPage(TextSelection selection, cells::ProviderContainer &container, QWidget *parent);

private:
    void rebuild(const QList<SelectionSectionContent> &sections, const QString &marked);
    void pick(const QString &text);

    TextSelection _selection;
    QWidget *_body;
    QVBoxLayout *_column;
    QPointer<QWidget> _group;
    QList<std::pair<QString, CommonRadio *>> _radios;
    QList<SelectionSectionContent> _sections;
    QString _marked;
};

// Opens the selection sheet over `context`: the picked text, none when
// closed without a pick.
[[nodiscard]] QCoro::Task<std::optional<QString>> showTextSelection(QWidget *context, TextSelection selection);

} // namespace extendview
