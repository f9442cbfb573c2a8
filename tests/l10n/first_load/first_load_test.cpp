#include "app/l10n/l10n.h"

#include "app/foundation/text/message_lookup.h"
#include "app/l10n/intl/catalogue_lookup.h"
#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"

#include <gtest/gtest.h>

namespace {

// One process from its start: the steps depend on the state the earlier ones
// leave, so they run as one case.
TEST(FirstLoad, FromProcessStartToTheFirstLoads)
{
    // Nothing loaded: the placeholder answers the accessors' own English.
    ASSERT_EQ(intl::messageLookup(), nullptr);
    EXPECT_EQ(intl::currentLocaleName(), QStringLiteral("en_US"));
    const AppLocalizations &l10n = currentAppLocalizations();
    EXPECT_EQ(l10n.file(), QStringLiteral("File"));
    EXPECT_EQ(l10n.itemsCount(1), QStringLiteral("1 item"));
    EXPECT_EQ(l10n.itemsCount(2), QStringLiteral("2 items"));
    EXPECT_TRUE(l10n.disclaimerDesc().startsWith(QStringLiteral("Before using Brannock")));
    EXPECT_EQ(lookupMessage(QStringLiteral("file")), QStringLiteral("file"));
    EXPECT_EQ(intl::findExact(QStringLiteral("ja")), intl::findExact(QStringLiteral("ja")));

    // Japanese set up without a load: the registry exists, and the unset
    // locale name (en_US) finds no catalogue in it.
    ASSERT_TRUE(intl::initializeMessages(QStringLiteral("ja")));
    EXPECT_EQ(intl::messageLookup()->localeNames(), QStringList{"ja"});
    EXPECT_TRUE(l10n.disclaimerDesc().startsWith(QStringLiteral("Before using Brannock")));

    // Loading English under that same name must not keep the empty answer
    // looked up before.
    AppLocalizations::load(Locale(QStringLiteral("en"), QStringLiteral("US")));
    EXPECT_EQ(intl::messageLookup()->localeNames(), (QStringList{"en", "ja"}));
    EXPECT_TRUE(l10n.disclaimerDesc().startsWith(QStringLiteral("Before using the Larkmoor client")));
    EXPECT_EQ(lookupMessage(QStringLiteral("file")), QStringLiteral("File"));
}

} // namespace
