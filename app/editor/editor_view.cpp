/*
 * Hosts a QScintilla editor behind a loading cover and keeps a rope copy of its text. The first
 * show starts settle(), which waits for the route and checks the native library;
 * createController() then builds the editor as soon as both that and some content are there, in
 * whichever order they come. Each later edit arrives in documentModified(), which mirrors it into
 * the rope, raises _editVersion and informs completion, gutter, find panel and undo before
 * changed() tells the owner. Whole documents go through loadContent() instead, which rebuilds the
 * rope and silences the edit path meanwhile. An error replaces the editor with a status message.
 */
#include "app/editor/editor_view.h"

#include "app/screen_support/status_messages.h"
#include "app/l10n/l10n.h"
#include "app/editor/editor_completion_controller.h"
#include "app/editor/editor_styles.h"
#include "app/editor/editor_undo.h"
#include "app/editor/find_controller.h"
#include "app/editor/find_panel.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/scroll/floating_scroll_bar.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/popups/popup.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "packages/tenlow/editor_text.h"
#include "packages/tenlow/rope_bridge.h"
#include "packages/tenlow/tenlow_lib.h"
#include "platform/cells/task.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexeryaml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace editorview {

// QScintilla with what the view needs to see: the input-method preedit,
// the right click, copy and cut (so a clipboard that refuses the text is
// noticed) and the focus.
class CodeEditor final : public QsciScintilla
{
public:
    explicit CodeEditor(EditorView *view)
        : QsciScintilla(view)
        , _view(view)
    {
    }

    [[nodiscard]] const QString &preedit() const { return _preedit; }

protected:
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        QsciScintilla::inputMethodEvent(event);
        // Stored after the base class has handled the event, so changed() sees the new state. An
        // empty string means that no composition is open; a non-empty one makes isModified() true.
        _preedit = event->preeditString();
        _view->changed();
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        event->accept();
        // Passes global coordinates, because the menu is placed on the navigator and not inside
        // the editor.
        _view->showContextMenu(event->globalPos());
    }

    bool event(QEvent *event) override
    {
        // The open completion list keeps Escape and its other keys from the
        // window's shortcuts.
        if (event->type() == QEvent::ShortcutOverride && _view->_completionController
            && _view->_completionController->overridesShortcut(static_cast<QKeyEvent *>(event))) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of firing a shortcut, so it reaches keyPressEvent() below.
            event->accept();
            return true;
        }
        return QsciScintilla::event(event);
    }

    // Offers the key to the completion list first. If the list does not take it, the editor
    // handles it, and only then does keyHandled() run, so that it finds the document as the key
    // left it.
    void keyPressEvent(QKeyEvent *event) override
    {
        EditorCompletionController *completion = _view->_completionController.get();
        if (completion && completion->keyPressed(event))
            return;
        handleKey(event);
        if (completion)
            completion->keyHandled(event);
    }

    void handleKey(QKeyEvent *event)
    {
        // Copy and cut never reach QScintilla's own handling: copySelection() checks that the
        // clipboard really took the text.
        if (event->matches(QKeySequence::Copy)) {
            _view->copySelection(false);
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            // In a read-only editor the cut key is swallowed and copies nothing.
            if (!isReadOnly())
                _view->copySelection(true);
            return;
        }
        QsciScintilla::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QsciScintilla::focusInEvent(event);
        _view->checkMenu();
    }

    // Losing the focus can close the context menu, unless the focus went into the menu itself.
    void focusOutEvent(QFocusEvent *event) override
    {
        QsciScintilla::focusOutEvent(event);
        _view->checkMenu();
    }

private:
    EditorView *_view;
    QString _preedit;
};

// JavaScript with the global objects a script meets coloured as built-ins.
class JavaScriptLexer final : public QsciLexerJavaScript
{
public:
    using QsciLexerJavaScript::QsciLexerJavaScript;

