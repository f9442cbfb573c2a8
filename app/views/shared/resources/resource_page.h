#pragma once

// A page of named resources on the resource-list layout (rule providers,
// scripts, icon sets): one page over a kind. The page owns the list and its
// intents, the editor session of a kind whose text opens in the editor
// (the save-changes question on leaving, the name dialog of a new one, the
// refusal of a taken name, the save), and delete with its question. The
// kind gives the rest as static members:
//
//   using Record, Content, Action;      // a stored record with `id`; the
//                                       // adapter's content, with `loading`
//   struct PageState;                   // what the page keeps for the kind
//   static constexpr bool editable;     // its text opens in the editor
//   read(ref), records(content)         // the adapter and its records
//   listContent(page, texts)            // the layout's content
//   contentChanged(page, previous)      // after new content (previous: null
//                                       // the first time)
//   reorder(page, from, to), tap(page, record)
//   add(page, entry), menu(page, record, entry)  // the kind's own entries
//   importFromUrl(page), importFromFile(page), sync(page, record)
//   deleteQuestion(page, record)        // none: ask nothing, delete nothing
//   remove(page, record)
//   editable kinds also: label(record), editorParams(params), load(record),
//   nameDialog(texts), nameLimit, validateName(text, records, except, texts),
//   nameTaken(records, name, except), named(record, name),
//   store(page, record, previous, text), taskName(what)
//
// The page's own entries are "scratch" (a new one in the editor), "edit"
// and "delete"; the kind's header instantiates the page once, in its .cpp,
// from resource_page_impl.h.

#include "app/shell/screen.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QByteArray;
class ResourceListView;
struct MessageDialog;

namespace resourcepage {

// The keys of the entries the page handles itself.
namespace entry {
inline constexpr auto scratch = "scratch";
inline constexpr auto edit = "edit";
inline constexpr auto remove = "delete";
} // namespace entry

// Pushes `page` on the navigator of `context`; drops it when the context
// went first.
QCoro::Task<> pushPage(QPointer<QWidget> context, QWidget *page);
// Closes the editor only while it is the current page of its navigator.
void closeEditor(QWidget *page);
// The name and bytes of a file the user picks; none when cancelled or when
// reading failed (the failure told in a dialog).
[[nodiscard]] QCoro::Task<std::optional<std::pair<QString, QByteArray>>> pickFile();

} // namespace resourcepage

template <class Kind>
class ResourcePage : public Screen
{
public:
    using Record = typename Kind::Record;
    using Content = typename Kind::Content;
    using PageState = typename Kind::PageState;

    explicit ResourcePage(QWidget *parent = nullptr);

    [[nodiscard]] ResourceListView *list() const { return _view; }
    [[nodiscard]] const Content &content() const { return _content; }
    [[nodiscard]] const QList<Record> &records() const { return Kind::records(_content); }
    [[nodiscard]] std::optional<Record> recordOf(qint64 id) const;
    // What the kind keeps on the page.
    [[nodiscard]] PageState &state() { return _state; }
    [[nodiscard]] const PageState &state() const { return _state; }
    // Shows the layout's content again.
    void show();

    // The layout's intents.
    void add(const QString &entry);
    void tap(qint64 id);
    void menu(qint64 id, const QString &entry);

    // The page's flows, each checking after every wait that the page is
    // still there.
    QCoro::Task<> importFromUrl() { return Kind::importFromUrl(*this); }
    QCoro::Task<> importFromFile() { return Kind::importFromFile(*this); }
    QCoro::Task<> sync(Record record) { return Kind::sync(*this, std::move(record)); }
    QCoro::Task<> remove(Record record);
    // The editor of `record` (none: a new one).
    void openEditor(std::optional<Record> record)
        requires Kind::editable;

private:
    struct EditorSession;

    void setContent(const Content &content);
    QCoro::Task<bool> editorPop(std::shared_ptr<EditorSession> session, QString title, QString text)
        requires Kind::editable;
    QCoro::Task<> editorSave(std::shared_ptr<EditorSession> session, QString title, QString text)
        requires Kind::editable;
    QCoro::Task<std::optional<QString>> nameDialog(std::optional<Record> record)
        requires Kind::editable;

    Content _content;
    bool _hasContent = false;
    PageState _state;
    ResourceListView *_view = nullptr;
};
