/*
 * Shows and saves the form of one profile, including a replacement of its file. The constructor
 * builds the rows the profile's type takes, and the first show starts reading the file's
 * information, which brings in the file row. Editing or uploading the file stores nothing yet:
 * both end in takePendingFile, which holds the bytes until Save. Save, and Confirm when leaving
 * with a pending file, run the same confirm coroutine, which validates, builds the edited profile
 * and carries out the step saveStep picks. The view can close during a wait, so coroutines reach
 * it through a QPointer tested afterwards.
 */
#include "app/views/profiles/edit_profile_view.h"
#include "app/icons/kit_glyphs.h"
#include "app/views/profiles/profiles_style.h"

#include "app/common/files/file_reading.h"
#include "app/common/files/profile_file.h"
#include "app/common/system/picker.h"
#include "app/screen_support/text_scale.h"
#include "app/l10n/l10n.h"
#include "app/editor/editor_page.h"
#include "app/actions/profiles_action.h"
#include "app/actions/setup_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/state/global_state.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/text/text.h"
#include "app/widgets/clock/wall_clock.h"
#include "platform/cells/task.h"
#include "platform/ui/look/ui_layout.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/focus/page_focus.h"
#include "platform/ui/route/pop_scope.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace editprofilepage {

// The file row's texts: the time (or "Unknown") under the title, the size
// and a chevron at the end.
QWidget *fileTile(const ProfileFileRowContent &content, std::function<void()> onTap)
{
    const AppLocalizations &texts = currentAppLocalizations();
    QWidget *subtitle = nullptr;
    if (content.modified) {
        auto *time = new LastUpdateTimeText;
        time->setContent({.lastUpdate = content.modified});
        subtitle = time;
    } else {
        subtitle = RowText::subtitle(texts.unknown());
    }
    auto *trailing = new QWidget;
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(RowText::subtitle(content.sizeText), 0, Qt::AlignVCenter);
    row->addWidget(new DisclosureIndicator, 0, Qt::AlignVCenter);
    return new ListItem({.title = RowText::title(texts.profile()),
                         .subtitle = subtitle,
                         .trailing = trailing,
                         .onTap = std::move(onTap)});
}

// The file editor's check: the core's verdict on the text. A refusal keeps
// the editor open with the verdict in a dialog; an accepted text closes it
// and is handed back.
QCoro::Task<> checkEditorText(std::shared_ptr<ProfilesAction> profiles, QPointer<QWidget> page, QString text)
{
    // Holds the action and the text by value, so the check does not depend on the editor page
    // staying open.
    auto validate = [profiles, text]() { return profiles->validateConfigWithData(text); };
    const SafeRunOptions asDialog{.silence = false};
    const std::optional<QString> verdict = co_await globalState().safeRun(validate, asDialog);
    // Without a verdict the editor stays as it is. An empty verdict means accepted; any other text
    // is the reason for the refusal.
    if (!verdict || !page)
        co_return;
    if (!verdict->isEmpty()) {
        const MessageDialog refusal{.text = *verdict, .title = currentAppLocalizations().tip(), .cancelable = false};
        const std::optional<bool> answer = co_await showMessageDialog(refusal);
        (void)answer;
        co_return;
    }
    // The text is the result of the page, which editProfileFile is waiting for.
    ui::safeNestedPop(page, text);
}

// Leaving the file editor with changes: a text equal to the cached one
// leaves at once; otherwise Confirm checks it (and closes the editor when
// the core accepts it) and anything else drops it.
QCoro::Task<bool> askToCache(std::shared_ptr<ProfilesAction> profiles, QPointer<QWidget> page, QString title,
                             QString text, std::optional<QString> cached)
{
    // With nothing cached the comparison is false, so the question is asked.
    if (cached == text)
        co_return true;
    const MessageDialog question{.text = currentAppLocalizations().hasCacheChange(), .title = title};
    const std::optional<bool> answer = co_await showMessageDialog(question);
    if (answer != true)
        co_return true;
    co_await checkEditorText(std::move(profiles), page, std::move(text));
    // The check has either closed the editor itself or left it open with the refusal, so the pop
    // that asked must not go on.
    co_return false;
}

