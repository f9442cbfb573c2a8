/*
 * Collects the links of stored profiles as a set; profiles without a URL add nothing, and
 * duplicates fall together.
 */
#include "app/views/profiles/add_profile_content.h"

#include "app/providers/profiles.h"
#include "platform/cells/cells.h"

AddProfileContent addProfileContent(cells::Ref &ref)
{
    AddProfileContent content;
    for (const Profile &profile : ref.watch(profilesProvider))
        if (!profile.url.isEmpty())
            content.knownLinks.insert(profile.url);
    return content;
}
