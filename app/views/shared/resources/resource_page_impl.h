/*
 * Runs a page of resources whose kind supplies the data and the special actions as static members.
 * A watch reads the kind's content into setContent(), which stores it, renews the list and then
 * tells the kind. A tap or menu choice carries only an id, which is looked up in the current
 * records before anything acts on it. Each open editor has a session shared by its load, save and
 * leave callbacks. The flows here that wait hold a QPointer to the page and test it before
 * touching the page again.
 */
#pragma once

// The members of ResourcePage, for the one .cpp of each kind that
// instantiates it. The editor's members keep their bodies under
// `if constexpr (Kind::editable)` besides their constraint: clang 14
// instantiates a constrained member of an explicit instantiation anyway.

#include "app/views/shared/resources/resource_page.h"

#include "app/editor/editor_page.h"
#include "app/l10n/l10n.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/lists/resource_list_view.h"

#include "platform/cells/task.h"

#include <QVBoxLayout>

// One open editor: the record it edits (none: a new one), the text it
// loaded (for the leave question) and the page.
template <class Kind>
struct ResourcePage<Kind>::EditorSession
{
    // Replaced by the stored record after a save, so that the next save passes it as the previous
    // one.
    std::optional<Record> record;
    // Set by the loader and again after each save.
    QString loaded;
    // A save can end after the editor is gone; closeEditor() then gets null and does nothing.
    QPointer<QWidget> page;
};

template <class Kind>
ResourcePage<Kind>::ResourcePage(QWidget *parent)
    : Screen(parent)
{
    // The callbacks can hold a plain this because the view is a child of the page and goes with
    // it.
    _view = new ResourceListView({.onAdd = [this](const QString &entry) { add(entry); },
                                  .onTap = [this](qint64 id) { tap(id); },
                                  .onMenu = [this](qint64 id, const QString &entry) { menu(id, entry); },
                                  .onReorder = [this](int from, int to) { Kind::reorder(*this, from, to); }},
                                 this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_view);
    // Runs again when the kind's content or the language changes, since the list's texts are
    // localized too.
    watch().part([this](cells::Ref &ref) {
        watchLanguage(ref);
        setContent(Kind::read(ref));
    });
}

template <class Kind>
void ResourcePage<Kind>::setContent(const Content &content)
{
    // Copied before _content is overwritten. _hasContent tells the first content apart from a
    // change, and the pointer handed to the kind is good only during that call.
    const std::optional<Content> previous = _hasContent ? std::optional<Content>(_content) : std::nullopt;
    _content = content;
    _hasContent = true;
    show();
    Kind::contentChanged(*this, previous ? &*previous : nullptr);
}

template <class Kind>
void ResourcePage<Kind>::show()
{
    _view->setContent(Kind::listContent(*this, currentAppLocalizations()));
}

template <class Kind>
std::optional<typename Kind::Record> ResourcePage<Kind>::recordOf(qint64 id) const
{
    // Gives a copy, so a flow can keep the record across waits while the list changes.
    for (const Record &record : records()) {
        if (record.id == id)
            return record;
    }
    return std::nullopt;
}

template <class Kind>
void ResourcePage<Kind>::add(const QString &entry)
{
    if constexpr (Kind::editable) {
        // Only an editable kind has this entry handled by the page; for the others it goes on to
        // Kind::add() like any other.
        if (entry == QLatin1String(resourcepage::entry::scratch)) {
            openEditor(std::nullopt);
            return;
        }
    }
    Kind::add(*this, entry);
}

template <class Kind>
void ResourcePage<Kind>::tap(qint64 id)
{
    // A record that has gone since the list was drawn is ignored.
    if (const std::optional<Record> record = recordOf(id))
        Kind::tap(*this, *record);
}

template <class Kind>
void ResourcePage<Kind>::menu(qint64 id, const QString &entry)
{
    const std::optional<Record> record = recordOf(id);
    if (!record)
        return;
    if constexpr (Kind::editable) {
        if (entry == QLatin1String(resourcepage::entry::edit)) {
            openEditor(*record);
            return;
        }
    }
    // remove() waits for answers, so it is spawned as a task of its own; it takes the record by
    // value and does not depend on this call's copy.
    if (entry == QLatin1String(resourcepage::entry::remove))
        cells::spawn(remove(*record), Kind::taskName("deleting"));
    else
        Kind::menu(*this, *record, entry);
}

template <class Kind>
QCoro::Task<> ResourcePage<Kind>::remove(Record record)
{
    QPointer<ResourcePage> self(this);
    auto questioning = Kind::deleteQuestion(*this, record);
    const std::optional<QString> question = co_await std::move(questioning);
    if (!self || !question)
        co_return;
    auto asking = showMessageDialog({.text = *question, .title = currentAppLocalizations().tip()});
    const std::optional<bool> answer = co_await std::move(asking);
    // An empty answer (dialog dismissed) and a refusal both differ from true, so only a clear yes
    // deletes.
    if (!self || answer != true)
        co_return;
    Kind::remove(*self, record);
}