    // Scintilla takes each set as one space-separated string. Set 2 is painted as KeywordSet2,
    // which the style table maps to "built_in"; the other sets stay with the base class.
    const char *keywords(int set) const override
    {
        if (set == 2)
            return "Array Boolean Date Error JSON Map Math Number Object Promise Proxy Reflect RegExp Set String "
                   "Symbol WeakMap WeakSet console globalThis isFinite isNaN parseFloat parseInt this super "
                   "undefined NaN Infinity";
        return QsciLexerJavaScript::keywords(set);
    }
};

// The loading cover: the surface with a 200 × 200 busy indicator.
class LoadingCover final : public ui::View
{
public:
    explicit LoadingCover(QWidget *parent = nullptr)
        : View(parent)
        , _loading(new CommonCircleLoading(this))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }

    void resizeEvent(QResizeEvent *) override
    {
        const int side = EditorView::kLoaderSide;
        // Centres the indicator: a cover 600 wide puts it at x = 200. On a cover narrower than the
        // indicator the offset is negative and it overhangs both sides equally.
        _loading->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
    }

private:
    CommonCircleLoading *_loading;
};

// The lexer belongs to `parent`; createController() passes the editor, so both are destroyed
// together.
QsciLexer *lexerFor(Language language, QObject *parent)
{
    switch (language) {
    case Language::yaml:
        return new QsciLexerYAML(parent);
    case Language::json:
        return new QsciLexerJSON(parent);
    case Language::javaScript:
        break;
    }
    return new JavaScriptLexer(parent);
}

} // namespace editorview

// The initialisers read `_options`, not the moved-from `options`, so `_options` has to be declared
// before the members that use it. A read-only view gets no completion source and therefore never a
// completion controller.
EditorView::EditorView(EditorViewOptions options, QWidget *parent)
    : View(parent)
    , _options(std::move(options))
    , _pendingContent(_options.content)
    , _lastContent(_options.content)
    , _completion(_options.readOnly ? nullptr : editorCompletionSource(_options.language, _options.schema))
{
    _cover = new FadeBox(this);
    updateCover();
}

EditorView::~EditorView()
{
    // The menu's route may outlive the view on its navigator.
    if (_menu && _menu->isCurrent() && _menu->navigator())
        _menu->navigator()->pop();
    // Both controllers were given the editor, so they go while it still exists; as a child widget
    // it is deleted only later, by the base class destructor.
    _completionController.reset();
    _find.reset();
    if (_rope)
        _rope->dispose();
}

void EditorView::setContent(std::optional<QString> content)
{
    // Compares with the text last given, not with what the editor holds: passing the same document
    // again leaves the user's edits alone.
    if (!content || content == _lastContent)
        return;
    _lastContent = content;
    _options.content = content;
    // Runs from the event loop with the text copied into the lambda. With `this` as context
    // object, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this, text = *content] {
        if (!_editor) {
            _pendingContent = text;
            // May still do nothing because the route has not settled; the text then waits in
            // _pendingContent for the call from settle().
            createController();
        } else {
            loadContent(text);
            // Also notifies the owner, so its undo and redo state follows the new document.
            if (_options.undoController)
                _options.undoController->clear();
        }
        updateCover();
        changed();
    });
}

void EditorView::setSettings(const EditorViewSettings &settings)
{
    if (settings == _settings)
        return;
    _settings = settings;
    updateStyles();
    place();
}

// Before the editor exists this is the text as given; afterwards line ends are normalised, so
// "a\r\nb" comes back as "a\nb".
QString EditorView::content() const
{
    if (_editor)
        return _editor->text();
    return _pendingContent.value_or(QString());
}