QString fileRowKey(const ProfileFileRowContent &content)
{
    // Joins everything the row shows, with the time down to the millisecond, so two saves of equal
    // size within one second still get different keys.
    return content.sizeText + u'|'
           + (content.modified ? content.modified->toString(Qt::ISODateWithMs) : QStringLiteral("unknown"));
}

} // namespace editprofilepage

using namespace editprofilepage;

EditProfileView::EditProfileView(Profile profile, QWidget *parent)
    : Screen(parent)
    , _profile(std::move(profile))
    , _autoUpdate(_profile.autoUpdate)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const EditProfileFields start = editprofile::startFields(_profile);
    // The file counts as unknown here because its information is read only after the first show;
    // setFileInfo adds that row later.
    const EditProfileRows shown = editprofile::rowsFor(_profile.type, _autoUpdate, false);
    QPointer<EditProfileView> self(this);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(defaultEditProfile.sidePadding, 0, defaultEditProfile.sidePadding,
                               defaultEditProfile.bottomPadding);
    layout->setSpacing(qRound(NumExt::mAp(defaultEditProfile.rowGap)));

    // Each check runs only inside Save's validation; typing clears an error.
    auto checked = [self](std::optional<QString> (*check)(const QString &)) {
        return [self, check](const QString &text) -> std::optional<QString> {
            if (!self || !self->_checking)
                return std::nullopt;
            return check(text);
        };
    };

    _name = new TextFormField({.text = start.label,
                               .label = texts.name(),
                               .maxLength = editprofile::kNameMaxLength,
                               .action = FieldAction::next,
                               .validator = checked(&editprofile::checkName)});
    _form.add(_name);
    layout->addWidget(_name);

    // For a type without this row _url stays null. The key, the switch and the interval work the
    // same way, so code outside the constructor tests these pointers before use.
    if (shown.url) {
        _url = new TextFormField({.text = start.url,
                                  .label = texts.url(),
                                  .maxLength = editprofile::kUrlMaxLength,
                                  .minLines = 1,
                                  .maxLines = editprofile::kUrlMaxLines,
                                  .action = FieldAction::next,
                                  .validator = checked(&editprofile::checkUrl)});
        if (QWidget *editor = _url->editor())
            editor->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        _form.add(_url);
        layout->addWidget(_url);
    }

    if (shown.ageSecretKey) {
        _key = new SecretTextFormField({.text = start.ageSecretKey,
                                        .label = texts.ageSecretKey(),
                                        .hint = texts.optional(),
                                        .maxLines = editprofile::kKeyMaxLines,
                                        .action = FieldAction::next});
        _form.add(_key);
        layout->addWidget(_key);
    }

    if (shown.autoUpdate) {
        _autoUpdateRow = ListItem::toggle(RowText::title(texts.autoUpdate()), _autoUpdate, [self](bool on) {
            if (self)
                self->setAutoUpdate(on);
        });
        _autoUpdateSection = generateSectionV3({_autoUpdateRow});
        layout->addWidget(_autoUpdateSection);
        // Made even while automatic update is off and then only hidden, so a typed interval
        // survives switching off and on again.
        _interval = new TextFormField({.text = start.interval,
                                       .label = texts.autoUpdateInterval(),
                                       .maxLength = editprofile::kIntervalMaxLength,
                                       .inputRules = TextInputLimits::digitsOnly(editprofile::kIntervalMaxLength),
                                       .action = FieldAction::next,
                                       .validator = [self](const QString &text) -> std::optional<QString> {
                                           // Checked only while its row is shown.
                                           if (!self || !self->_checking || !self->_autoUpdate)
                                               return std::nullopt;
                                           return editprofile::checkInterval(text);
                                       }});
        if (QWidget *editor = _interval->editor())
            editor->setInputMethodHints(Qt::ImhDigitsOnly);
        _interval->setVisible(_autoUpdate);
        _form.add(_interval);
        layout->addWidget(_interval);
    }

    // The box stays empty and hidden until the information arrives. A custom profile gets no box,
    // which makes setFileInfo return at once.
    if (_profile.type != ProfileType::custom) {
        _fileBox = new FadeThroughBox(nullptr, Qt::AlignTop | Qt::AlignLeft);
        _fileBox->hide();
        layout->addWidget(_fileBox);
    }
    layout->addStretch(1);

    _list = new ScrollView;
    _list->setWidget(column);
    auto *scope = new ui::PageFocusScope(nullptr, this);
    _focusScope = scope;
    _scaffold = new CommonScaffold(scope, _list, CommonScaffoldContent{.title = texts.edit()});
    scope->setChild(_scaffold);
    // Fills in the Save button, which needs the scaffold made above.
    rebuildBar();

    // The answer of handlePop decides whether the page may go: true lets it leave, false keeps it.
    new ui::CommonPopScope(this, [self](QWidget *) -> QCoro::Task<bool> {
        if (!self)
            co_return true;
        co_return co_await self->handlePop();
    });
}

