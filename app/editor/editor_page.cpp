/*
 * Runs the editor screen: a title field in the bar, the text view below it, and the actions that
 * undo, search, save and change the view's settings. Title edits, text edits and the undo history
 * lead to syncBarState, which rebuilds the bar only when its state differs. The text comes from
 * the parameters or, after the first show, from an asynchronous loader; until that is done the
 * page does not count as changed. Saving, loading and popping may outlast the page, so they check
 * a guarded pointer after they wait.
 */
#include "app/editor/editor_page.h"
#include "app/icons/kit_glyphs.h"

#include "app/l10n/l10n.h"
#include "app/editor/editor_page_content.h"
#include "app/editor/editor_styles.h"
#include "app/editor/editor_view.h"
#include "app/actions/settings_action.h"
#include "app/state/global_state.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/actions.h"
#include "app/widgets/scaffold/scaffold.h"
#include "platform/cells/task.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/pop_scope.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>

namespace editorpage {

// The title in the app bar: one line of at most 64 characters in the large
// title style, without a border, "Unnamed" while empty.
class TitleField final : public ui::View
{
public:
    TitleField(const QString &text, bool editable, QWidget *parent)
        : View(parent)
        , _line(new QLineEdit(this))
    {
        _line->setFrame(false);
        _line->setMaxLength(EditorPage::kTitleMaxLength);
        _line->setText(text.left(EditorPage::kTitleMaxLength));
        _line->setReadOnly(!editable);
        _line->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
        // setText leaves the cursor at the end; at 0 a long title shows its start.
        _line->setCursorPosition(0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    [[nodiscard]] QLineEdit *line() const { return _line; }

    [[nodiscard]] QSize sizeHint() const override
    {
        return {240, _line->fontMetrics().height() + 8};
    }

protected:
    void resizeEvent(QResizeEvent *) override { _line->setGeometry(rect()); }

    void lookChanged() override
    {
        const ui::Look &l = look();
        editorstyles::styleLineEdit(_line, l, l.textTheme().titleLarge);
        _line->setPlaceholderText(currentAppLocalizations().unnamed());
        // The new style can change the font's height, on which sizeHint depends, so the layout has
        // to ask again.
        updateGeometry();
    }

private:
    QLineEdit *_line;
};

// Takes every pointer press over the body while a save runs.
class PointerBlocker final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }
    void contextMenuEvent(QContextMenuEvent *event) override { event->accept(); }
};

// Only a carriage return followed by a line feed becomes a line feed; a lone carriage return
// stays.
QString normalised(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace editorpage

// Without an explicit choice the page is read-only when there is no save callback. The title box
// must exist before the scaffold takes it. The blocker is a child of the view, so it leaves the
// bar free.
EditorPage::EditorPage(EditorPageParams params, QWidget *parent)
    : Screen(parent)
    , _params(std::move(params))
    , _readOnly(_params.readOnly.value_or(!_params.onSave))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *title = new editorpage::TitleField(_params.title, _params.titleEditable, this);
    _titleBox = title;
    connect(title->line(), &QLineEdit::textChanged, this, [this] { syncBarState(); });
    _undo.onChanged = [this] { syncBarState(); };
    // The view and its editor report to the history as they go, with the
    // other children: by then the bar hears nothing.
    lifetime().add([this] { _undo.onChanged = nullptr; });

    _view = new EditorView({.content = _params.loader ? std::nullopt : original(),
                            .language = _params.language,
                            .schema = _params.schema,
                            .readOnly = _readOnly,
                            .undoController = &_undo,
                            .onReady = [this] { handleReady(); },
                            .onChanged = [this] {
                                if (_ready)
                                    syncBarState();
                            }});
    _scaffold = new CommonScaffold(this, _view, CommonScaffoldContent{.titleWidget = _titleBox});
    _blocker = new editorpage::PointerBlocker(_view);
    _blocker->hide();
    _popScope = new ui::CommonPopScope(this, [this](QWidget *) { return handlePop(); });

    // The context lets a shortcut work while the focus is in the title or the editor. Save does
    // not repeat, so a held key asks once.
    auto addShortcut = [this](QKeySequence keys, bool repeat, std::function<void()> run) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(repeat);
        connect(shortcut, &QShortcut::activated, this, std::move(run));
    };
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), false, [this] { handleSave(); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), true, [this] { handleSearch(false); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), true, [this] { handleSearch(true); });

    // The settings go into members first, because menuItems reads them when the bar is rebuilt.
    watch().part([this](cells::Ref &ref) {
        const EditorPageContent content = editorPageContent(ref);
        _fontSize = content.fontSize;
        _lineWrap = content.lineWrap;
        _view->setSettings({.fontSize = _fontSize, .lineWrap = _lineWrap, .isMobile = content.isMobile});
        rebuildBar();
    });
}