// Goes from cheap to costly: an open composition counts as a change, then the byte lengths are
// compared, and only equal lengths need the whole text.
bool EditorView::isModified() const
{
    if (!_editor || !_options.content)
        return false;
    if (hasComposition())
        return true;
    // Both lengths are in UTF-8 bytes: replacing "e" by "é" already differs here, while turning
    // "cat" into "car" is found only by the comparison below.
    if (_editor->length() != _loadedLength)
        return true;
    // The original gets the same line-end treatment as in loadContent(); otherwise a document with
    // CRLF would look modified before any edit.
    return _editor->text() != QString(*_options.content).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Does nothing until createController() has made the find controller. A read-only view opens the
// panel without replace.
void EditorView::search(bool replace)
{
    if (!_find)
        return;
    _find->show(replace && !_options.readOnly);
    if (_panel)
        _panel->focusFind();
}

bool EditorView::hasComposition() const
{
    return _editor && !_editor->preedit().isEmpty();
}

// Call this before reading text that must include what is being composed.
void EditorView::commitComposition()
{
    if (!hasComposition())
        return;
    QGuiApplication::inputMethod()->commit();
    // Without a platform input method nobody answers the commit: hand the
    // composed text to the editor as committed text.
    if (hasComposition()) {
        QInputMethodEvent event;
        event.setCommitString(_editor->preedit());
        // sendEvent() delivers at once, and the event has no preedit, so hasComposition() is false
        // when this returns.
        QCoreApplication::sendEvent(_editor, &event);
    }
}

// A failure ends the loading state so that the message can be seen. Otherwise the view loads until
// it has both content and an editor: text given before the route settles still counts as loading.
bool EditorView::isLoading() const
{
    return !_error && (!_options.content || !_editor);
}

QsciScintilla *EditorView::editor() const
{
    return _editor;
}

// Empty until the first loadContent() has built the rope, as are mirrorText() and scrollHint().
std::optional<quint64> EditorView::lineCount() const
{
    if (!_rope)
        return std::nullopt;
    return _rope->lenLines();
}

std::optional<QString> EditorView::mirrorText() const
{
    if (!_rope)
        return std::nullopt;
    return _rope->getText();
}

std::optional<QString> EditorView::scrollHint(double fraction) const
{
    if (!_editor || !_rope)
        return std::nullopt;
    const QScrollBar *bar = _editor->verticalScrollBar();
    // The scroll bar counts displayed rows, and a wrapped line takes several, so the row is
    // converted to a document line. Without wrapping, fraction 0.5 of a maximum of 200 is row 100,
    // shown as "101 / n" because lines count from 0.
    const long visible = std::lround(std::clamp(fraction, 0.0, 1.0) * bar->maximum());
    const long line = _editor->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, visible);
    return QStringLiteral("%1 / %2").arg(line + 1).arg(_rope->lenLines());
}

int EditorView::topPadding() const
{
    // An open find panel starts at the top edge and receives the app bar's inset as its own
    // option, so adding it here would count it twice.
    if (_findActive)
        return 0;
    return int(std::lround(ui::appBarInset(const_cast<EditorView *>(this))));
}

void EditorView::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    // Later shows, such as a return to the page, must not start a second settle().
    if (_settleStarted)
        return;
    _settleStarted = true;
    cells::spawn(settle(QPointer<EditorView>(this)), QStringLiteral("editor start"));
}

