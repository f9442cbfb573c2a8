#pragma once

// The commands on profiles: adding them from a subscription link, share
// links, a file or a QR code, updating, storing and deleting them, the
// current profile's proxy choices, and, for custom profiles, the import of
// a configuration file and the questions the editor asks before it deletes
// something.
//
// The object holds no data: the profile list, the current profile and the
// update markers are cells; it only keeps the line of updates of each
// profile, so that one profile is updated once at a time. A changed profile
// that is in use is applied again through the setup action. A command that
// awaits goes on only while the container still holds the object.
//
// Options that hold texts are named in a local before the `co_await` of the
// call: GCC 12 destroys such a temporary twice there.

#include "platform/cells/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The reading of a configuration file for a custom profile, made by the
// custom-profile import reader of the derived state.
struct CustomProfileImport;
struct Profile;
struct ProfileUpdateLine;

struct AddProfileFromLinkOptions
{
    // None or blank: the label comes from the download (or the proxies).
    std::optional<QString> label;
    // For an age-encrypted subscription; unused for a share link.
    QString ageSecretKey;
};

struct UpdateProfileOptions
{
    // Mark the profile as updating while the update runs.
    bool showLoading = false;
};

class ProfilesAction : public std::enable_shared_from_this<ProfilesAction>
{
public:
    explicit ProfilesAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ProfilesAction() = default;
    ProfilesAction(const ProfilesAction &) = delete;
    ProfilesAction &operator=(const ProfilesAction &) = delete;

    // Adding. The adding commands show the profiles page and report their
    // failures themselves (busy flag, dialog or notices); none raises.

    // A subscription URL (asking for an age key when the file needs one) or
    // one share link.
    [[nodiscard]] virtual QCoro::Task<> addProfileFromLink(QString link, AddProfileFromLinkOptions options = {});
    // One profile per URL and one for all share links together, four at a
    // time; the failed entries are listed together.
    [[nodiscard]] virtual QCoro::Task<> addProfilesFromLinks(QStringList links);
    [[nodiscard]] virtual QCoro::Task<> addProfileFormFile();
    [[nodiscard]] virtual QCoro::Task<> addProfileFormQrCode();
    // An empty custom profile; its id.
    [[nodiscard]] virtual qint64 addCustomProfile(const QString &label);
    // Stores the profile and makes it current when none is.
    virtual void putProfile(const Profile &profile);
    // Stores the list in the given order (the sort sheet's Save).
    virtual void reorderProfiles(const QList<Profile> &profiles);

    // Updating.

    // Stores the profile as given, downloads and checks its file, stores it
    // again and applies it when it is in use. Raises the update's failure;
    // the profile stays stored as given. While another update of the same
    // profile runs, this one waits for it to end (marked already when
    // `showLoading`), then runs.
    [[nodiscard]] virtual QCoro::Task<> updateProfile(Profile profile, UpdateProfileOptions options = {});
    // Every URL profile whose automatic update is due, one after another;
    // failures are logged. Never raises. One that is being updated is
    // waited for and then taken only when it is still due.
    [[nodiscard]] virtual QCoro::Task<> autoUpdateProfiles();
    // Every URL profile, one after another, each marked; stops at and raises
    // the first failure.
    [[nodiscard]] virtual QCoro::Task<> updateProfiles();

    // Removing.

    // Removes the row, the file and the core's state; another profile becomes
    // current, or the proxy stops when none is left.
    [[nodiscard]] virtual QCoro::Task<> deleteProfile(qint64 id);
    // Removes the profile's file and asks the core to forget the profile.
    // Never raises.
    [[nodiscard]] virtual QCoro::Task<> clearEffect(qint64 id);

    // The current profile and single fields.

    // Makes the profile current: the one way to choose a profile (the
    // profiles page's cards and the dashboard's picker).
    virtual void selectProfile(qint64 id);
    // No write without a current profile or when the group already maps to
    // the proxy.
    virtual void updateCurrentSelectedMap(const QString &groupName, const QString &proxyName);
    // Sets the profile's update time to now; nothing for an unknown id.
    virtual void touchProfile(qint64 id);
    // "" when the text is a valid configuration, else the core's message.
    [[nodiscard]] virtual QCoro::Task<QString> validateConfigWithData(QString text);
    // Checks `bytes` as the profile's new file through the core (decrypting
    // them with the profile's key, reading a list of proxies) and puts them
    // in place of its file; gives the profile with its update time now.
    // Stores no profile. A refusal raises the core's text and leaves the
    // file as it was.
    [[nodiscard]] virtual QCoro::Task<Profile> saveProfileFile(Profile profile, QByteArray bytes);

    // Custom profiles.

    // Reads a configuration file for the custom profile `profileId` on a
    // worker thread; an unreadable file or entry raises a MessageException
    // with the text to show.
    [[nodiscard]] virtual QCoro::Task<CustomProfileImport> readCustomImport(qint64 profileId, QByteArray bytes);
    // Stores what was read into the profile at once, then downloads the new
    // providers four at a time; the failed downloads are listed together.
    [[nodiscard]] virtual QCoro::Task<> importCustomProfile(qint64 profileId, CustomProfileImport data);
    // The profiles that use `profile` as a proxy provider; none for a custom
    // profile.
    [[nodiscard]] virtual QCoro::Task<QList<Profile>> providerUsers(Profile profile);
    // The custom profiles that still use one of the custom proxies named.
    [[nodiscard]] virtual QCoro::Task<QList<Profile>> proxyUsers(QSet<QString> names);
    // The names of the groups among `groupIds` of the profile that something
    // not being deleted with them still refers to.
    [[nodiscard]] virtual QCoro::Task<QSet<QString>> groupsInUse(qint64 profileId, QSet<qint64> groupIds);

private:
    // Waits for the running update of the profile, then updates it: as
    // given, or, `onlyWhileDue`, as listed then and only when still due.
    [[nodiscard]] QCoro::Task<> _updateInTurn(Profile profile, bool onlyWhileDue, UpdateProfileOptions options);

    cells::ProviderContainer &_container;
    // The updates of a profile that run or wait, by profile id; a line goes
    // when its last update has ended.
    QHash<qint64, std::shared_ptr<ProfileUpdateLine>> _updateLines;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ProfilesAction>> profilesActionProvider;

// Closes every screen above the root navigator's first one, run before the
// profiles page is shown. The root installs it, as state code does not reach
// the navigator; none: nothing closes.
void setCloseScreensAboveRoot(std::function<void()> close);
