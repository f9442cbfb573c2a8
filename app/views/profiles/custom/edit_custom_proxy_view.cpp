/*
 * Edits one custom proxy on a page of a nested sheet, with rows that follow from the proxy and the
 * options shown. The definition is kept in the sheet's working copy and written through the form
 * action; the view holds only display state, such as the shown options, the revealed secrets and
 * the core's last message. Changes of the copy come in through read(), which updates that state
 * and calls render(), and render() reuses the widgets that still fit. Saving, checking, deleting
 * and the type and choice pickers are static coroutines that take a QPointer and test it after a
 * wait.
 */
#include "app/views/profiles/custom/edit_custom_proxy_view.h"

#include "app/views/profiles/custom/custom_profile_style.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/nested_form_sheet.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/custom_proxies_action.h"
#include "app/actions/custom_proxy_form_action.h"
#include "app/providers/editor_cells.h"
#include "app/views/profiles/custom/custom_form_actions.h"
#include "app/views/profiles/custom/proxy_field_texts.h"
#include "app/views/profiles/custom/proxy_form_row_view.h"
#include "app/views/profiles/custom/share_link_dialog.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/lists/animated_entries.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/paged_sheet.h"

#include "platform/cells/task.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/ui_navigation.h"

#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The core looks at the definition this long after its last change.
constexpr auto kValidateDelay = 400ms;

// Entry keys of the two action rows. The first one stands beside the option rows in the same
// section, so it has to differ from their keys.
const QString kAddSettingKey = QStringLiteral("add-setting");
const QString kDeleteKey = QStringLiteral("delete");

// A text row's edit as the value it stores: the parsed number of a digits
// row (none for no number), else the text.
Json valueOf(const ProxyFormRow &row, const QString &text)
{
    // Text rows store a string even if it looks like a number. For a digits row "443" becomes the
    // number 443, while an empty text or one beyond 64 bits fails to parse and gives null.
    if (!row.digitsOnly)
        return Json(text.toStdString());
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    return ok ? Json(number) : Json();
}

// A section's title, also for a section that has no rows yet (its header
// shows once it has).
QString sectionTitle(const AppLocalizations &texts, ProxyFormSectionId id)
{
    switch (id) {
    case ProxyFormSectionId::basicInfo:
        return texts.basicInfo();
    case ProxyFormSectionId::network:
        return texts.network();
    case ProxyFormSectionId::authentication:
        return texts.authentication();
    case ProxyFormSectionId::options:
        return texts.options();
    }
    return {};
}

// Pushes a picker of texts as a page of the sheet; the pick, or none when
// the page is left.
QCoro::Task<std::optional<QString>> pickText(QWidget *context, QString title,
                                             std::function<QList<QString>(cells::Ref &)> items,
                                             std::function<std::optional<QString>(cells::Ref &)> selected)
{
    using Sheet = form::SelectionSheet<QString>;
    // The pick handler is made before the page it has to close, so it finds the page through this
    // shared slot, filled once the page exists.
    auto page = std::make_shared<QPointer<QWidget>>();
    // The page reads the sheet's working copy before it is placed.
    cells::ProviderContainer *container = &cells::containerOf(context);
    PagedSheetBuilder builder = [page, title, items, selected, container](QWidget *parent,
                                                                          ScrollController *) -> QWidget * {
        // The items and the selected value are functions of the Ref, so the page reads them itself
        // and needs nothing from the form that opened it.
        Sheet::Params params{
            .title = title,
            .sections = [items](cells::Ref &ref) { return QList<form::SelectionSection<QString>>{{{}, items(ref), {}}}; },
            .labelOf = [](const QString &value) { return value; },
            .labelBuilder = {},
            .selectedOf = selected,
            .onSelected =
                [page](const QString &value) {
                    // Only this page of the sheet closes, with the pick.
                    if (*page)
                        ui::navigatorOf(*page).pop(std::any(value));
                },
            .emptyText = std::nullopt,
            .status = {},
            .removeSelected = false,
            .container = container,
        };
        QWidget *made = makeScreen<Sheet>(std::move(params), parent);
        *page = made;
        return made;
    };
    auto route = std::make_unique<PagedSheetRoute>(std::move(builder));
    // The result is awaited as a QString, so the handler above has to pop exactly that type.
    co_return co_await ui::navigatorOf(context).push<QString>(std::move(route));
}

} // namespace