// Static and given a QPointer because the view may be destroyed while the coroutine is suspended;
// every use after the wait checks `self` first.
QCoro::Task<> EditorView::settle(QPointer<EditorView> self)
{
    try {
        co_await ui::whenRouteSettled(self);
    } catch (const std::exception &error) {
        if (self)
            self->fail(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self)
        co_return;
    if (!isTenlowLibInitialized()) {
        self->fail(QString::fromLatin1(kLibraryMissing));
        co_return;
    }
    // Must be set before the call, since createController() returns at once without it.
    self->_ready = true;
    self->createController();
}

void EditorView::fail(const QString &message)
{
    // Set first, because updateCover() and place() both depend on it: the cover stops loading and
    // the editor, if there is one, is hidden. It also keeps createController() from building one
    // later.
    _error = message;
    _unavailable = new NullStatus({.title = currentAppLocalizations().editorUnavailable(),
                                   .message = message,
                                   .illustration = NullStatusIllustration::error},
                                  nullptr, this);
    _unavailable->show();
    _cover->raise();
    updateCover();
    place();
}

void EditorView::createController()
{
    // Both settle() and setContent() call this; the guard lets whichever comes last do the work,
    // and only once.
    if (!_ready || _editor || !_pendingContent || _error)
        return;
    _editor = new editorview::CodeEditor(this);
    // Positions and lengths from Scintilla are UTF-8 byte offsets from here on, which
    // documentModified() relies on when it converts them to characters.
    _editor->setUtf8(true);
    // Typed line breaks become "\n", the same form loadContent() gives to the loaded text.
    _editor->setEolMode(QsciScintilla::EolUnix);
    _editor->setFrameShape(QFrame::NoFrame);
    // The kit's bar takes the place of the native ones; QScintilla sets the
    // policies again whenever it lays out its bars, so it is told itself.
    _editor->SendScintilla(QsciScintillaBase::SCI_SETVSCROLLBAR, 0L);
    _editor->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 0L);
    _editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    // Starts at one pixel and lets tracking widen it, so the horizontal range comes from the lines
    // displayed and not from a preset width.
    _editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    // The gap between the line numbers and the text.
    _editor->SendScintilla(QsciScintillaBase::SCI_SETMARGINLEFT, 0, long(kGutterGap));
    _editor->SendScintilla(QsciScintillaBase::SCI_SETMARGINRIGHT, 0, long(kPaddingRight));
    // Hides the other default margins, leaving margin 0 with the line numbers.
    _editor->setMarginWidth(1, 0);
    _editor->setMarginWidth(2, 0);
    _editor->setMarginLineNumbers(0, true);
    _editor->setIndentationsUseTabs(false);
    _editor->setIndentationWidth(2);
    _editor->setTabWidth(2);
    _editor->setAutoIndent(true);
    _editor->setTabIndents(true);
    _editor->setBackspaceUnindents(true);
    _editor->setCaretWidth(2);
    // A still caret while motion is reduced.
    if (ui::reduceMotion())
        _editor->SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0L);
    // May come before the text is loaded: QScintilla's setText() lifts read-only for its own call.
    _editor->setReadOnly(_options.readOnly);
    // Completion comes from the view's source, not QScintilla's own list.
    _editor->setAutoCompletionSource(QsciScintilla::AcsNone);
    // With this policy Qt calls contextMenuEvent(), where the view opens its own menu.
    _editor->setContextMenuPolicy(Qt::DefaultContextMenu);
    _lexer = editorview::lexerFor(_options.language, _editor);
    _editor->setLexer(_lexer);

    connect(_editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int linesAdded, int, int, int, int, int) {
                documentModified(position, type, text, length, linesAdded);
            });
    connect(_editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        // Only selection changes matter here; edits of the text are reported by
        // documentModified().
        if (updated & QsciScintillaBase::SC_UPDATE_SELECTION)
            changed();
    });

    if (_completion) {
        // The hooks are evaluated when called, so they give the current edit version, inset and
        // font size rather than those of this moment.
        _completionController = std::make_unique<EditorCompletionController>(
            _editor, _completion,
            EditorCompletionController::Hooks{
                .version = [this] { return qint64(_editVersion); },
                .collectWords = [this] { cells::spawn(collectWords(QPointer<EditorView>(this)), QStringLiteral("editor words")); },
                .host = this,
                .topInset = [this] { return topPadding(); },
                .font = [this] { return editorstyles::textFont(_settings.fontSize, _editor->logicalDpiY()); },
            });
    }
    // The find controller and panel do not exist yet, which is why loadContent() checks for them.
    loadContent(*_pendingContent);
    _find = std::make_unique<EditorFindController>(_editor);
    connect(_find.get(), &EditorFindController::changed, this, [this] { findChanged(); });
    _panel = new FindPanel(_find.get(), {.readOnly = _options.readOnly, .isMobile = _settings.isMobile}, this);
    _panel->hide();
    _scrollbar = new FloatingScrollbar(_editor, nullptr, [this](double fraction) { return scrollHint(fraction); });
    // Attached after loading: attach() notifies immediately, and the owner then sees the history
    // of the loaded document.
    if (_options.undoController)
        _options.undoController->attach(_editor);

    // Forgetting the applied scheme and size forces updateStyles() to style the new editor in
    // full.
    _scheme.reset();
    _styledSize.reset();
    updateStyles();
    _editor->show();
    // Widgets created above would otherwise lie over the cover. With the editor set, updateCover()
    // then replaces the loading indicator.
    _cover->raise();
    updateCover();
    place();
    // Comes last, so the callback can already search, undo or read the text.
    if (_options.onReady)
        _options.onReady();
}

