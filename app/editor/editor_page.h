#pragma once

// The one full-screen editor of text documents: a profile's configuration,
// a provider's content, a script, a YAML quick edit or a read-only preview.
// The caller gives the document (or a loader run once the page has
// arrived), its title, language and schema, and the callbacks that store it
// or decide whether the page may close with changes; storing is always the
// caller's work.
//
//   navigator.pushRoute(std::make_unique<ui::PageRoute>(makeScreen<EditorPage>(EditorPageParams{
//       .title = label, .loader = [=] { return readProvider(path); }, .titleEditable = true,
//       .onSave = [=](QWidget *page, QString title, QString text) { return save(page, title, text); },
//       .onPop = [=](QWidget *page, QString title, QString text) { return askToSave(page, title, text); },
//       .schema = EditorSchema::provider})));
//
// The page is dirty once its text is there and either the document differs
// from what was loaded or the title from the one given.

#include "app/enum/settings_enums.h"
#include "app/enum/ui_enums.h"
#include "app/editor/editor_completion.h"
#include "app/editor/editor_undo.h"
#include "app/shell/screen.h"
#include "app/widgets/popups/popup_menu.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CommonScaffold;
class EditorView;
class QLineEdit;

namespace ui {
class CommonPopScope;
}

struct EditorPageParams
{
    QString title;
    std::optional<QString> content;
    // Used instead of `content`: the text, or nothing to close the page.
    std::function<QCoro::Task<std::optional<QString>>()> loader;
    Language language = Language::yaml;
    bool titleEditable = false;
    // Stores the document; a pending operation keeps the page saving until
    // it ends. Its presence shows the save button.
    std::function<std::optional<QCoro::Task<>>(QWidget *page, const QString &title, const QString &content)> onSave;
    // Asked before a dirty page closes; true lets it close.
    std::function<QCoro::Task<bool>(QWidget *page, const QString &title, const QString &content)> onPop;
    // None: read-only exactly when there is no `onSave`.
    std::optional<bool> readOnly;
    EditorSchema schema = EditorSchema::config;
};

// What the app bar shows of the document.
struct EditorBarState
{
    bool canRedo = false;
    bool canUndo = false;
    bool isDirty = false;
    friend bool operator==(const EditorBarState &, const EditorBarState &) = default;
};

class EditorPage : public Screen
{
public:
    static constexpr int kTitleMaxLength = 64;

    explicit EditorPage(EditorPageParams params, QWidget *parent = nullptr);
    ~EditorPage() override;

    [[nodiscard]] bool isReadOnly() const { return _readOnly; }
    [[nodiscard]] bool isDirty() const;
    [[nodiscard]] bool isSaving() const { return _saving; }
    // The record the bar shows now.
    [[nodiscard]] const EditorBarState &barState() const { return _barState; }
    [[nodiscard]] QString title() const;
    // The view's text; the original before the view has one.
    [[nodiscard]] QString content() const;

    [[nodiscard]] EditorView *view() const { return _view; }
    [[nodiscard]] QLineEdit *titleField() const;
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] EditorUndoController &undoController() { return _undo; }
    // The overflow menu as the bar shows it.
    [[nodiscard]] QList<CommonPopupMenuItem> menuItems() const;
    [[nodiscard]] bool canSearch() const;

    // The save button and Ctrl+S.
    void handleSave();
    // Opens the find panel; replace mode only when asked and editable.
    void handleSearch(bool replace);
    // The page's pop guard: whether it may leave now.
    [[nodiscard]] QCoro::Task<bool> handlePop();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> load(QPointer<EditorPage> self);
    static QCoro::Task<> awaitSave(QPointer<EditorPage> self, QCoro::Task<> pending);
    [[nodiscard]] std::optional<QString> original() const;
    [[nodiscard]] EditorBarState currentBarState() const;
    void syncBarState();
    void handleReady();
    void rebuildBar();
    void closeSelf();

    EditorPageParams _params;
    bool _readOnly;
    EditorUndoController _undo;
    std::optional<QString> _loadedContent;
    bool _loadStarted = false;
    bool _saving = false;
    bool _ready = false;
    EditorBarState _barState;
    EditorFontSize _fontSize = EditorFontSize::standard;
    bool _lineWrap = false;

    QWidget *_titleBox = nullptr;
    EditorView *_view = nullptr;
    CommonScaffold *_scaffold = nullptr;
    QWidget *_blocker = nullptr;
    ui::CommonPopScope *_popScope = nullptr;
};