EditorPage::~EditorPage() = default;

// Without an original, as before the loader is done, nothing counts as changed, so handleSave does
// not call its callback and handlePop lets the page go.
bool EditorPage::isDirty() const
{
    if (!original())
        return false;
    if (_view->isModified())
        return true;
    return title() != _params.title;
}

QString EditorPage::title() const
{
    return titleField()->text();
}

// Before the view has an editor the original stands in, so saving a changed title alone still
// passes the full text.
QString EditorPage::content() const
{
    if (_view->hasEditor())
        return _view->content();
    return original().value_or(QString());
}

QLineEdit *EditorPage::titleField() const
{
    return static_cast<editorpage::TitleField *>(_titleBox)->line();
}

// With a loader the content in the parameters is ignored, and there is no original until load has
// stored one.
std::optional<QString> EditorPage::original() const
{
    if (_params.loader)
        return _loadedContent;
    if (!_params.content)
        return std::nullopt;
    return editorpage::normalised(*_params.content);
}

EditorBarState EditorPage::currentBarState() const
{
    return {.canRedo = _undo.canRedo(),
            .canUndo = _undo.canUndo() || _view->hasComposition(),
            .isDirty = isDirty()};
}

void EditorPage::syncBarState()
{
    const EditorBarState next = currentBarState();
    if (next == _barState)
        return;
    _barState = next;
    rebuildBar();
}

// Rebuilds without comparing, since the search button depends on the find controller, which the
// compared state does not hold; syncBarState could skip the rebuild.
void EditorPage::handleReady()
{
    _ready = true;
    _barState = currentBarState();
    rebuildBar();
}

bool EditorPage::canSearch() const
{
    return _view->findController() != nullptr;
}

// The callbacks hold a guarded pointer, as an entry may be pressed after the page has gone. Undo
// and redo follow `_barState`, which must be current before the call; a null callback marks them
// unavailable.
QList<CommonPopupMenuItem> EditorPage::menuItems() const
{
    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<EditorPage> self(const_cast<EditorPage *>(this));
    QList<CommonPopupMenuItem> items;
    items.append({.label = texts.undo(), .onPressed = _barState.canUndo ? std::function<void()>([self] {
                                                          if (self)
                                                              self->_undo.undo();
                                                      })
                                                                        : nullptr});
    items.append({.label = texts.redo(), .onPressed = _barState.canRedo ? std::function<void()>([self] {
                                                          if (self)
                                                              self->_undo.redo();
                                                      })
                                                                        : nullptr});
    QList<CommonPopupMenuItem> sizes;
    const std::pair<EditorFontSize, QString> choices[] = {{EditorFontSize::standard, texts.standard()},
                                                          {EditorFontSize::large, texts.large()},
                                                          {EditorFontSize::extraLarge, texts.extraLarge()}};
    for (const auto &[size, label] : choices)
        sizes.append({.label = label,
                      .onPressed =
                          [self, size = size] {
                              if (self)
                                  self->action(settingsActionProvider)->setEditorFontSize(size);
                          },
                      .checked = size == _fontSize});
    items.append({.label = texts.fontSize(), .children = sizes});
    items.append({.label = texts.lineWrap(),
                  .onPressed =
                      [self] {
                          if (self)
                              self->action(settingsActionProvider)->toggleEditorLineWrap();
                      },
                  .checked = _lineWrap});
    return items;
}

// Callers update `_barState`, `_saving` and the settings first, because the whole bar is made from
// them. Search has no callback until the view has a find controller. Save can be pressed only with
// unsaved changes and no save running.
void EditorPage::rebuildBar()
{
    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<EditorPage> self(this);
    CommonScaffoldContent content;
    content.titleWidget = _titleBox;
    IconButtonData search{.glyph = kitglyphs::search(), .tooltip = texts.search()};
    if (canSearch())
        search.onPressed = Callback<void()>([self] {
            if (self)
                self->handleSearch(false);
        });
    content.barActions.append(search);
    if (_params.onSave) {
        IconButtonData save{.glyph = kitglyphs::check(), .tooltip = texts.save()};
        if (_barState.isDirty && !_saving)
            save.onPressed = Callback<void()>([self] {
                if (self)
                    self->handleSave();
            });
        content.barActions.append(save);
    }
    content.menuItems = menuItems();
    _scaffold->setContent(std::move(content));
}