// Replaces the whole document and does by itself what documentModified() would do for an edit,
// since that is switched off while the text is set.
void EditorView::loadContent(const QString &text)
{
    const QString normalised = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Keeps setText()'s own modification signals from being applied to the old rope.
    _loading = true;
    _editor->setText(normalised);
    _loading = false;
    if (_rope)
        _rope->dispose();
    _rope = std::make_unique<RopeBridge>(RopeBridge::create(normalised));
    _editor->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0L);
    _editor->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    _editor->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
    // Taken after normalising, for the quick check in isModified(): "a\r\nb" counts as 3 bytes.
    _loadedLength = _editor->length();
    ++_editVersion;
    if (_completionController)
        _completionController->reloaded();
    if (_gutterDigits)
        updateGutter();
    if (_find)
        _find->documentChanged();
    // Closes a menu opened on the old text. The owner is not told here; setContent() calls
    // changed() afterwards.
    checkMenu();
}

// Mirrors one edit into the rope. An insertion is applied once it has happened, a deletion just
// before, because the bytes must still be there to be counted as characters.
void EditorView::documentModified(int position, int type, const char *text, int length, int linesAdded)
{
    const bool inserted = type & QsciScintillaBase::SC_MOD_INSERTTEXT;
    const bool beforeDelete = type & QsciScintillaBase::SC_MOD_BEFOREDELETE;
    const bool deleted = type & QsciScintillaBase::SC_MOD_DELETETEXT;
    // Changes of styling or indicators arrive through the same signal and do not touch the text.
    if (!inserted && !beforeDelete && !deleted)
        return;
    if (_loading || !_rope)
        return;
    // The character index of a byte position: the line's first character
    // from the rope, then the characters up to it on that line. The text
    // before `position` is the same in the rope and the document here.
    auto charIndexOf = [this](int at) {
        const long line = _editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, at);
        const long lineStart = _editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long within = _editor->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, lineStart, long(at));
        return _rope->lineToChar(quint64(line)) + quint64(within);
    };
    if (inserted && text) {
        // Scintilla hands over `length` UTF-8 bytes, so the length is passed on and no terminating
        // zero is relied on.
        _rope->insert(charIndexOf(position), QString::fromUtf8(text, length));
    } else if (beforeDelete) {
        const quint64 start = charIndexOf(position);
        const long count = _editor->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, long(position),
                                                  long(position + length));
        // The rope removes a half-open range of characters: deleting "é:" is 3 bytes here but 2
        // characters.
        _rope->remove(start, start + quint64(count));
        // The document has not changed yet. The version and the listeners wait for the
        // SC_MOD_DELETETEXT signal that follows, which skips the rope and runs the steps below.
        return;
    }
    ++_editVersion;
    // `linesAdded` is negative when the edit removed lines.
    if (_completionController)
        _completionController->edited(int(_editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position)),
                                      linesAdded);
    updateGutter();
    if (_find)
        _find->documentChanged();
    if (_options.undoController)
        _options.undoController->notify();
    changed();
}

QCoro::Task<> EditorView::collectWords(QPointer<EditorView> self)
{
    if (!self || !self->_rope)
        co_return;
    QList<QString> words;
    try {
        words = co_await wordsExtract(*self->_rope);
    } catch (const std::exception &) {
        // A failed extraction is not reported; completion keeps the words it had.
        co_return;
    }
    // The view may have gone while the words were being collected.
    if (self && self->_completionController)
        self->_completionController->setWords(words);
}

