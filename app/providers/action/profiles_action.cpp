/*
 * Defines the cell of the shared ProfilesAction and the bodies of its adding, updating, deleting
 * and validating commands, which throw std::logic_error through actionNotBuilt. Further methods of
 * the same class are defined in profiles_import.cpp and are reached through this same cell. No
 * body here reads its arguments or the container, so a call leaves the profiles as they were.
 */
#include "app/providers/action/profiles_action.h"

#include "app/providers/action/action_stub.h"
#include "app/models/profile.h"

// CustomProxiesAction reads this cell from its own container to reach proxyUsers.
const cells::Provider<std::shared_ptr<ProfilesAction>> profilesActionProvider{
    "profilesActionProvider", [](cells::Ref &ref) { return std::make_shared<ProfilesAction>(ref.container()); }, cells::Lifetime::keepAlive};

QCoro::Task<> ProfilesAction::addProfileFromLink(QString, AddProfileFromLinkOptions)
{
    actionNotBuilt("ProfilesAction::addProfileFromLink");
}

QCoro::Task<> ProfilesAction::addProfilesFromLinks(QStringList)
{
    actionNotBuilt("ProfilesAction::addProfilesFromLinks");
}

QCoro::Task<> ProfilesAction::addProfileFormFile()
{
    actionNotBuilt("ProfilesAction::addProfileFormFile");
}

QCoro::Task<> ProfilesAction::addProfileFormQrCode()
{
    actionNotBuilt("ProfilesAction::addProfileFormQrCode");
}

// No id comes back, not even a zero to test for; a caller meets the exception instead.
qint64 ProfilesAction::addCustomProfile(const QString &)
{
    actionNotBuilt("ProfilesAction::addCustomProfile");
}

void ProfilesAction::putProfile(const Profile &)
{
    actionNotBuilt("ProfilesAction::putProfile");
}

// Taking Profile by value needs its complete type in this definition, unlike putProfile, which
// takes a reference.
QCoro::Task<> ProfilesAction::updateProfile(Profile, UpdateProfileOptions)
{
    actionNotBuilt("ProfilesAction::updateProfile");
}

QCoro::Task<> ProfilesAction::autoUpdateProfiles()
{
    actionNotBuilt("ProfilesAction::autoUpdateProfiles");
}

QCoro::Task<> ProfilesAction::updateProfiles()
{
    actionNotBuilt("ProfilesAction::updateProfiles");
}

QCoro::Task<> ProfilesAction::deleteProfile(qint64)
{
    actionNotBuilt("ProfilesAction::deleteProfile");
}

QCoro::Task<> ProfilesAction::clearEffect(qint64)
{
    actionNotBuilt("ProfilesAction::clearEffect");
}

void ProfilesAction::updateCurrentSelectedMap(const QString &, const QString &)
{
    actionNotBuilt("ProfilesAction::updateCurrentSelectedMap");
}

void ProfilesAction::touchProfile(qint64)
{
    actionNotBuilt("ProfilesAction::touchProfile");
}

// An exception from here says nothing about the config, as it is raised before the text is looked
// at.
QCoro::Task<QString> ProfilesAction::validateConfigWithData(QString)
{
    actionNotBuilt("ProfilesAction::validateConfigWithData");
}
