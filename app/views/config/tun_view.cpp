/*
 * Describes a profile's two extra TUN keys to the generic override page and opens that page. One
 * key is a switch and the other a list of strings; each editor reads a member and writes through a
 * changed copy of the model. The key functions test for the list key and treat everything else as
 * the switch. None of the editors needs the store, so the field function is passed to the spec
 * directly.
 */
#include "app/views/config/tun_view.h"

#include "app/l10n/l10n.h"
#include "app/widgets/navigation/widgets_navigation.h"

#include "platform/ui/route/ui_navigation.h"

namespace {

using TK = TunOverrideKey;

std::unique_ptr<OverrideField<ProfileTun>> tunField(TunOverrideKey key)
{
    // The only key with a list editor. Its entries have a length limit of 64 and no validator.
    if (key == TK::excludeInterface) {
        return std::make_unique<ListOverrideField<ProfileTun>>(
            [](const ProfileTun &tun) { return tun.excludeInterface; },
            [](const ProfileTun &tun, const QStringList &value) {
                return tun.copyWith([&](ProfileTun &t) { t.excludeInterface = value; });
            },
            64);
    }
    // Serves whichever key is not the list one. A third key would land here and edit
    // disableIcmpForwarding unless it gets a branch of its own.
    return std::make_unique<ToggleOverrideField<ProfileTun>>(
        [](const ProfileTun &tun) { return tun.disableIcmpForwarding; },
        [](const ProfileTun &tun, const bool &value) {
            return tun.copyWith([&](ProfileTun &t) { t.disableIcmpForwarding = value; });
        });
}

} // namespace

QString tunKeyLabel(TunOverrideKey key, const AppLocalizations &texts)
{
    // The same two-way split as in the field function, so label, description and editor have to be
    // extended together.
    return key == TK::excludeInterface ? texts.excludeInterface() : texts.disableIcmpForwarding();
}

std::optional<QString> tunKeyDescription(TunOverrideKey key, const AppLocalizations &texts)
{
    return key == TK::excludeInterface ? texts.excludeInterfaceDesc() : texts.disableIcmpForwardingDesc();
}

TunOverrideSpec profileTunSpec(qint64 profileId)
{
    // Both keys share one section, so the section function ignores its key. With no quick edit
    // set, the spec offers no YAML form.
    return TunOverrideSpec{
        .target = {.store = profileTunStore(profileId),
                   .entries = profileEntriesText(),
                   .addEntry = profileAddEntryText(),
                   .description = profileDescriptionText(),
                   .issues = {}},
        .values = {TK::disableIcmpForwarding, TK::excludeInterface},
        .defaults = ProfileTun{},
        .title = [](const AppLocalizations &texts) { return texts.tun(); },
        .label = &tunKeyLabel,
        .description = &tunKeyDescription,
        .sectionOf = [](TunOverrideKey, const AppLocalizations &texts) { return texts.options(); },
        .illustration = NullStatusIllustration::tun,
        .fieldOf = &tunField,
        .quickEdit = std::nullopt,
    };
}

TunView::TunView(qint64 profileId, QWidget *parent)
    : OverrideView(profileTunSpec(profileId), parent)
{
}

void showProfileTun(QWidget *context, qint64 profileId)
{
    // The calling widget serves three purposes: finding the navigator, making the route and
    // parenting the page.
    ui::navigatorOf(context).pushRoute(BaseNavigator::routeOf(context, makeScreen<TunView>(profileId, context)));
}