// Runs after edits, selection moves, composition changes and reloads, so the owner's callback has
// to be cheap and must not assume that the text differs.
void EditorView::changed()
{
    checkMenu();
    if (_options.onChanged)
        _options.onChanged();
}

void EditorView::findChanged()
{
    const bool active = _find && _find->isActive();
    // Visibility and focus change only when the panel opens or closes, so an update of the search
    // does not pull the focus away from its fields.
    if (active != _findActive) {
        _findActive = active;
        _panel->setVisible(active);
        if (!active && _editor)
            _editor->setFocus(Qt::OtherFocusReason);
    }
    // Runs on every signal, because the panel's height may change while it stays open.
    place();
}

// Applies only what differs from the last call: colours when the scheme changed, lexer fonts when
// the size changed, and the gutter, wrapping and panel options each time.
void EditorView::updateStyles()
{
    if (!_editor)
        return;
    const ui::Look &l = look();
    if (!_scheme || *_scheme != l.scheme()) {
        _scheme = l.scheme();
        // The lexer's colours come from the scheme too, so clearing the size makes
        // applyHighlight() run even if the font stayed the same.
        _styledSize.reset();
        const QColor primary = l.color(&colour::ColorScheme::primary);
        _editor->setCaretForegroundColor(primary);
        QColor selection = primary;
        selection.setAlphaF(float(editorstyles::kSelectionOpacity));
        _editor->setSelectionBackgroundColor(selection);
        _editor->resetSelectionForegroundColor();
        const QColor surface = l.color(&colour::ColorScheme::surface);
        _editor->setMarginsBackgroundColor(surface);
        _editor->setMarginsForegroundColor(l.color(&colour::ColorScheme::onSurfaceVariant));
        _editor->setPaper(surface);
        _editor->setColor(l.color(&colour::ColorScheme::onSurface));
        QColor match = l.color(&colour::ColorScheme::tertiary);
        _editor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, EditorFindController::kMatchIndicator, match);
        // Alpha runs from 0 to 255: a faint fill here and a stronger outline below keep the
        // matched text readable.
        _editor->SendScintilla(QsciScintillaBase::SCI_INDICSETALPHA, EditorFindController::kMatchIndicator, 60);
        _editor->SendScintilla(QsciScintillaBase::SCI_INDICSETOUTLINEALPHA, EditorFindController::kMatchIndicator,
                               140);
    }
    if (_styledSize != _settings.fontSize) {
        _styledSize = _settings.fontSize;
        applyHighlight();
    }
    _editor->setMarginsFont(editorstyles::gutterFont(l, _editor->logicalDpiY()));
    // The margin is measured in the font just set, so the cached digit count is dropped to make
    // updateGutter() measure again.
    _gutterDigits = 0;
    updateGutter();
    _editor->setWrapMode(_settings.lineWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    // A wrapped line goes on at its own indentation.
    _editor->setWrapIndentMode(QsciScintilla::WrapIndentSame);
    if (_panel)
        _panel->setOptions({.readOnly = _options.readOnly,
                            .isMobile = _settings.isMobile,
                            .topInset = ui::appBarInset(this)});
}

void EditorView::updateGutter()
{
    // At least two digits, plus two more as padding: 9 lines reserve the width of "9999", 120
    // lines that of "99999". The width is set anew only when the digit count changes, as from 99
    // to 100 lines.
    const int digits = std::max(2, int(QString::number(_editor->lines()).size()));
    if (digits == _gutterDigits)
        return;
    _gutterDigits = digits;
    _editor->setMarginWidth(0, QString(digits + 2, QLatin1Char('9')));
}