// Builds only the fixed frame. The sections get their views and rows in render(), once a proxy has
// been read.
EditCustomProxyView::EditCustomProxyView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
{
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    _banner = new SliverCustomIssuesBanner;
    bodyColumn->addWidget(_banner);
    auto *list = new QWidget;
    _column = new QVBoxLayout(list);
    _column->setContentsMargins(defaultCustomProxyForm.sideInset, 0, defaultCustomProxyForm.sideInset,
                                defaultCustomProxyForm.bottomInset);
    _column->setSpacing(0);
    // render() makes views only for the sections entered here and lays them out from a list of its
    // own, so a new section has to be added in both places.
    for (const ProxyFormSectionId id : {ProxyFormSectionId::basicInfo, ProxyFormSectionId::network,
                                        ProxyFormSectionId::authentication, ProxyFormSectionId::options}) {
        Section section;
        _sections.insert(id, section);
    }
    _scroll = new ScrollView(nullptr, controller);
    _scroll->setWidget(list);
    bodyColumn->addWidget(_scroll, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    QPointer<EditCustomProxyView> self(this);
    // Made from the default state, before it is known whether the proxy is new; the first read()
    // sets the content again.
    _scaffold = new CommonScaffold(this, body, scaffoldContent());
    root->addWidget(_scaffold);

    // The sheet's save takes the same path as the button in the bar, and `_saving` keeps the two
    // from overlapping.
    form::NestedFormSheetBase::bindSave(this, [self] { return runSave(self); });
    // Comes last because read() uses the scaffold, the banner and the sections made above.
    watch().part([this](cells::Ref &ref) { read(ref); });
}

EditCustomProxyView::~EditCustomProxyView() = default;

CommonScaffoldContent EditCustomProxyView::scaffoldContent()
{
    QPointer<EditCustomProxyView> self(this);
    // Copied into the title callback, so a later change of the flag shows only after the content
    // has been made again.
    const bool isNew = _state.isNew;
    return CommonScaffoldContent{
        .titleOf = [isNew] {
            const AppLocalizations &texts = currentAppLocalizations();
            return isNew ? texts.addCustomProxy() : texts.editProxy();
        },
        .barActions = customFormActions(
            [self] {
                if (self)
                    cells::spawn(self->save(), QStringLiteral("proxy save"));
            },
            [self] {
                if (self)
                    cells::spawn(self->quickEdit(), QStringLiteral("proxy quick edit"));
            })};
}

// Takes over a new state of the working copy. The steps below depend on their order: the
// comparison and the options need the old `_source` and the new `source`, before one is moved into
// the other.
void EditCustomProxyView::read(cells::Ref &ref)
{
    CustomProxyFormSource source = customProxyFormSource(ref);
    // Runs once. Later reads must not repeat it, or options the user has added without giving them
    // a value could vanish.
    if (!_read) {
        // The form's own state starts from the proxy it opens on.
        _state.isNew = source.proxy.id == -1;
        _state.options = initialShown(source.proxy);
        _scaffold->setContent(scaffoldContent());
    }
    // The first read counts as a change, so a proxy is also checked when its form opens.
    const bool definitionChanged = !_read || !(source.proxy.definition == _source.proxy.definition);
    _state.options = withoutTouched(source.proxy, _state.options);
    _source = std::move(source);
    _read = true;
    render();
    // Changes outside the definition are drawn but start no check.
    if (definitionChanged)
        scheduleValidate();
}

// Brings the widgets in line with `_source` and `_state`. The state is not watched, so whoever
// changes it has to call this afterwards. It can run any number of times: section views and action
// rows are made once and kept, and place() reuses the form rows.
void EditCustomProxyView::render()
{
    if (!_read)
        return;
    const EditCustomProxyContent next = customProxyFormContent(_source, _state);
    // No sections yet means that nothing has been rendered; this has to be read before `_content`
    // is replaced.
    const bool first = _content.sections.isEmpty();
    _content = next;
    _banner->setIssues(_content.issues, !first);
    const AppLocalizations &texts = currentAppLocalizations();
    for (auto it = _sections.begin(); it != _sections.end(); ++it) {
        const auto found = std::find_if(_content.sections.cbegin(), _content.sections.cend(),
                                        [&](const ProxyFormSection &s) { return s.id == it.key(); });
        // A section that is missing from the content is not taken away. It is given no rows, and
        // its view keeps its place in the column.
        const QList<ProxyFormRow> rows = found == _content.sections.cend() ? QList<ProxyFormRow>() : found->rows;
        if (!it->view)
            it->view = generateAnimatedSection({}, sectionTitle(texts, it.key()));
        if (it.key() == ProxyFormSectionId::options) {
            // Made the first time an option is hidden and then kept. When nothing is left to add,
            // the row is only left out of the section.
            if (!_content.hidden.isEmpty() && !_addSetting) {
                _addSetting = new ProxyFormActionRow(
                    texts.addSettingEntry(), ProxyFormActionRow::Tone::primary, true,
                    [this] { cells::spawn(addSettings(), QStringLiteral("add setting")); });
            }
            place(*it, rows, _content.hidden.isEmpty() ? nullptr : _addSetting.data(), kAddSettingKey);
        } else {
            place(*it, rows);
        }
    }
    if (!_actionSection.view)
        _actionSection.view = generateAnimatedSection({}, texts.action());
    // Like the row for adding settings, this is made on first need; it is the only entry its
    // section can have.
    if (_content.deletable && !_delete) {
        _delete = new ProxyFormActionRow(texts.delete_(), ProxyFormActionRow::Tone::error, false,
                                         [this] { cells::spawn(confirmDelete(), QStringLiteral("proxy delete")); });
    }
    place(_actionSection, {}, _content.deletable ? _delete.data() : nullptr, kDeleteKey);

    // The column is filled on the first pass only, after each section has been given a view. Later
    // passes change what is inside the sections, not their order.
    if (_column->count() == 0) {
        for (const ProxyFormSectionId id : {ProxyFormSectionId::basicInfo, ProxyFormSectionId::network,
                                            ProxyFormSectionId::authentication, ProxyFormSectionId::options})
            _column->addWidget(_sections[id].view);
        _column->addWidget(_actionSection.view);
        _column->addStretch(1);
    }
}

// Matches a section's widgets to its rows by key. When the keys name, server, port become name,
// port, the widgets of name and port are kept and updated, the list of pairs is one shorter, and
// the children are set again.
void EditCustomProxyView::place(Section &section, const QList<ProxyFormRow> &rows, QWidget *trailing,
                                const QString &trailingKey)
{
    QList<QPair<QString, QWidget *>> shown;
    QHash<QString, QPointer<ProxyFormRowView>> kept;
    for (const ProxyFormRow &row : rows) {
        ProxyFormRowView *view = section.rows.value(row.key);
        // A widget that cannot take the new row is replaced under the same key. The pair then
        // differs in its widget, so the comparison below still sees a change.
        if (view && view->fits(row)) {
            view->setContent(row);
        } else {
            view = makeRow(row);
        }
        kept.insert(row.key, view);
        shown.append({row.key, view});
    }
    if (trailing)
        shown.append({trailingKey, trailing});
    // Replaced as a whole, so neither rowOf nor the next pass finds a row that is gone.
    section.rows = kept;
    // The same keys and widgets in the same order mean that only contents changed, and those were
    // passed on in the loop above.
    if (shown == section.shown)
        return;
    section.shown = shown;
    QList<AnimatedEntry> entries;
    for (const auto &[key, widget] : std::as_const(shown))
        entries.append({key, widget});
    section.view->setChildren(std::move(entries));
}

// Makes a row widget and its callbacks. A widget is reused through setContent, so the text, toggle
// and press callbacks ask it for its present content instead of keeping the `row` it was made
// with.
ProxyFormRowView *EditCustomProxyView::makeRow(const ProxyFormRow &row)
{
    auto *view = new ProxyFormRowView(row);
    const QString key = row.key;
    QPointer<ProxyFormRowView> weak(view);
    view->onText = [this, weak](const QString &text) {
        if (weak)
            edited(weak->content(), text);
    };
    view->onToggle = [this, weak](bool on) {
        if (!weak)
            return;
        const ProxyFormRow &content = weak->content();
        // A row that stands for a known field is written through that field, any other by its key;
        // edited() makes the same choice.
        if (content.field)
            action(customProxyFormActionProvider)->updateField(*content.field, on);
        else
            action(customProxyFormActionProvider)->update(content.key, on);
    };
    view->onPressed = [this, weak] {
        if (weak)
            pressed(weak->content());
    };
    // A copy of the key is enough here, since a widget is only reused for a row with the same key.
    view->onReveal = [this, key] { reveal(key); };
    if (row.removable && row.field) {
        const ProxyField field = *row.field;
        view->onRemove = [this, field] { removeOption(field); };
    }
    return view;
}

// Stores the text in the working copy and does not render: the change comes back through read().
void EditCustomProxyView::edited(const ProxyFormRow &row, const QString &text)
{
    const Json value = valueOf(row, text);
    if (row.field)
        action(customProxyFormActionProvider)->updateField(*row.field, value);
    else
        action(customProxyFormActionProvider)->update(row.key, value);
}

// The order of the tests matters. The type row has a picker of its own and is caught first, a list
// row opens a page of values, and the remaining rows with a field offer a choice. A press on
// anything else is ignored.
void EditCustomProxyView::pressed(const ProxyFormRow &row)
{
    if (row.key == u"type") {
        cells::spawn(selectType(), QStringLiteral("proxy type"));
    } else if (row.kind == ProxyRowKind::list) {
        routes::proxyValues(this, row.label, row.key, row.maxLength);
    } else if (row.field) {
        cells::spawn(selectChoice(*row.field), QStringLiteral("proxy choice"));
    }
}

// The action is given the options shown now and returns the new ones. They belong to this view and
// are not watched, so they have to be stored and rendered here.
void EditCustomProxyView::removeOption(ProxyField field)
{
    _state.options = action(customProxyFormActionProvider)->removeOption(field, _state.options);
    render();
}

void EditCustomProxyView::addOption(ProxyField field)
{
    _state.options = action(customProxyFormActionProvider)->addOption(field, _state.options);
    render();
}

void EditCustomProxyView::reveal(const QString &key)
{
    // remove() reports whether the key was there, which makes this a toggle: the first press
    // inserts the key, the next one takes it out.
    if (!_state.revealedSecrets.remove(key))
        _state.revealedSecrets.insert(key);
    render();
}

ProxyFormRowView *EditCustomProxyView::rowOf(const QString &key) const
{
    for (const Section &section : _sections) {
        if (ProxyFormRowView *row = section.rows.value(key))
            return row;
    }
    return nullptr;
}

// A new timer takes the place of the pending one, so edits at 0, 200 and 500 ms lead to a single
// check at about 900 ms.
void EditCustomProxyView::scheduleValidate()
{
    QPointer<EditCustomProxyView> self(this);
    _validateTimer = appTimerSource().start(kValidateDelay, [self] {
        if (self)
            cells::spawn(runValidate(self), QStringLiteral("proxy check"));
    });
}

QCoro::Task<> EditCustomProxyView::runValidate(QPointer<EditCustomProxyView> self)
{
    if (!self)
        co_return;
    // Each check takes the next number. If the first still waits for its answer when the second
    // starts, the counter stands at 2 and the first drops its answer below.
    const int generation = ++self->_validateGeneration;
    const std::shared_ptr<CustomProxyFormAction> form = self->action(customProxyFormActionProvider);
    const std::optional<QString> verdict = co_await form->checkDefinition();
    // Only the newest check may change the verdict.
    if (!self || generation != self->_validateGeneration || verdict == self->_state.coreMessage)
        co_return;
    // An answer of none is stored as well and clears the earlier message.
    self->_state.coreMessage = verdict;
    self->render();
}

QCoro::Task<> EditCustomProxyView::save()
{
    return runSave(QPointer<EditCustomProxyView>(this));
}

QCoro::Task<> EditCustomProxyView::runSave(QPointer<EditCustomProxyView> self)
{
    // A second request during a running save ends here, so one form does not save twice at the
    // same time.
    if (!self || self->_saving)
        co_return;
    // Has to be turned back on each way out that leaves the form open, the exception included;
    // left set, it would block later saves.
    self->_saving = true;
    const std::shared_ptr<CustomProxyFormAction> form = self->action(customProxyFormActionProvider);
    // The shown options are state of this view, so the action has to be told of them before it
    // saves.
    form->recordShown(self->_state.options);
    // Shared with the callback, so the text has a valid place to go even if the callback is kept
    // longer than this coroutine runs.
    auto kept = std::make_shared<std::optional<QString>>();
    // Locals, not temporaries of the awaiting statement (GCC 12).
    std::function<void(const QString &)> keep = [kept](const QString &text) { *kept = text; };
    CustomProxySaveResult result;
    try {
        result = co_await form->save(std::move(keep));
    } catch (...) {
        // The form may be gone by the time the save fails, so the flag is reset only if it is
        // still there; the exception goes on to the awaiting code either way.
        if (self)
            self->_saving = false;
        throw;
    }
    if (!self)
        co_return;
    self->_saving = false;
    if (result.stored) {
        ui::safeNestedPop(self);
        co_return;
    }
    self->_state.saveAttempted = true;
    // Without a text from this save, the message of the last check stays.
    if (*kept)
        self->_state.coreMessage = *kept;
    // Rendered before the message opens, so the form behind it already reflects the failed save.
    self->render();
    const QString message = customIssuesMessage(currentAppLocalizations(), result.issues);
    co_await showSaveBlocked(self, message);
}

QCoro::Task<> EditCustomProxyView::quickEdit()
{
    return runQuickEdit(QPointer<EditCustomProxyView>(this));
}

QCoro::Task<> EditCustomProxyView::runQuickEdit(QPointer<EditCustomProxyView> self)
{
    if (!self)
        co_return;
    const std::shared_ptr<CustomProxyFormAction> form = self->action(customProxyFormActionProvider);
    const QString link = co_await form->shareLink();
    if (!self)
        co_return;
    // Holds the action and the starting link but not the view, so decoding does not depend on the
    // form.
    ShareLinkDecode decode = [form, link](const QString &text) { return form->decodeLink(text, link); };
    auto *dialog = new ShareLinkDialog(link, std::move(decode));
    const std::optional<JsonMap> map = co_await showCommonDialog<JsonMap>(dialog, self);
    // A dialog left without a result changes nothing in the form.
    if (!self || !map)
        co_return;
    // The definition is filled by the action; what comes back are the options to show for it.
    self->_state.options = form->fillFromLink(*map, self->_state.options);
    // Every text row starts again from the new values.
    ++self->_state.formGeneration;
    self->render();
}

QCoro::Task<> EditCustomProxyView::confirmDelete()
{
    return runDelete(QPointer<EditCustomProxyView>(this));
}

QCoro::Task<> EditCustomProxyView::runDelete(QPointer<EditCustomProxyView> self)
{
    // A new proxy is not stored yet, so there is nothing to delete.
    if (!self || self->_state.isNew)
        co_return;
    // Copied before the waits, so the proxy the question is about is also the one deleted,
    // whatever the form reads in the meantime.
    const qint64 id = self->_source.proxy.id;
    const AppLocalizations &texts = currentAppLocalizations();
    const std::shared_ptr<CustomProxiesAction> proxies = self->action(customProxiesActionProvider);
    QList<qint64> ids{id};
    QString fallback = texts.deleteTip(texts.proxies());
    const QString text = co_await proxies->deleteMessage(ids, std::move(fallback));
    if (!self)
        co_return;
    MessageDialog question{.text = text, .title = texts.tip()};
    const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
    // Only an explicit yes goes on; a dismissed dialog gives none, which is not equal to true.
    if (!self || answer != true)
        co_return;
    proxies->deleteProxies(ids);
    ui::safeNestedPop(self);
}

QCoro::Task<> EditCustomProxyView::selectType()
{
    return runSelectType(QPointer<EditCustomProxyView>(this));
}

QCoro::Task<> EditCustomProxyView::runSelectType(QPointer<EditCustomProxyView> self)
{
    if (!self)
        co_return;
    // The list of types does not depend on the proxy, so the Ref goes unused here, unlike in the
    // function for the selected type.
    std::function<QList<QString>(cells::Ref &)> items = [](cells::Ref &) { return QList<QString>(customProxyTypes()); };
    std::function<std::optional<QString>(cells::Ref &)> selected = [](cells::Ref &ref) -> std::optional<QString> {
        return editedProxyType(ref);
    };
    QString title = currentAppLocalizations().proxyType();
    const std::optional<QString> type = co_await pickText(self, std::move(title), std::move(items), std::move(selected));
    if (!self || !type)
        co_return;
    // The action takes the options shown so far and returns those to show with the new type.
    self->_state.options = self->action(customProxyFormActionProvider)->selectType(*type, self->_state.options);
    self->render();
}

QCoro::Task<> EditCustomProxyView::selectChoice(ProxyField field)
{
    return runSelectChoice(QPointer<EditCustomProxyView>(this), field);
}

QCoro::Task<> EditCustomProxyView::runSelectChoice(QPointer<EditCustomProxyView> self, ProxyField field)
{
    if (!self)
        co_return;
    std::function<QList<QString>(cells::Ref &)> items = [field](cells::Ref &ref) { return editedChoices(ref, field); };
    std::function<std::optional<QString>(cells::Ref &)> selected = [field](cells::Ref &ref) {
        return editedChoice(ref, field);
    };
    QString title = proxyFieldLabel(field);
    const std::optional<QString> value = co_await pickText(self, std::move(title), std::move(items), std::move(selected));
    if (!self || !value)
        co_return;
    // The pick is stored as JSON text. Unlike the edits of text rows this goes through
    // updateOption, which also returns the options to show, so the form renders itself.
    self->_state.options =
        self->action(customProxyFormActionProvider)->updateOption(field, Json(value->toStdString()), self->_state.options);
    self->render();
}

QCoro::Task<> EditCustomProxyView::addSettings()
{
    using Sheet = form::SelectionSheet<ProxyField>;
    QList<form::SelectionSection<ProxyField>> sections;
    // The hidden settings are copied before the page opens. The page offers this fixed list and
    // does not follow the form while it is open.
    for (const AddSettingSection &group : std::as_const(_content.hidden))
        sections.append({group.title, group.fields, {}});
    if (sections.isEmpty())
        co_return;
    QPointer<EditCustomProxyView> self(this);
    cells::ProviderContainer *container = &cells::containerOf(this);
    PagedSheetBuilder builder = [self, sections, container](QWidget *parent, ScrollController *) -> QWidget * {
        Sheet::Params params{
            .title = currentAppLocalizations().addSettingEntry(),
            .sections = [sections](cells::Ref &) { return sections; },
            .labelOf = [](const ProxyField &field) { return proxyFieldLabel(field); },
            .labelBuilder = {},
            .selectedOf = {},
            .onSelected =
                [self](const ProxyField &field) {
                    // A pick does not close the page here, unlike in pickText, so several settings
                    // can be added one after another; each is rendered into the form at once.
                    if (self)
                        self->addOption(field);
                },
            .emptyText = std::nullopt,
            .status = {},
            .removeSelected = true,
            .container = container,
        };
        return makeScreen<Sheet>(std::move(params), parent);
    };
    auto route = std::make_unique<PagedSheetRoute>(std::move(builder));
    (void)co_await ui::navigatorOf(this).push<bool>(std::move(route));
}

void fillCustomProxyFormRoute(Routes &table)
{
    table.customProfile.customProxyForm = [](QWidget *context, std::optional<CustomProxy> proxy) -> QCoro::Task<> {
        // Without a proxy the form starts from a draft with an empty name, the type "ss" and the
        // id -1, which read() takes as the mark of a new proxy.
        const CustomProxy start = proxy.value_or(
            CustomProxy{.id = -1, .definition = JsonMap(Json{{"name", ""}, {"type", "ss"}}), .order = std::nullopt});
        return form::showNestedFormSheet<CustomProxy>(
            context, [](cells::Ref &ref) { return ref.watch(customProxyProvider); },
            [](QWidget *parent, ScrollController *controller) {
                return makeScreen<EditCustomProxyView>(parent, controller);
            },
            customProxyFormScope(start));
    };
}