EditProfileView::~EditProfileView() = default;

// The action is fetched on the first show, so a view that was never shown has nothing to apply.
void EditProfileView::leaving()
{
    // Leaving applies the current profile again when its inputs changed.
    if (_setupAction)
        _setupAction->autoApplyProfile();
}

// A row this type does not have falls back to the stored value, so building the edited profile
// does not blank it.
EditProfileFields EditProfileView::fields() const
{
    return {.label = _name->text(),
            .url = _url ? _url->text() : _profile.url,
            .ageSecretKey = _key ? _key->text() : _profile.ageSecretKey,
            .autoUpdate = _autoUpdate,
            .interval = _interval ? _interval->text() : editprofile::startFields(_profile).interval};
}

EditProfileRows EditProfileView::rows() const
{
    return editprofile::rowsFor(_profile.type, _autoUpdate, _fileInfo.has_value());
}

void EditProfileView::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // A widget can be shown more than once, but the file information is to be loaded only the
    // first time.
    if (_started)
        return;
    _started = true;
    _setupAction = action(setupActionProvider);
    if (_profile.type != ProfileType::custom)
        cells::spawn(loadFileInfo(QPointer<EditProfileView>(this)), QStringLiteral("profile file info"));
}

void EditProfileView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The scope is sized by hand to fill the view, so this has to follow each resize.
    _focusScope->setGeometry(rect());
    // The form starts below the app bar, wherever the page sits.
    QLayout *layout = _list->widget()->layout();
    QMargins margins = layout->contentsMargins();
    const int top = qRound(ui::contentTopPadding(_list));
    // The constructor left the top margin at 0. The list is laid out again only when the value
    // differs, which spares that work on a resize that changes just the width or the height.
    if (margins.top() != top) {
        margins.setTop(top);
        layout->setContentsMargins(margins);
        _list->relayout();
    }
}

// While a save runs the button is built without a handler, so this has to be called after each
// change of _saving.
void EditProfileView::rebuildBar()
{
    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<EditProfileView> self(this);
    IconButtonData save{.glyph = kitglyphs::check(), .tooltip = texts.save()};
    if (!_saving)
        save.onPressed = Callback<void()>([self] {
            if (self)
                cells::spawn(self->handleConfirm(), QStringLiteral("save profile"));
        });
    _scaffold->setContent({.title = texts.edit(), .barActions = {save}});
}

void EditProfileView::setAutoUpdate(bool on)
{
    if (_autoUpdate == on)
        return;
    // This flag, not the state of the row, is what fields(), rows() and the interval's validator
    // read.
    _autoUpdate = on;
    if (_autoUpdateRow)
        _autoUpdateRow->setValue(on);
    if (_interval)
        _interval->setVisible(on);
}