template <class Kind>
void ResourcePage<Kind>::openEditor(std::optional<Record> record)
    requires Kind::editable
{
    if constexpr (Kind::editable) {
        // Shared, because the callbacks run long after this function has returned and must all see
        // the same record and text.
        auto session = std::make_shared<EditorSession>(EditorSession{.record = std::move(record)});
        QPointer<ResourcePage> self(this);
        EditorPageParams params;
        params.title = session->record ? Kind::label(*session->record) : QString();
        params.titleEditable = true;
        // Called after the title is set, so a kind can still change it.
        Kind::editorParams(params);
        params.loader = [session]() -> QCoro::Task<std::optional<QString>> {
            auto loading = Kind::load(session->record);
            session->loaded = co_await std::move(loading);
            // Through a const reference: co_return moves from a non-const
            // lvalue, and the leave question compares with what was loaded.
            const QString &loaded = session->loaded;
            co_return loaded;
        };
        params.onSave = [self, session](QWidget *, const QString &title,
                                        const QString &text) -> std::optional<QCoro::Task<>> {
            if (!self)
                return std::nullopt;
            // The title and text arrive as references but are taken by value, so the coroutine
            // keeps its own copies across its waits.
            return self->editorSave(session, title, text);
        };
        params.onPop = [self, session](QWidget *, const QString &title, const QString &text) -> QCoro::Task<bool> {
            // With the resource page gone nothing could store the text, so the editor may leave
            // without a question. The lambda captures nothing, so its coroutine can outlive the
            // temporary.
            if (!self)
                return []() -> QCoro::Task<bool> { co_return true; }();
            return self->editorPop(session, title, text);
        };
        EditorPage *page = makeScreen<EditorPage>(std::move(params), window());
        // The callbacks were made before the page existed; they reach it through the session.
        session->page = page;
        cells::spawn(resourcepage::pushPage(this, page), Kind::taskName("editing"));
    }
}

template <class Kind>
QCoro::Task<bool> ResourcePage<Kind>::editorPop(std::shared_ptr<EditorSession> session, QString title, QString text)
    requires Kind::editable
{
    if constexpr (Kind::editable) {
        QPointer<ResourcePage> self(this);
        const QString label = session->record ? Kind::label(*session->record) : QString();
        // A new record has an empty label, so leaving it with no title and the text as loaded asks
        // nothing.
        if (text == session->loaded && title == label)
            co_return true;
        const AppLocalizations &texts = currentAppLocalizations();
        auto asking = showMessageDialog({.text = texts.saveChanges(), .title = texts.tip()});
        const std::optional<bool> answer = co_await std::move(asking);
        // Dismissing the question means staying in the editor, while the refusal below leaves
        // without saving.
        if (!answer)
            co_return false;
        if (!*answer || !self)
            co_return true;
        cells::spawn(self->editorSave(session, title, text), Kind::taskName("saving"));
        // Refuses the pop even though the user chose to save: editorSave() closes the editor
        // itself once the record is stored. If the name is taken or the name dialog is cancelled,
        // the editor stays open with its text.
        co_return false;
    } else {
        co_return true;
    }
}

template <class Kind>
QCoro::Task<std::optional<QString>> ResourcePage<Kind>::nameDialog(std::optional<Record> record)
    requires Kind::editable
{
    if constexpr (Kind::editable) {
        QPointer<ResourcePage> self(this);
        const AppLocalizations &texts = currentAppLocalizations();
        InputDialogOptions options = Kind::nameDialog(texts);
        options.title = texts.save();
        options.validator = [self, record](const QString &text) -> std::optional<QString> {
            if (!self)
                return std::nullopt;
            // Reads the records at each check, so names added while the dialog is open count too.
            return Kind::validateName(text, self->records(), record, currentAppLocalizations());
        };
        options.maxLength = Kind::nameLimit;
        auto showing = showCommonDialog<QString>(new InputDialog(std::move(options)), this);
        const std::optional<QString> entered = co_await std::move(showing);
        // A name of spaces only counts as cancelled.
        if (!entered || entered->trimmed().isEmpty())
            co_return std::nullopt;
        co_return entered->trimmed();
    } else {
        co_return std::nullopt;
    }
}

template <class Kind>
QCoro::Task<> ResourcePage<Kind>::editorSave(std::shared_ptr<EditorSession> session, QString title, QString text)
    requires Kind::editable
{
    if constexpr (Kind::editable) {
        QPointer<ResourcePage> self(this);
        // Trimmed before it is cut, so leading spaces do not use up the limit: with a limit of 5,
        // two spaces and "abcdefg" give "abcde".
        QString name = title.trimmed().left(Kind::nameLimit);
        if (name.isEmpty()) {
            auto asking = nameDialog(session->record);
            const std::optional<QString> entered = co_await std::move(asking);
            // Cancelling the name dialog stores nothing and leaves the editor open.
            if (!self || !entered)
                co_return;
            name = *entered;
        }
        const AppLocalizations &texts = currentAppLocalizations();
        // Checked again: another record may have taken the name meanwhile.
        if (Kind::nameTaken(self->records(), name, session->record)) {
            auto telling =
                showMessageDialog({.text = texts.existsTip(texts.name()), .title = texts.tip(), .cancelable = false});
            const std::optional<bool> told = co_await std::move(telling);
            (void)told;
            co_return;
        }
        // The kind gets both the renamed record and the previous one, which is none for a new
        // record.
        auto storing = Kind::store(*self, Kind::named(session->record, name), session->record, text);
        const std::optional<Record> stored = co_await std::move(storing);
        // Without a stored record the session keeps its old state and the editor stays open, so
        // the user can try again.
        if (!stored || !self)
            co_return;
        // The next question compares against what is stored now.
        session->record = *stored;
        session->loaded = text;
        resourcepage::closeEditor(session->page);
    }
}
