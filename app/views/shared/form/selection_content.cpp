/*
 * Computes what a selection list shows from plain values: the matching items by section, the place
 * of the current value, whether search is offered and which body to display. selectionContent does
 * this in one pass; selectionExhausted answers separately whether taking one more value would
 * leave nothing.
 */
#include "app/views/shared/form/selection_content.h"

namespace form {

QString selectionSearchText(const SelectionItemContent &item)
{
    return SearchQuery::textOf({item.label, item.subtitle});
}

SelectionContent selectionContent(const SelectionInput &input)
{
    SelectionContent out;
    const bool filtering = input.query.isNotEmpty() || !input.taken.isEmpty();
    int given = 0;
    int row = 0;
    for (int s = 0; s < input.sections.size(); ++s) {
        const SelectionSectionContent &section = input.sections.at(s);
        // Counted before filtering, so the search offer does not vanish as values are taken.
        given += int(section.items.size());
        SelectionMatch match{.section = s, .title = section.title, .items = {}};
        for (int i = 0; i < section.items.size(); ++i) {
            const SelectionItemContent &item = section.items.at(i);
            if (filtering) {
                if (input.taken.contains(item.label))
                    continue;
                if (input.query.isNotEmpty() && !input.query.matchesText(selectionSearchText(item)))
                    continue;
            }
            match.items.append(i);
        }
        // A section without matches is dropped along with its header.
        if (match.items.isEmpty())
            continue;
        if (section.title)
            ++row;
        for (int at = 0; at < match.items.size(); ++at) {
            // The section index is the place among the matches, as this one is not appended yet.
            // After a titled section of three items (rows 0 to 3), the second item of an untitled
            // section has section 1, item 1, row 5.
            if (!out.current && section.items.at(match.items.at(at)).current)
                out.current = SelectionLocation{int(out.sections.size()), at, row};
            ++row;
        }
        out.count += int(match.items.size());
        out.sections.append(std::move(match));
    }
    out.offerSearch = input.query.isNotEmpty() || given >= 10;
    // The order decides: a status beats any list, and noResults needs a query, so a list emptied
    // by taking values shows the empty text or an empty list.
    if (input.hasStatus)
        out.body = SelectionBody::status;
    else if (out.count > 0)
        out.body = SelectionBody::list;
    else if (input.query.isNotEmpty())
        out.body = SelectionBody::noResults;
    else if (input.hasEmptyText)
        out.body = SelectionBody::emptyText;
    else
        out.body = SelectionBody::emptyList;
    return out;
}

bool selectionExhausted(const QList<SelectionSectionContent> &sections, const QSet<QString> &taken,
                        const QSet<QString> &leaving, const QString &label)
{
    for (const SelectionSectionContent &section : sections) {
        for (const SelectionItemContent &item : section.items) {
            // One value that is neither `label`, taken nor leaving is enough to answer false; with
            // no values at all the answer is true.
            if (item.label != label && !taken.contains(item.label) && !leaving.contains(item.label))
                return false;
        }
    }
    return true;
}

} // namespace form
