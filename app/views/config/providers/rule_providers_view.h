#pragma once

// The "Rule providers" page: the rule sets custom profiles refer to by
// label, on the resource-list layout. Adds one from scratch in the editor,
// one or many from URLs, or one from a file; opens a local one in the
// editor and previews the others read-only; downloads a remote one again,
// renames it or changes its URL; reorders and deletes them. Every store goes
// through ClashProvidersAction; the page reads the list through its adapter
// (rule_providers_content) and, for each row's update time, the file's
// modification time, read again when the provider changes and when a run
// of the page ends.
//
//   routes::ruleProviders(parent)

#include "app/shell/screen.h"
#include "app/views/config/providers/rule_providers_content.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class EditorPage;
class ResourceListView;

class ClashProvidersView : public Screen
{
public:
    explicit ClashProvidersView(QWidget *parent = nullptr);

    [[nodiscard]] ResourceListView *list() const { return _view; }
    [[nodiscard]] const ruleproviders::RuleProvidersContent &content() const { return _content; }

    // The layout's intents.
    void add(const QString &entry);
    void tap(qint64 id);
    void menu(qint64 id, const QString &entry);

    // The page's flows, each checking after every wait that the page is
    // still there.
    QCoro::Task<> importFromUrl();
    QCoro::Task<> importFromFile();
    // The editor of `provider` (none: a new one) or its read-only preview.
    void openEditor(std::optional<ClashProvider> provider);
    void openPreview(ClashProvider provider);
    QCoro::Task<> sync(ClashProvider provider);
    QCoro::Task<> editOptions(ClashProvider provider);
    QCoro::Task<> remove(ClashProvider provider);

private:
    struct EditorSession;

    void setContent(const ruleproviders::RuleProvidersContent &content);
    void show();
    // Reads the file time of every provider whose value changed (all of
    // them with `all`).
    void readTimes(bool all);
    QCoro::Task<> readTime(ClashProvider provider);
    [[nodiscard]] std::optional<ClashProvider> providerOf(qint64 id) const;
    // Stores through the action under the page's loading run; true when a
    // provider came back.
    QCoro::Task<bool> put(ClashProvider provider, std::optional<ClashProvider> previous,
                          std::optional<QByteArray> content, bool refresh = false);
    QCoro::Task<bool> editorPop(std::shared_ptr<EditorSession> session, QString title, QString text);
    QCoro::Task<> editorSave(std::shared_ptr<EditorSession> session, QString title, QString text);
    QCoro::Task<std::optional<QString>> nameDialog(std::optional<ClashProvider> provider);

    ruleproviders::RuleProvidersContent _content;
    bool _hasContent = false;
    // The file times read so far, and the provider value each was read for.
    QHash<qint64, std::optional<QDateTime>> _times;
    QHash<qint64, ClashProvider> _timed;
    ResourceListView *_view = nullptr;
};