void EditProfileView::setFileInfo(const FileInfo &info)
{
    // Equal information keeps the row that is already there; anything else builds a new one.
    if (!_fileBox || _fileInfo == info)
        return;
    _fileInfo = info;
    QPointer<EditProfileView> self(this);
    const ProfileFileRowContent content = editprofile::fileRowContent(info);
    const AppLocalizations &texts = currentAppLocalizations();
    // Wraps a member coroutine as a plain callback for the tile and the menu, which does nothing
    // once the view is gone.
    auto spawnIn = [self](QCoro::Task<> (EditProfileView::*run)(), const char *what) {
        return [self, run, what] {
            if (self)
                cells::spawn((self->*run)(), QString::fromLatin1(what));
        };
    };
    auto edit = spawnIn(&EditProfileView::editProfileFile, "edit profile file");
    auto upload = spawnIn(&EditProfileView::uploadProfileFile, "upload profile file");
    auto *region = new ContextMenuRegion(nullptr,
                                         QList<CommonPopupMenuItem>{{.label = texts.edit(), .onPressed = edit},
                                                                    {.label = texts.upload(), .onPressed = upload}},
                                         fileTile(content, edit));
    // Follows the newest row, since each change of the information replaces the region.
    _fileRow = region;
    QWidget *section = generateSectionV3({region});
    // The row spans the form's width inside the fading box.
    section->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _fileBox->setChild(section, fileRowKey(content));
    _fileBox->show();
}

QCoro::Task<> EditProfileView::loadFileInfo(QPointer<EditProfileView> self)
{
    // Copied before the first wait, because self may be null after it.
    const Profile profile = self->_profile;
    std::optional<FileInfo> info;
    try {
        const QString path = co_await profilefile::file(profile);
        // The lambda runs on a pool thread, so it takes only a copy of the path and touches
        // nothing of the view.
        QFuture<std::optional<FileInfo>> reading = QtConcurrent::run([path] { return getFileInfo(path); });
        info = co_await reading;
    } catch (...) {
        // Without its information the row stays hidden.
        co_return;
    }
    // A pending file already shows its own size and time.
    if (!self || !info || self->_pendingFile)
        co_return;
    self->setFileInfo(*info);
}

void EditProfileView::takePendingFile(QByteArray bytes)
{
    // Worked out before the move below, which takes the contents out of bytes.
    const FileInfo shown = editprofile::pendingFileInfo(bytes, WallClock::now());
    _pendingFile = std::move(bytes);
    // Updates a row that is already shown; a pending file does not bring the row in by itself.
    if (_fileInfo)
        setFileInfo(shown);
}

std::optional<QString> EditProfileView::editorStart() const
{
    // The last known editor text wins over the pending bytes, and having neither means that the
    // stored file must be loaded. An upload that is not valid UTF-8 clears the cached text, so the
    // editor then opens empty through the second case.
    if (_cachedText)
        return _cachedText;
    if (_pendingFile)
        return editprofile::uploadedText(*_pendingFile).value_or(QString());
    return std::nullopt;
}

void EditProfileView::close()
{
    ui::safeNestedPop(this);
}

QCoro::Task<bool> EditProfileView::handleConfirm()
{
    return confirm(QPointer<EditProfileView>(this));
}

