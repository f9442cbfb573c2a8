#pragma once

// The body of the editor page: one document in a QScintilla editor.
//
// The editor is made only once the page's route has settled and the native
// library is loaded (its rope mirrors the document, and the scroll hint
// counts lines in it); until then a loading cover shows, and when the
// library is missing the view says "Editor unavailable" with the reason.
// The view colours YAML, JSON and JavaScript in the look's light or dark
// theme, opens the find panel at its top, offers Cut, Copy, Paste and
// Select all at the pointer, and tells the page when the document is
// modified (an open input-method composition counts).
//
//   auto *view = new EditorView({.content = text, .language = Language::yaml,
//                                .undoController = &undo, .onReady = [this] { ready(); }}, page);
//   view->setSettings({.fontSize = EditorFontSize::large, .lineWrap = true});

#include "app/enum/settings_enums.h"
#include "app/enum/ui_enums.h"
#include "app/editor/editor_completion.h"
#include "app/widgets/popups/popup_menu.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/controls/view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CommonPopupRoute;
class EditorCompletionController;
class EditorFindController;
class EditorUndoController;
class FadeBox;
class FindPanel;
class FloatingScrollbar;
class NullStatus;
class QsciLexer;
class QsciScintilla;
class RopeBridge;

namespace editorview {
class CodeEditor;
}

struct EditorViewSettings
{
    EditorFontSize fontSize = EditorFontSize::standard;
    bool lineWrap = false;
    // The narrow layout: the find field gets a row of its own.
    bool isMobile = false;
    friend bool operator==(const EditorViewSettings &, const EditorViewSettings &) = default;
};

struct EditorViewOptions
{
    // None while the page is still loading it.
    std::optional<QString> content;
    Language language = Language::yaml;
    EditorSchema schema = EditorSchema::config;
    bool readOnly = false;
    // The page's history; the editor is attached to it when made.
    EditorUndoController *undoController = nullptr;
    // Once the editor exists.
    std::function<void()> onReady;
    // Every change of the document, its selection or its composition.
    std::function<void()> onChanged;
};

class EditorView final : public ui::View
{
public:
    static constexpr int kLoaderSide = 200;
    static constexpr int kPaddingRight = 16;
    static constexpr int kGutterGap = 12;
    // The text of the failure when the native library is not loaded.
    static constexpr const char *kLibraryMissing = "TenlowLib is not initialized";

    explicit EditorView(EditorViewOptions options, QWidget *parent = nullptr);
    ~EditorView() override;

    // A new document: loaded after the frame when it differs from the last.
    void setContent(std::optional<QString> content);
    void setSettings(const EditorViewSettings &settings);
    [[nodiscard]] const EditorViewSettings &settings() const { return _settings; }

    // The editor's text; the pending text before it exists; else empty.
    [[nodiscard]] QString content() const;
    [[nodiscard]] bool isModified() const;
    // Opens the find panel, in replace mode only when asked and editable.
    void search(bool replace);

    // An input-method composition is open in the editor.
    [[nodiscard]] bool hasComposition() const;
    // Commits it, so that the text holds what was being composed.
    void commitComposition();

    [[nodiscard]] bool hasEditor() const { return _editor != nullptr; }
    // No error, and no content or no editor yet.
    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] const std::optional<QString> &error() const { return _error; }
    [[nodiscard]] bool isReadOnly() const { return _options.readOnly; }

    [[nodiscard]] QsciScintilla *editor() const;
    [[nodiscard]] EditorFindController *findController() const { return _find.get(); }
    [[nodiscard]] FindPanel *findPanel() const { return _panel; }
    [[nodiscard]] NullStatus *unavailable() const { return _unavailable; }
    [[nodiscard]] FloatingScrollbar *scrollbar() const { return _scrollbar; }
    [[nodiscard]] std::shared_ptr<EditorCompletionSource> completionSource() const { return _completion; }
    // The completion list's keys and popup, while the view has a source.
    [[nodiscard]] EditorCompletionController *completionController() const { return _completionController.get(); }

    // The number of lines of the mirror, and its text.
    [[nodiscard]] std::optional<quint64> lineCount() const;
    [[nodiscard]] std::optional<QString> mirrorText() const;
    // The scroll hint for a fraction of the scroll range: "line / lines".
    [[nodiscard]] std::optional<QString> scrollHint(double fraction) const;

    // The top padding of the text: what the app bar covers, or 0 while the
    // find panel reserves it.
    [[nodiscard]] int topPadding() const;

    // The context menu's items now, in their order.
    [[nodiscard]] QList<CommonPopupMenuItem> contextMenuItems();
    // Opens it at `globalPos`; null when nothing is offered.
    CommonPopupRoute *showContextMenu(QPointF globalPos);
    [[nodiscard]] CommonPopupRoute *contextMenu() const { return _menu; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;

private:
    friend class editorview::CodeEditor;

    static QCoro::Task<> settle(QPointer<EditorView> self);
    void fail(const QString &message);
    void createController();
    void loadContent(const QString &text);
    void updateStyles();
    void applyHighlight();
    void updateGutter();
    void updateCover();
    void place();
    void findChanged();
    void documentModified(int position, int type, const char *text, int length, int linesAdded);
    static QCoro::Task<> collectWords(QPointer<EditorView> self);
    void changed();
    void checkMenu();
    [[nodiscard]] bool focusInMenu() const;
    void copySelection(bool cut);
    void showClipboardWriteFailed();

    EditorViewOptions _options;
    EditorViewSettings _settings;
    std::optional<QString> _pendingContent;
    std::optional<QString> _lastContent;
    std::optional<QString> _error;
    bool _ready = false;
    bool _settleStarted = false;
    int _loadedLength = 0;
    bool _loading = false;
    // Counts the document's edits; the context menu closes when it moves.
    quint64 _editVersion = 0;

    editorview::CodeEditor *_editor = nullptr;
    QsciLexer *_lexer = nullptr;
    std::unique_ptr<RopeBridge> _rope;
    std::unique_ptr<EditorFindController> _find;
    std::shared_ptr<EditorCompletionSource> _completion;
    std::unique_ptr<EditorCompletionController> _completionController;
    FindPanel *_panel = nullptr;
    FloatingScrollbar *_scrollbar = nullptr;
    NullStatus *_unavailable = nullptr;
    FadeBox *_cover = nullptr;
    bool _coverShown = false;
    bool _findActive = false;
    std::optional<colour::ColorScheme> _scheme;
    std::optional<EditorFontSize> _styledSize;
    int _gutterDigits = 0;

    struct MenuWatch
    {
        int selectionStart = 0;
        int selectionEnd = 0;
        quint64 version = 0;
        QString composition;
        bool hadFocus = false;
    };
    QPointer<CommonPopupRoute> _menu;
    MenuWatch _menuWatch;
};
