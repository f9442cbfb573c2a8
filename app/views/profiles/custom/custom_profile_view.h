#pragma once

// The page on which the user composes a custom profile: titled with the
// profile's name, an Import menu (from a URL or a file) that fills the
// profile from a Clash configuration, and, once the profile's lists have
// loaded, the overview of its sections and its proxy groups below it
// (CustomProxyGroupsSection). Every screen below the page learns
// which profile it edits from the page's ProfileIdProvider.
//
// Leaving the page follows three rules. A profile made for this visit and
// left untouched is deleted again (at once when the user goes back, else
// when the page is left); a touched one that still has its first name is
// offered for renaming first; one whose profile, custom data or rules
// changed while the page was open is stamped and applied again. Every
// change is stored as it is made, so the program's end with the page open
// does none of this.
//
//   routes::editCustomProfile(card, profile);           // a stored profile
//   routes::addCustomProfile(sheet, label, replace);     // a new one
//   showCustomProfileSheet(card, profileId);             // in a sheet

#include "app/shell/screen.h"
#include "app/views/profiles/custom/custom_profile_content.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class Button;
class CommonPopupBox;
class CommonScaffold;
class CustomProfileOverview;
class CustomProxyGroupsSection;
class NullStatusSwitcher;
class ProfilesAction;
class ScrollView;
class SetupAction;

namespace ui {
class VStack;
} // namespace ui

class CustomProfileView : public Screen
{
public:
    CustomProfileView(qint64 profileId, bool isNew, QWidget *parent = nullptr);
    ~CustomProfileView() override;

    [[nodiscard]] qint64 profileId() const { return _profileId; }
    [[nodiscard]] bool isNew() const { return _isNew; }
    [[nodiscard]] bool isSettled() const { return _settled; }
    [[nodiscard]] bool isReady() const { return _ready; }
    [[nodiscard]] bool isImporting() const { return _importing; }

    // The Import menu's two entries.
    QCoro::Task<> importFromUrl();
    QCoro::Task<> importFromFile();

    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] Button *importButton() const { return _importButton; }
    [[nodiscard]] CommonPopupBox *importMenu() const { return _importMenu; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] CustomProfileOverview *overview() const { return _overview; }
    // The column of the overview and the groups section.
    [[nodiscard]] ui::VStack *column() const { return _column; }
    [[nodiscard]] CustomProxyGroupsSection *groups() const { return _groups; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void leaving() override;

private:
    using ReadBytes = std::function<QCoro::Task<QByteArray>()>;

    static QCoro::Task<> settle(QPointer<CustomProfileView> self);
    static QCoro::Task<> followRoute(QPointer<CustomProfileView> self);
    static QCoro::Task<> runImport(QPointer<CustomProfileView> self, ReadBytes read);
    static QCoro::Task<bool> nameBeforeLeaving(QPointer<CustomProfileView> self, QWidget *context);
    static QCoro::Task<> discardIfUntouched(QPointer<CustomProfileView> self);

    // Reads the actions and the profile and starts watching, once the page
    // is in its tree.
    void start();
    [[nodiscard]] bool untouched() const;
    void setImporting(bool importing);
    // Readiness, the snapshot and the frame, after a change.
    void refresh();
    // What leaving decides: delete on dispose and changed.
    void deactivate();
    void openTile(customprofile::Tile tile);

    qint64 _profileId;
    bool _isNew;
    std::shared_ptr<SetupAction> _setupAction;
    std::shared_ptr<ProfilesAction> _profilesAction;
    std::optional<Profile> _initialProfile;
    bool _started = false;
    bool _settled = false;
    bool _ready = false;
    bool _importing = false;
    bool _discarded = false;
    bool _deactivated = false;
    bool _deleteOnDispose = false;
    bool _changed = false;
    customprofile::PageState _state;
    customprofile::ProfileLists _lists;
    std::optional<customprofile::Inputs> _snapshot;

    CommonScaffold *_scaffold = nullptr;
    Button *_importButton = nullptr;
    CommonPopupBox *_importMenu = nullptr;
    std::function<void()> _openMenu;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_body = nullptr;
    ui::VStack *_column = nullptr;
    CustomProfileOverview *_overview = nullptr;
    CustomProxyGroupsSection *_groups = nullptr;
};

struct Routes;

// Fills the route entries of the editor: the editor of a stored profile
// (pushed, and in a sheet), the new custom profile of "Add profile", the
// rename dialog and the More screen.
void fillCustomProfileRoutes(Routes &table);

// The editor of a stored custom profile in a sliding sheet of its own
// pages; returns at once.
void showCustomProfileSheet(QWidget *context, qint64 profileId);
// A new custom profile labelled `label` and its editor: in place of the
// page of `context` when `replace`, else pushed.
void openNewCustomProfile(QWidget *context, const QString &label, bool replace);
// The editor of a stored custom profile, pushed.
void openCustomProfile(QWidget *context, qint64 profileId);