// The result is true only when this call has closed the form. False covers a save already running,
// an invalid field, a file that was not accepted and a view that went away during the wait, even
// if the profile was stored in that last case.
QCoro::Task<bool> EditProfileView::confirm(QPointer<EditProfileView> self)
{
    if (self->_saving)
        co_return false;
    // The validators report errors only while this flag is set. It is cleared right after the pass
    // so that later typing removes an error instead of raising one.
    self->_checking = true;
    const bool valid = self->_form.validate();
    self->_checking = false;
    if (!valid)
        co_return false;

    cells::ProviderContainer &container = self->container();
    const std::shared_ptr<ProfilesAction> profiles = self->action(profilesActionProvider);
    // From here on the work uses copies, because the view may go away. The bytes saved are the
    // pending file as it was when Save began, whatever is picked meanwhile.
    const Profile stored = self->_profile;
    Profile edited = editprofile::editedProfile(stored, self->fields());
    const std::optional<QByteArray> pending = self->_pendingFile;

    switch (editprofile::saveStep(stored, edited, pending.has_value())) {
    case EditProfileSave::store:
        // Nothing is awaited between the validation and the close, so this step does not need the
        // _saving flag.
        profiles->putProfile(edited);
        self->close();
        co_return true;
    case EditProfileSave::storeAndDownload: {
        // Left running after the view has gone; its failure is a notice.
        cells::Clock *clock = &container.clock();
        // Captures the action, the clock and the edited profile, but not the view. This step makes
        // no putProfile call of its own; the edited profile goes to updateProfile after the delay.
        auto download = [profiles, clock, edited]() -> QCoro::Task<> {
            co_await clock->sleep(editprofile::kDownloadDelay);
            co_await profiles->updateProfile(edited);
        };
        cells::spawn(globalState().safeRun(download), QStringLiteral("update edited profile"));
        self->close();
        co_return true;
    }
    // Both file steps share the code below, where the presence of pending tells them apart.
    case EditProfileSave::recheckStoredFile:
    case EditProfileSave::savePendingFile:
        break;
    }

    // Set before the first wait, so a second Save during the question or the check returns at the
    // top.
    self->_saving = true;
    self->rebuildBar();
    if (editprofile::asksToStopAutoUpdate(edited, pending.has_value())) {
        const AppLocalizations &texts = currentAppLocalizations();
        const MessageDialog question{.text = texts.profileHasUpdate(), .title = texts.tip()};
        const std::optional<bool> answer = co_await showMessageDialog(question);
        // Only a clear yes turns automatic update off. Declining or dismissing the question leaves
        // it on, and the save goes on in either case.
        if (answer == true)
            edited.autoUpdate = false;
    }
    // The pending file, or, for a file profile's new key, its stored file
    // checked again with that key.
    auto check = [profiles, edited, pending]() -> QCoro::Task<Profile> {
        QByteArray bytes;
        if (pending) {
            bytes = *pending;
        } else {
            const QString path = co_await profilefile::file(edited);
            // A read that yields nothing is passed on as empty bytes, leaving the verdict to
            // saveProfileFile.
            bytes = (co_await readBytesFileTask(path)).value_or(QByteArray());
        }
        co_return co_await profiles->saveProfileFile(edited, std::move(bytes));
    };
    // Stays empty when the view closed during the question, in which case the check is not run and
    // nothing is stored.
    std::optional<Profile> saved;
    if (self)
        saved = co_await globalState().safeRun(check);
    // The new file is in place: its profile is stored even when the view
    // has gone meanwhile.
    if (saved)
        profiles->putProfile(*saved);
    if (!self)
        co_return false;
    // Reset for both outcomes, so a form whose file was not accepted can be saved again.
    self->_saving = false;
    self->rebuildBar();
    if (!saved)
        co_return false;
    self->close();
    co_return true;
}

QCoro::Task<bool> EditProfileView::handlePop()
{
    QPointer<EditProfileView> self(this);
    // Only a pending file raises the question; changed fields alone are dropped without one.
    if (!_pendingFile)
        co_return true;
    const AppLocalizations &texts = currentAppLocalizations();
    const MessageDialog question{.text = texts.fileIsUpdate(), .title = texts.tip()};
    const std::optional<bool> answer = co_await showMessageDialog(question);
    if (!self)
        co_return false;
    if (answer != true)
        co_return true;
    // Save closes the view when it succeeds.
    co_await confirm(self);
    // If the save did not succeed, the form stays open with its values and the pending file, so
    // nothing typed is lost.
    co_return false;
}

