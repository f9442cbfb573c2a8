/*
 * Checks the general page's content without building a widget: which rows stand in which section,
 * what a section's footer says and which subtitle a row gets from the settings. Three of the tests
 * call plain functions with values made by hand, and two of those need the English texts loaded
 * first. The last takes the longer way, from a JSON document to a Config and through a cells
 * container to a GeneralContent, so it also covers how missing keys turn into defaults.
 */
#include "app/views/config/general_content.h"

#include "app/l10n/l10n.h"
#include "app/models/config.h"
#include "app/foundation/records/json.h"

#include <nlohmann/json.hpp>
#include "app/providers/settings_cells.h"
#include "app/widgets/core_options/config_item.h"

#include "platform/cells/cells.h"

#include <gtest/gtest.h>

namespace generalcontenttest {

using R = GeneralRowId;

// Loads the English texts on construction; texts() then reads the app's current localisation,
// which is global and not held here. A test therefore makes its instance before it asks for a
// title, footer or subtitle.
struct English
{
    English() { (void)AppLocalizations::load(Locale(QStringLiteral("en"))); }
    const AppLocalizations &texts() const { return currentAppLocalizations(); }
};

TEST(GeneralContent, SectionsPlaceTheRowsTheTwoValuesAdd)
{
    struct Case
    {
        bool authentication;
        bool controller;
        QList<GeneralRowId> inbound;
    };
    // The four cases are the full table of the two flags. The controller adds its secret directly
    // below its own row, and authentication adds account and password at the end, so the section
    // has 4, 6, 5 or 7 rows.
    const Case cases[] = {
        {false, false, {R::port, R::allowLan, R::externalController, R::authentication}},
        {true, false, {R::port, R::allowLan, R::externalController, R::authentication, R::account, R::password}},
        {false, true, {R::port, R::allowLan, R::externalController, R::controllerSecret, R::authentication}},
        {true, true,
         {R::port, R::allowLan, R::externalController, R::controllerSecret, R::authentication, R::account,
          R::password}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.authentication << c.controller);
        const QList<GeneralSection> sections = generalSections(c.authentication, c.controller);
        ASSERT_EQ(sections.size(), 6);
        EXPECT_EQ(sections.at(2).id, GeneralSectionId::inbound);
        EXPECT_EQ(sections.at(2).rows, c.inbound);
        // The other sections never change.
        QList<GeneralSection> fixed = sections;
        // Index 2 is the inbound section, checked just above. With it taken out of both lists the
        // rest must be equal, ids, rows and order alike, whatever the flags are.
        fixed.removeAt(2);
        QList<GeneralSection> plain = generalSections(false, false);
        plain.removeAt(2);
        EXPECT_EQ(fixed, plain);
    }
    EXPECT_EQ(generalSections(false, false).at(0).rows,
              (QList<GeneralRowId>{R::autoLaunch, R::silentLaunch, R::autoRun, R::onDemand, R::minimizeOnExit}));
}

TEST(GeneralContent, FootersHoldOneLinePerNote)
{
    const English en;
    // Splitting at the line break checks the number of notes as well as their words: a trailing
    // break would add an empty entry and fail the comparison.
    EXPECT_EQ(generalSectionFooter(GeneralSectionId::startup, en.texts()).split(u'\n'),
              (QStringList{QStringLiteral("Silent launch starts without showing the window."),
                           QStringLiteral("Auto run starts the proxy when the app opens."),
                           QStringLiteral("On demand pauses the proxy on excluded Wi-Fi.")}));
    EXPECT_EQ(generalSectionFooter(GeneralSectionId::inbound, en.texts()).split(u'\n'),
              (QStringList{QStringLiteral("The external controller lets you control the core on port 9090."),
                           QStringLiteral("Authentication asks for a username and password on the local proxy port.")}));
    EXPECT_EQ(generalSectionHeader(GeneralSectionId::logs, en.texts()), QStringLiteral("Logs and diagnostics"));
}

TEST(GeneralContent, SubtitlesShowValuesAndMaskSecrets)
{
    const English en;
    const QString mask = ConfigTextItem::kMask.toString();
    GeneralContent set;
    set.userAgent = QStringLiteral("agent/2");
    set.ports.mixed = 7001;
    set.controllerSecret = QStringLiteral("s3cret");
    set.account = QStringLiteral("me");
    set.password = QStringLiteral("pw");
    set.testUrl = QStringLiteral("https://probe.test/204");
    set.hosts.insert(QStringLiteral("a.lan"), QStringLiteral("10.0.0.1"));
    set.hosts.insert(QStringLiteral("b.lan"), QStringLiteral("10.0.0.2"));
    set.logLevel = LogLevel::silent;
    GeneralContent one;
    one.hosts.insert(QStringLiteral("a.lan"), QStringLiteral("10.0.0.1"));
    // Left at its defaults on purpose: the expected "7890", "error", "Default" and "None" below
    // come from the member defaults and not from a settings document.
    const GeneralContent empty;
    struct Case
    {
        GeneralRowId row;
        // A reference, so the content objects have to be declared before the table and outlive it.
        const GeneralContent &content;
        // No value means that the row has no subtitle line, which is not the same as an empty
        // string.
        std::optional<QString> subtitle;
    };
    // An unset secret gives no subtitle, while a set one gives the mask and never its text. Hosts
    // show a count with its own singular: 0 reads "None", 1 "1 item" and 2 "2 items". Switch rows
    // have no subtitle even when the content is filled.
    const Case cases[] = {
        {R::userAgent, empty, QStringLiteral("Default")},
        {R::userAgent, set, QStringLiteral("agent/2")},
        {R::port, empty, QStringLiteral("7890")},
        {R::port, set, QStringLiteral("7001")},
        {R::controllerSecret, empty, std::nullopt},
        {R::controllerSecret, set, mask},
        {R::account, set, QStringLiteral("me")},
        {R::password, set, mask},
        {R::testUrl, set, QStringLiteral("https://probe.test/204")},
        {R::hosts, empty, QStringLiteral("None")},
        {R::hosts, one, QStringLiteral("1 item")},
        {R::hosts, set, QStringLiteral("2 items")},
        {R::logLevel, empty, QStringLiteral("error")},
        {R::logLevel, set, QStringLiteral("silent")},
        {R::allowLan, set, std::nullopt},
        {R::onDemand, set, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(generalRowTitle(c.row, en.texts()).toStdString());
        EXPECT_EQ(generalRowSubtitle(c.row, c.content, en.texts()), c.subtitle);
    }
    EXPECT_EQ(generalRowTitle(R::ipv6, en.texts()), QStringLiteral("IPv6"));
    EXPECT_EQ(generalRowTitle(R::hosts, en.texts()), QStringLiteral("Hosts"));
}

// A settings document without the page's keys reads as the defaults the
// switches show: Find process off, Geo low-memory mode on, level "error".
TEST(GeneralContent, ReadsTheDefaultsOfADocumentWithoutTheKeys)
{
    const Config config = Config::fromJson(Json::parse(R"({"patchClashConfig": {"mixedPort": 7890}, "appSettingProps": {}})"));
    cells::ProviderContainer container(buildConfigOverrides(config));
    // generalContent() needs a Ref, which a provider's build function receives, so a small
    // provider made here wraps the call and the container can read it.
    const cells::Provider<GeneralContent> read{"general content", [](cells::Ref &ref) { return generalContent(ref); }};
    const GeneralContent content = container.read(read);
    EXPECT_FALSE(content.findProcess);
    EXPECT_TRUE(content.geoLowMemory);
    EXPECT_EQ(content.logLevel, LogLevel::error);
    EXPECT_FALSE(content.controllerOpen);
    EXPECT_FALSE(content.authentication);
    EXPECT_TRUE(content.minimizeOnExit);
    // The document does name the mixed port, but with the default 7890, so the whole set still
    // equals a fresh PortSet.
    EXPECT_EQ(content.ports, PortSet{});
}

} // namespace generalcontenttest
