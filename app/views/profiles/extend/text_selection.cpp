/*
 * Turns a TextSelection into the shared form sheet. showTextSelection captures the opening view's
 * container and builds the page through textSelectionPage, which converts the sections on each
 * read and closes the page with the picked text. That text is what the awaiting caller gets.
 */
#include "app/views/profiles/extend/text_selection.h"

#include "app/views/shared/form/selection_sheet.h"
#include "app/widgets/sheets/sheet.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/route/ui_navigation.h"

#include <QHash>
#include <QPointer>

namespace extendview {

namespace {

// Keeps the item order and moves the subtitles into a per-section lookup by text. If two items of
// a section share a text, the later subtitle wins for both.
QList<form::SelectionSection<QString>> sectionsOf(const QList<SelectionSectionContent> &sections)
{
    QList<form::SelectionSection<QString>> out;
    out.reserve(sections.size());
    for (const SelectionSectionContent &section : sections) {
        form::SelectionSection<QString> next{.title = section.title, .items = {}, .subtitleOf = {}};
        QHash<QString, QString> subtitles;
        for (const SelectionItem &item : section.items) {
            next.items.append(item.text);
            if (item.subtitle)
                subtitles.insert(item.text, *item.subtitle);
        }
        if (!subtitles.isEmpty()) {
            next.subtitleOf = [subtitles](const QString &text) -> std::optional<QString> {
                const auto it = subtitles.constFind(text);
                return it == subtitles.cend() ? std::nullopt : std::optional<QString>(*it);
            };
        }
        out.append(std::move(next));
    }
    return out;
}

} // namespace

QWidget *textSelectionPage(TextSelection selection, cells::ProviderContainer &container, QWidget *parent)
{
    using Sheet = form::SelectionSheet<QString>;
    // The page answers a pick by closing with the text; it is known once made.
    auto page = std::make_shared<QPointer<QWidget>>();
    // The marked text is passed on even when empty, so an item whose text is empty can be the
    // chosen one.
    Sheet::Params params{
        .title = selection.title,
        .sections = [sections = selection.sections](cells::Ref &ref) { return sectionsOf(sections(ref)); },
        .labelOf = selection.labelOf ? selection.labelOf : [](const QString &text) { return text; },
        .labelBuilder = {},
        .selectedOf = [marked = selection.marked](cells::Ref &ref) -> std::optional<QString> { return marked(ref); },
        .onSelected =
            [page](const QString &text) {
                // Null until the page has been made below and again after it is destroyed; a pick
                // at either time does nothing.
                if (*page)
                    ui::safeNestedPop(*page, std::any(text));
            },
        .emptyText = std::nullopt,
        .status = {},
        .removeSelected = false,
        .container = &container,
    };
    QWidget *made = makeScreen<Sheet>(std::move(params), parent);
    *page = made;
    return made;
}

QCoro::Task<std::optional<QString>> showTextSelection(QWidget *context, TextSelection selection)
{
    cells::ProviderContainer *container = &cells::containerOf(context);
    // The builder copies the selection on each run; the container is only pointed to and has to
    // outlive the sheet.
    SheetBuilder builder = [selection = std::move(selection), container](QWidget *parent) -> QWidget * {
        return textSelectionPage(selection, *container, parent);
    };
    return showSheet<QString>(context, std::move(builder));
}

} // namespace extendview