QCoro::Task<> EditProfileView::editProfileFile()
{
    // One editor at a time: a second tap while it opens does nothing.
    if (_editing)
        co_return;
    QPointer<EditProfileView> self(this);
    const Profile profile = _profile;
    const QString title = editprofile::fileEditorTitle(profile);
    EditorPageParams params{.title = title, .language = Language::yaml, .schema = EditorSchema::config};
    // A known starting text also becomes the cached text, the baseline askToCache compares with,
    // so leaving the editor unchanged asks nothing.
    if (const std::optional<QString> start = editorStart()) {
        params.content = *start;
        _cachedText = *start;
    } else {
        params.loader = [self, profile]() -> QCoro::Task<std::optional<QString>> {
            QString text;
            try {
                const QString path = co_await profilefile::file(profile);
                text = (co_await readTextFileTask(path)).value_or(QString());
            } catch (...) {
                // An unreadable file opens as the empty text.
            }
            // Makes the loaded text the baseline as well, unless a newer one was set while the
            // file was being read.
            if (self && !self->_cachedText)
                self->_cachedText = text;
            co_return text;
        };
    }
    const std::shared_ptr<ProfilesAction> profiles = action(profilesActionProvider);

    params.onSave = [profiles](QWidget *page, const QString &, const QString &content) -> std::optional<QCoro::Task<>> {
        return checkEditorText(profiles, QPointer<QWidget>(page), content);
    };
    params.onPop = [self, profiles](QWidget *page, const QString &title, const QString &content) {
        // Read at the moment of leaving rather than when the lambda is made, because the loader
        // sets the cached text only after the page has opened.
        const std::optional<QString> cached = self ? self->_cachedText : std::nullopt;
        return askToCache(profiles, QPointer<QWidget>(page), title, content, cached);
    };

    // Made under the view so that it finds the cells; the route takes it.
    auto *page = makeScreen<EditorPage>(std::move(params), this);
    // Set before the wait and cleared after it, which makes the test at the top hold for as long
    // as the editor is open.
    _editing = true;
    const std::optional<QString> text = co_await BaseNavigator::push<QString>(this, page);
    if (!self)
        co_return;
    self->_editing = false;
    // No text means the editor was left without an accepted change, so an earlier pending file
    // stays as it was.
    if (!text)
        co_return;
    // The accepted text is the new baseline, and its UTF-8 bytes wait for Save like an uploaded
    // file.
    self->_cachedText = *text;
    self->takePendingFile(text->toUtf8());
}

QCoro::Task<> EditProfileView::uploadProfileFile()
{
    QPointer<EditProfileView> self(this);
    auto pick = []() -> QCoro::Task<std::optional<QByteArray>> {
        const std::optional<PickedFile> file = co_await picker().pickerFile(PickKind::profile);
        if (!file)
            co_return std::nullopt;
        co_return co_await file->readBytes();
    };
    // Two levels of optional: the outer one is empty when the guarded run gave no result, the
    // inner one when no file was picked or it gave no bytes. Both leave the form unchanged.
    const std::optional<std::optional<QByteArray>> picked = co_await globalState().safeRun(pick);
    if (!self || !picked || !*picked)
        co_return;
    // The editor opens on the uploaded file from now on.
    self->_cachedText = editprofile::uploadedText(**picked);
    // The bytes are kept exactly as read, even when they are not valid text, so the check during
    // Save judges the real file.
    self->takePendingFile(**picked);
}

ContextMenuRegion *EditProfileView::fileRow() const
{
    return _fileRow;
}

QCoro::Task<> showEditProfile(QWidget *context, Profile profile)
{
    // The builder keeps its own profile and hands each view a copy, so it does not depend on the
    // caller's object.
    auto builder = [profile = std::move(profile)](QWidget *parent) -> QWidget * {
        return makeScreen<EditProfileView>(profile, parent);
    };
    // The form stores its changes itself, so the result of the page carries nothing the caller
    // needs.
    const std::optional<bool> ignored = co_await showExtend<bool>(context, std::move(builder));
    (void)ignored;
}
