#pragma once

// The page that picks values from titled sections, for a sheet's navigator
// or a sheet of its own.
//
// - Single choice: the current value is highlighted with a check and
//   brought into view when the page opens; a tap hands the value to
//   `onSelected`, and the caller as a rule pops the page with it.
// - Add-several (`removeSelected`): each tapped value is handed over and
//   leaves the list; the page closes itself after the last one.
// A search field is offered from 10 values on, and while the query has
// terms.
//
//   auto *page = makeScreen<SelectionSheet<QString>>(SelectionSheet<QString>::Params{
//       .title = texts.matchTarget(),
//       .sections = [](cells::Ref &ref) { return targetSections(ref); },
//       .labelOf = [](const QString &v) { return v; },
//       .selectedOf = [](cells::Ref &ref) { return currentTarget(ref); },
//       .onSelected = [page](const QString &v) { ui::safeNestedPop(page, std::any(v)); }});
//
// The template converts values to labels and subtitles; the one compiled
// body (`SelectionSheetBase`) works on those.

#include "app/views/shared/form/selection_content.h"
#include "app/shell/screen.h"

#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class CommonScaffold;
class EntryTransitions;
class NullStatusSwitcher;
class ScrollController;
class ScrollView;
class SuperSliverReorderableList;

namespace form {

// What the compiled body is given: the sections as plain content, followed
// while the page is open, and a pick as (section, item) of the sections
// last read.
struct SelectionSheetBody
{
    QString title;
    std::function<QList<SelectionSectionContent>(cells::Ref &)> sections;
    std::function<void(int section, int item)> onSelected;
    std::optional<QString> emptyText;
    // Builds the view shown instead of the list (the caller's loading or
    // error state); none shows the list.
    std::function<QWidget *()> status;
    bool removeSelected = false;
    // Wraps a row's label view (an icon before it and the like).
    std::function<QWidget *(int section, int item, QWidget *label)> labelBuilder;
    // The container to read from, for a page made before it is placed
    // under the window; none: the one above the page.
    cells::ProviderContainer *container = nullptr;
};

class SelectionSheetBase : public Screen
{
public:
    explicit SelectionSheetBase(SelectionSheetBody body, QWidget *parent = nullptr);
    ~SelectionSheetBase() override;

    [[nodiscard]] const SelectionContent &content() const { return _content; }
    [[nodiscard]] const QList<SelectionSectionContent> &sections() const { return _sections; }
    [[nodiscard]] const QSet<QString> &taken() const { return _taken; }
    [[nodiscard]] bool isLeaving(const QString &label) const;
    [[nodiscard]] bool hasRevealed() const { return _revealed; }

    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    // The list row (headers counted) of a matching value, or -1.
    [[nodiscard]] int rowOf(const QString &label) const;

    // A new search text, as the app bar's field reports it.
    void setQuery(const QString &text);
    // What a tap on the value does.
    void take(const QString &label);

private:
    struct FlatRow
    {
        // Of the matching sections.
        int match = 0;
        // -1: the section's header.
        int item = -1;
    };

    void read(cells::Ref &ref);
    void refresh();
    void applyScaffold();
    [[nodiscard]] QWidget *buildRow(int index);
    [[nodiscard]] const SelectionItemContent &itemAt(const FlatRow &row) const;
    void left(const QString &label);
    void reveal();

    SelectionSheetBody _body;
    QList<SelectionSectionContent> _sections;
    SearchQuery _query;
    QString _queryText;
    QSet<QString> _taken;
    SelectionContent _content;
    QList<FlatRow> _rows;
    std::unique_ptr<EntryTransitions> _transitions;
    std::unique_ptr<ScrollController> _controller;
    CommonScaffold *_scaffold = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_scroll = nullptr;
    SuperSliverReorderableList *_list = nullptr;
    QWidget *_status = nullptr;
    bool _revealed = false;
    bool _searchOffered = false;
};

template <class T>
struct SelectionSection
{
    std::optional<QString> title;
    QList<T> items;
    // A second line for a value, when it has one.
    std::function<std::optional<QString>(const T &)> subtitleOf;
};

template <class T>
class SelectionSheet : public SelectionSheetBase
{
public:
    struct Params
    {
        QString title;
        std::function<QList<SelectionSection<T>>(cells::Ref &)> sections;
        std::function<QString(const T &)> labelOf;
        std::function<QWidget *(const T &, QWidget *label)> labelBuilder;
        std::function<std::optional<T>(cells::Ref &)> selectedOf;
        std::function<void(const T &)> onSelected;
        std::optional<QString> emptyText;
        std::function<QWidget *()> status;
        bool removeSelected = false;
        cells::ProviderContainer *container = nullptr;
    };

    explicit SelectionSheet(Params params, QWidget *parent = nullptr)
        : SelectionSheetBase(bodyOf(std::move(params)), parent)
    {
    }

private:
    // The values as last read, shared with the body's functions (made
    // before this class's members exist).
    struct State
    {
        Params params;
        QList<SelectionSection<T>> sections;
    };

    static SelectionSheetBody bodyOf(Params params)
    {
        auto state = std::make_shared<State>(State{std::move(params), {}});
        SelectionSheetBody body{.title = state->params.title,
                                .sections = {},
                                .onSelected = {},
                                .emptyText = state->params.emptyText,
                                .status = state->params.status,
                                .removeSelected = state->params.removeSelected,
                                .labelBuilder = {},
                                .container = state->params.container};
        body.sections = [state](cells::Ref &ref) {
            state->sections = state->params.sections(ref);
            const std::optional<T> current =
                state->params.selectedOf ? state->params.selectedOf(ref) : std::optional<T>();
            QList<SelectionSectionContent> out;
            out.reserve(state->sections.size());
            for (const SelectionSection<T> &section : std::as_const(state->sections)) {
                SelectionSectionContent content{.title = section.title, .items = {}};
                content.items.reserve(section.items.size());
                for (const T &value : section.items) {
                    content.items.append({state->params.labelOf(value),
                                          section.subtitleOf ? section.subtitleOf(value) : std::nullopt,
                                          current.has_value() && *current == value});
                }
                out.append(std::move(content));
            }
            return out;
        };
        body.onSelected = [state](int section, int item) {
            if (state->params.onSelected)
                state->params.onSelected(state->sections.at(section).items.at(item));
        };
        if (state->params.labelBuilder) {
            body.labelBuilder = [state](int section, int item, QWidget *label) {
                return state->params.labelBuilder(state->sections.at(section).items.at(item), label);
            };
        }
        return body;
    }
};

} // namespace form
