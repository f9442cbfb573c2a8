#pragma once

// The form that edits one file or subscription profile: its name, URL, age
// secret key, automatic update and interval, and its file, which the file
// editor changes as text or an upload replaces. Nothing is stored before
// Save; a new file is put in place only once the core has accepted it, and
// a file that is still pending when the user leaves is asked about. The
// current profile is applied again, when its inputs changed, as the view
// is left, saved or not.
//
//   cells::spawn(showEditProfile(card, profile), QStringLiteral("edit profile"));

#include "app/models/file_info.h"
#include "app/models/profile.h"
#include "app/shell/screen.h"
#include "app/views/profiles/edit_profile_content.h"
#include "app/widgets/inputs/input.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class CommonScaffold;
class ContextMenuRegion;
class FadeThroughBox;
class ListItem;
class ScrollView;
class SetupAction;

class EditProfileView : public Screen
{
public:
    explicit EditProfileView(Profile profile, QWidget *parent = nullptr);
    ~EditProfileView() override;

    [[nodiscard]] const Profile &profile() const { return _profile; }
    // The form's texts and switch now.
    [[nodiscard]] EditProfileFields fields() const;
    [[nodiscard]] EditProfileRows rows() const;

    // Save: checks the fields, then stores as the fields ask; true when the
    // view closed.
    QCoro::Task<bool> handleConfirm();
    // The pop guard: whether the view may leave now.
    QCoro::Task<bool> handlePop();
    // The file row's tap and its two menu entries.
    QCoro::Task<> editProfileFile();
    QCoro::Task<> uploadProfileFile();

    // Bytes that Save checks and puts in place; none until an edit or an
    // upload.
    [[nodiscard]] const std::optional<QByteArray> &pendingFile() const { return _pendingFile; }
    // The text the file editor starts from; none until it first opens.
    [[nodiscard]] const std::optional<QString> &cachedText() const { return _cachedText; }
    // None until the file was read.
    [[nodiscard]] const std::optional<FileInfo> &fileInfo() const { return _fileInfo; }

    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] TextFormField *nameField() const { return _name; }
    [[nodiscard]] TextFormField *urlField() const { return _url; }
    [[nodiscard]] SecretTextFormField *keyField() const { return _key; }
    [[nodiscard]] ListItem *autoUpdateRow() const { return _autoUpdateRow; }
    [[nodiscard]] TextFormField *intervalField() const { return _interval; }
    // The file row's menu region; null while the row is not shown.
    [[nodiscard]] ContextMenuRegion *fileRow() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaving() override;

private:
    static QCoro::Task<bool> confirm(QPointer<EditProfileView> self);
    static QCoro::Task<> loadFileInfo(QPointer<EditProfileView> self);
    // The text the file editor opens with: the cached text, the pending
    // file's, or the stored file's.
    [[nodiscard]] std::optional<QString> editorStart() const;
    void setAutoUpdate(bool on);
    void setFileInfo(const FileInfo &info);
    void takePendingFile(QByteArray bytes);
    void rebuildBar();
    void close();

    Profile _profile;
    std::shared_ptr<SetupAction> _setupAction;
    bool _autoUpdate;
    // While set, the field checks run: only Save checks the form.
    bool _checking = false;
    bool _saving = false;
    bool _started = false;
    // The file editor is open.
    bool _editing = false;
    std::optional<QString> _cachedText;
    std::optional<QByteArray> _pendingFile;
    std::optional<FileInfo> _fileInfo;
    TextForm _form;

    CommonScaffold *_scaffold = nullptr;
    QWidget *_focusScope = nullptr;
    ScrollView *_list = nullptr;
    TextFormField *_name = nullptr;
    TextFormField *_url = nullptr;
    SecretTextFormField *_key = nullptr;
    QWidget *_autoUpdateSection = nullptr;
    ListItem *_autoUpdateRow = nullptr;
    TextFormField *_interval = nullptr;
    FadeThroughBox *_fileBox = nullptr;
    QPointer<ContextMenuRegion> _fileRow;
};

// Opens the form for `profile` in an extended sheet (a side sheet on wide
// windows, a page on narrow ones); completes when it has closed.
QCoro::Task<> showEditProfile(QWidget *context, Profile profile);
