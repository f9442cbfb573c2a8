/*
 * Builds a sheet page of radio rows that closes with the text of the picked row. showTextSelection
 * opens the sheet and passes on the container of the opening view; the page watches the sections
 * and the marked text through it and calls rebuild when they change. A pick pops the sheet with
 * its text, which becomes the awaited result.
 */
#include "app/views/profiles/extend/selection_page.h"

#include "app/common/ui/page_scopes.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "platform/cells_widgets/cell_watcher.h"

#include "platform/ui/look/look_styles.h"
#include "platform/ui/route/ui_navigation.h"

#include <QVBoxLayout>

namespace extendview {

SelectionPage::SelectionPage(TextSelection selection, cells::ProviderContainer &container, QWidget *parent)
    : Screen(parent)
    , _selection(std::move(selection))
    , _body(new QWidget)
    , _column(new QVBoxLayout(_body))
{
    _column->setContentsMargins(16, 0, 16, 16);
    _column->setSpacing(16);
    auto *scroll = new ScrollView;
    scroll->setWidget(_body);
    auto *frame = new CommonScaffold(this, new AppBarClearance(nullptr, scroll), {.title = _selection.title});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(frame);
    // Set before the watch below, so that the first run of the adapters already has its container.
    cells::provideContainer(this, container);
    watch().part([this](cells::Ref &ref) { rebuild(_selection.sections(ref), _selection.marked(ref)); });
}

void SelectionPage::rebuild(const QList<SelectionSectionContent> &sections, const QString &marked)
{
    // With the same sections only the marks move, which keeps the row widgets. The _group test
    // matters on the first call: an empty list equals the initial _sections, yet the group still
    // has to be made.
    if (sections == _sections && _group) {
        _marked = marked;
        // The text is a row's identity: two rows with equal text are marked together.
        for (const auto &[text, radio] : std::as_const(_radios))
            radio->setValue(text == marked);
        return;
    }
    _sections = sections;
    _marked = marked;
    // The old rows may hold the press that changed the sections.
    if (_group) {
        _group->hide();
        _group->deleteLater();
    }
    _radios.clear();
    _group = new QWidget;
    auto *inner = new QVBoxLayout(_group);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(16);
    for (const SelectionSectionContent &section : sections) {
        // A section without items gets neither rows nor its title.
        if (section.items.isEmpty())
            continue;
        QList<QWidget *> rows;
        for (const SelectionItem &item : section.items) {
            const QString text = item.text;
            // Enabled (a radio without a handler draws as disabled); the
            // row takes the press, so a pick of the chosen item answers too.
            auto *radio = new CommonRadio(text == marked, [this, text](bool) { pick(text); });
            radio->setAttribute(Qt::WA_TransparentForMouseEvents);
            radio->setFocusPolicy(Qt::NoFocus);
            _radios.append({text, radio});
            auto *title = new RowText(_selection.labelOf ? _selection.labelOf(text) : text,
                                      &BuildContextExtension::listTitleStyle);
            RowText *subtitle =
                item.subtitle ? new RowText(*item.subtitle, &BuildContextExtension::listSubtitleStyle, 2) : nullptr;
            rows.append(new ListItem(ListItemContent{
                .leading = radio, .title = title, .subtitle = subtitle, .onTap = [this, text] { pick(text); }}));
        }
        inner->addWidget(generateSectionV3(rows, section.title));
    }
    _column->addWidget(_group);
    _column->addStretch(1);
}

void SelectionPage::pick(const QString &text)
{
    // The value is wrapped as a QString, the type showSheet<QString> waits for.
    ui::safeNestedPop(this, std::any(text));
}

QCoro::Task<std::optional<QString>> showTextSelection(QWidget *context, TextSelection selection)
{
    cells::ProviderContainer *container = &cells::containerOf(context);
    // The builder keeps its own copy of the selection and hands the page another, so it can run
    // more than once. The container is held by pointer and must outlive the sheet.
    SheetBuilder builder = [selection = std::move(selection), container](QWidget *parent) -> QWidget * {
        return makeScreen<SelectionPage>(selection, *container, parent);
    };
    return showSheet<QString>(context, std::move(builder));
}

} // namespace extendview