void EditorPage::handleSave()
{
    if (!_params.onSave || _readOnly || _saving)
        return;
    // Composed text is committed before the check and the call, or the characters typed last would
    // be missing from both.
    _view->commitComposition();
    if (!isDirty())
        return;
    // Routes above the page are closed before the callback runs, so a route that the callback
    // opens is not closed with them.
    ui::Route *route = ui::Route::of(this);
    if (route && !route->isCurrent() && route->navigator())
        route->navigator()->popUntil([route](const ui::Route &r) { return &r == route; });
    std::optional<QCoro::Task<>> pending = _params.onSave(this, title(), content());
    if (!pending)
        return;
    // Set before the bar is rebuilt, which disables the save button through it. The blocker gets
    // its geometry here because resizeEvent updates it only while it is visible.
    _saving = true;
    _blocker->setGeometry(_view->rect());
    _blocker->raise();
    _blocker->show();
    rebuildBar();
    cells::spawn(awaitSave(QPointer<EditorPage>(this), std::move(*pending)), QStringLiteral("editor save"));
}

// The page may be destroyed while the save runs, so it comes as a guarded pointer. A failed save
// ends like a finished one: the button and the body come back.
QCoro::Task<> EditorPage::awaitSave(QPointer<EditorPage> self, QCoro::Task<> pending)
{
    try {
        co_await std::move(pending);
    } catch (...) {
        // The callback reports its own failure; the page only stops saving.
    }
    if (!self)
        co_return;
    self->_saving = false;
    self->_blocker->hide();
    self->rebuildBar();
}

void EditorPage::handleSearch(bool replace)
{
    _view->search(replace && !_readOnly);
}

// True lets the pop go on: at once without a callback or without changes, otherwise as the
// callback answers. The guarded pointer is made before the wait; if the page goes meanwhile, the
// answer is false.
QCoro::Task<bool> EditorPage::handlePop()
{
    QPointer<EditorPage> self(this);
    _view->commitComposition();
    if (!_params.onPop || !isDirty())
        co_return true;
    const bool allowed = co_await _params.onPop(this, title(), content());
    co_return allowed && self;
}

// Only the first show starts the loader. Each show takes the focus, which the page's shortcuts
// need.
void EditorPage::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    if (_loadStarted || !_params.loader)
        return;
    _loadStarted = true;
    cells::spawn(load(QPointer<EditorPage>(this)), QStringLiteral("editor load"));
}

void EditorPage::resizeEvent(QResizeEvent *)
{
    _scaffold->setGeometry(rect());
    if (_blocker->isVisible())
        _blocker->setGeometry(_view->rect());
}

QCoro::Task<> EditorPage::load(QPointer<EditorPage> self)
{
    co_await ui::whenRouteSettled(self);
    if (!self)
        co_return;
    auto loader = self->_params.loader;
    // A failure once the page has gone is dropped without a word.
    auto guarded = [loader, self]() -> QCoro::Task<std::optional<QString>> {
        try {
            co_return co_await loader();
        } catch (...) {
            if (!self)
                co_return std::nullopt;
            throw;
        }
    };
    const std::optional<std::optional<QString>> result =
        co_await globalState().safeRun(guarded, SafeRunOptions{.silence = false});
    if (!self)
        co_return;
    // The outer optional is empty when the run gave no result, the inner one when the loader had
    // no text; either way the page closes. An empty string is neither and opens as an empty
    // document.
    if (!result || !*result) {
        self->closeSelf();
        co_return;
    }
    // Stored before the view gets the text, since a change reported by the view leads to isDirty,
    // which needs the original.
    self->_loadedContent = editorpage::normalised(**result);
    self->_view->setContent(self->_loadedContent);
    self->syncBarState();
}

// Does nothing for a page without a route or a navigator. The motion scope lives until the
// function ends, so it covers both ways of popping.
void EditorPage::closeSelf()
{
    ui::Route *route = ui::Route::of(this);
    if (!route || !route->navigator())
        return;
    ui::Navigator *navigator = route->navigator();
    ui::MotionScope instant(true);
    if (route->isCurrent())
        navigator->pop();
    else
        navigator->popUntil([route, navigator](const ui::Route &r) {
            const std::vector<ui::Route *> routes = navigator->routes();
            for (size_t i = 1; i < routes.size(); ++i)
                if (routes[i] == route)
                    return &r == routes[i - 1];
            return false;
        });
}