void EditorView::applyHighlight()
{
    const ui::Look &l = look();
    const editorstyles::HighlightTheme theme = editorstyles::highlightTheme(l.scheme(), l.isDark(), _options.language);
    const QFont font = editorstyles::textFont(_settings.fontSize, _editor->logicalDpiY());
    const QColor text = theme.of(QStringLiteral("root")).color;
    _lexer->setDefaultPaper(theme.background);
    _lexer->setDefaultColor(text);
    _lexer->setDefaultFont(font);
    // Style -1 means all styles, so those missing from the table get the root look too; the loop
    // below then overrides the listed ones.
    _lexer->setPaper(theme.background, -1);
    _lexer->setColor(text, -1);
    _lexer->setFont(font, -1);
    for (const editorstyles::LexerStyleScope &entry : editorstyles::lexerStyleScopes(_options.language)) {
        const editorstyles::ScopeStyle style =
            entry.scope.isEmpty() ? theme.of(QStringLiteral("root")) : theme.of(entry.scope);
        // A fresh copy for each entry, so italic or bold does not carry over to the next style.
        QFont styled = font;
        styled.setItalic(style.italic);
        styled.setBold(style.bold);
        _lexer->setColor(style.hasColor() ? style.color : text, entry.style);
        _lexer->setPaper(theme.background, entry.style);
        _lexer->setFont(styled, entry.style);
    }
    // The editor's own styles (line numbers, the area past the text) take
    // the same paper.
    _editor->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, QsciScintillaBase::STYLE_DEFAULT, theme.background);
    _editor->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, QsciScintillaBase::STYLE_LINENUMBER,
                           theme.background);
}

void EditorView::updateCover()
{
    const bool loading = isLoading();
    // The second condition lets the constructor's first call through, when the cover has no child
    // yet.
    if (loading == _coverShown && _cover->child())
        return;
    _coverShown = loading;
    if (loading)
        _cover->setChild(new editorview::LoadingCover, QStringLiteral("cover"));
    else
        _cover->setChild(new QWidget, QStringLiteral("none"));
    // The cover stays above the editor after loading, so it must let the mouse through then; while
    // loading it blocks clicks.
    _cover->setAttribute(Qt::WA_TransparentForMouseEvents, !loading);
}

void EditorView::place()
{
    const QRect area = rect();
    _cover->setGeometry(area);
    if (_unavailable)
        _unavailable->setGeometry(area);
    if (!_editor)
        return;
    int top = topPadding();
    if (_findActive && _panel) {
        // The options come before preferredHeight(), so that the height is asked for with the
        // current inset and layout.
        _panel->setOptions({.readOnly = _options.readOnly,
                            .isMobile = _settings.isMobile,
                            .topInset = ui::appBarInset(this)});
        const int panelHeight = _panel->preferredHeight();
        _panel->setGeometry(0, 0, width(), panelHeight);
        top = panelHeight;
    }
    // The editor takes the rest below the panel: 600 high with a panel of 120 leaves 480. A view
    // shorter than the panel gives height 0, not a negative one.
    _editor->setGeometry(0, top, width(), std::max(0, height() - top));
    _editor->setVisible(!_error);
}

void EditorView::resizeEvent(QResizeEvent *)
{
    place();
}

void EditorView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), look().color(&colour::ColorScheme::surface));
}

void EditorView::lookChanged()
{
    updateStyles();
    place();
}

// Offers only what can act now: cut needs a selection and an editable document, copy a selection,
// paste an editable document. For an empty read-only document the list is empty and no menu opens.
QList<CommonPopupMenuItem> EditorView::contextMenuItems()
{
    QList<CommonPopupMenuItem> items;
    if (!_editor)
        return items;
    const AppLocalizations &texts = currentAppLocalizations();
    const bool selection = _editor->hasSelectedText();
    const bool readOnly = _editor->isReadOnly();
    const long start = _editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = _editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    // In an empty document both ends and the length are 0, so it counts as wholly selected and
    // "select all" is left out.
    const bool wholeSelected = start == 0 && end == _editor->length();
    // The actions live in the menu's route on the navigator, which can outlast the view, so each
    // checks the pointer when pressed.
    QPointer<EditorView> self(this);
    if (selection && !readOnly)
        items.append({.label = texts.cut(), .onPressed = [self] {
                          if (self)
                              self->copySelection(true);
                      }});
    if (selection)
        items.append({.label = texts.copy(), .onPressed = [self] {
                          if (self)
                              self->copySelection(false);
                      }});
    if (!readOnly)
        items.append({.label = texts.paste(), .onPressed = [self] {
                          if (self && self->_editor)
                              self->_editor->paste();
                      }});
    if (!wholeSelected)
        items.append({.label = texts.selectAll(), .onPressed = [self] {
                          if (self && self->_editor)
                              self->_editor->selectAll(true);
                      }});
    return items;
}

// Returns the pushed route, or null when there is nothing to offer or no navigator with a size to
// place it on.
CommonPopupRoute *EditorView::showContextMenu(QPointF globalPos)
{
    const QList<CommonPopupMenuItem> items = contextMenuItems();
    if (items.isEmpty())
        return nullptr;
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav || nav->size().isEmpty())
        return nullptr;
    // A second right click replaces the open menu instead of stacking another on it.
    if (_menu && _menu->isCurrent())
        nav->pop();
    // The menu's anchor is an empty rectangle at this point, in the navigator's coordinates.
    const QPointF point = nav->mapFromGlobal(globalPos);
    auto route = std::make_unique<CommonPopupRoute>(
        [point]() -> std::optional<QRectF> { return QRectF(point, QSizeF(0, 0)); }, modalBarrierLabels(),
        [items] { return new CommonPopupMenu(items, nullptr, 160, 280); },
        CommonPopupOptions{.placement = PopupPlacement::belowPoint, .modal = false});
    // The menu is not modal, so the editor can change beneath it. This record is taken before the
    // push, which may move the focus, and checkMenu() compares against it.
    _menuWatch = MenuWatch{
        .selectionStart = int(_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)),
        .selectionEnd = int(_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)),
        .version = _editVersion,
        .composition = _editor->preedit(),
        .hadFocus = _editor->hasFocus(),
    };
    _menu = static_cast<CommonPopupRoute *>(nav->pushRoute(std::move(route)));
    return _menu;
}

bool EditorView::focusInMenu() const
{
    QWidget *focus = QApplication::focusWidget();
    // Only meaningful while _menu is set, which checkMenu() makes sure of before it asks.
    return focus && CommonPopupRoute::of(focus) == _menu;
}

void EditorView::checkMenu()
{
    // A menu that is already closing must not be popped a second time.
    if (!_menu || !_editor || _menu->isClosing())
        return;
    // Any difference from the record closes the menu, since its items were chosen for that state.
    // Lost focus counts only if the editor had it when the menu opened and it did not move into
    // the menu.
    const bool moved =
        _menuWatch.selectionStart != int(_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART))
        || _menuWatch.selectionEnd != int(_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND))
        || _menuWatch.version != _editVersion || _menuWatch.composition != _editor->preedit()
        || (_menuWatch.hadFocus && !_editor->hasFocus() && !focusInMenu());
    // pop() takes the top route, so it is called only while the menu is that route.
    if (!moved || !_menu->isCurrent() || !_menu->navigator())
        return;
    _menu->navigator()->pop();
}

void EditorView::copySelection(bool cut)
{
    if (!_editor || !_editor->hasSelectedText())
        return;
    const QString selected = _editor->selectedText();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(selected);
    // Reads the text back, because setText() reports no failure. Returning here leaves the
    // selection in the document, so a failed cut loses nothing.
    if (clipboard->text() != selected) {
        showClipboardWriteFailed();
        return;
    }
    if (cut && !_editor->isReadOnly())
        _editor->removeSelectedText();
}

void EditorView::showClipboardWriteFailed()
{
    // A hidden view shows no message.
    if (!isVisible())
        return;
    BuildContextExtension::showNotifier(this, currentAppLocalizations().clipboardWriteFailed(), MessageLevel::error);
}
