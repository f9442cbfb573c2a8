// The custom proxy form's writes over a real store and the stand-in core:
// the working copy's edits, the save with its checks, and the question
// before a delete.

#include "tests/actions/custom_profile_action_support.h"

#include "app/models/clash_config/proxy_field_schema.h"
#include "app/actions/custom_proxies_action.h"
#include "app/actions/custom_proxy_form_action.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/editor_cells.h"
#include "app/foundation/base/message_exception.h"

namespace customproxyformactiontest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

// open() stores its profile under this id, and the rename test reads the groups back by the same
// id.
constexpr qint64 kProfile = 61;

// The definition is a complete ss proxy unless withServer is false, and the core refuses it
// without a server. Each proxy gets the same order "a0", so two of them in one list differ by id
// and name only. The tests pass -1 as the id of a proxy that is not stored yet.
CustomProxy ssProxy(qint64 id, const QString &name, bool withServer = true)
{
    Json definition{{"name", name.toStdString()}, {"type", "ss"}, {"port", 8388}, {"cipher", "aes-128-gcm"},
                    {"password", "p"}};
    if (withServer)
        definition["server"] = "127.0.0.1";
    return CustomProxy{.id = id, .definition = JsonMap(std::move(definition)), .order = u"a0"_s};
}

// Two containers are in play. cells() comes from the base and stands for the program with its
// store; scope is laid over it by open() and holds the form's working copy. form() and edited() go
// through scope, while stored() asks cells(), so an edit shows in edited() at once and in stored()
// only after a save. open() has to run first, because form() and edited() dereference scope.
class CustomProxyFormActionTest : public CustomProfileActionTest
{
protected:
    void open(const CustomProxy &proxy, const CustomParts &parts = {})
    {
        // A test may call open() more than once, as the loop over names does. The form of the
        // previous case has to go before the store and the cells under it are set up again.
        scope.reset();
        storeCustom(customProfile(kProfile, u"Mine"_s), parts);
        openCells();
        scope = std::make_unique<cells::ProviderContainer>(cells(), customProxyFormScope(proxy));
    }
    [[nodiscard]] CustomProxyFormAction &form() { return *scope->read(customProxyFormActionProvider); }
    [[nodiscard]] CustomProxy edited() { return scope->read(customProxyProvider); }
    [[nodiscard]] QList<CustomProxy> stored()
    {
        return awaitTask(cells().future(customProxiesProvider));
    }
    void TearDown() override
    {
        // The scope was built over cells(), so it goes before the base class takes those down.
        scope.reset();
        CustomProfileActionTest::TearDown();
    }

    std::unique_ptr<cells::ProviderContainer> scope;
};

TEST_F(CustomProxyFormActionTest, EditsRemoveEmptyValuesAndKeepFalse)
{
    open(ssProxy(-1, u"HK"_s));
    // An empty text removes the key instead of storing "", so the port reads as absent.
    form().update(u"port"_s, "");
    EXPECT_FALSE(edited().port().has_value());
    // False is a real value and must not be treated as empty, or an option could not be switched
    // off.
    form().update(u"udp"_s, false);
    EXPECT_EQ(edited().definition.json().at("udp"), Json(false));
    form().updateField(ProxyField::password, nullptr);
    EXPECT_TRUE(edited().valueOf(ProxyField::password).is_null());
}

TEST_F(CustomProxyFormActionTest, RemovingAnOptionClearsItsValueAndAddingOneUsesItsDefault)
{
    CustomProxy proxy = ssProxy(3, u"HK"_s);
    // The option starts as false, so the true read at the end can only come from the default that
    // addOption fills in, not from a value left behind.
    proxy = CustomProxyExt::withField(proxy, ProxyField::udpOverTcp, false);
    open(proxy);
    ShownOptions rows = initialShown(edited());
    // The rows are passed in and handed back, while the value itself changes in the working copy.
    // A caller that ignores the returned rows would go on showing the removed option.
    rows = form().removeOption(ProxyField::udpOverTcp, rows);
    EXPECT_FALSE(rows.shown.contains(ProxyField::udpOverTcp));
    EXPECT_TRUE(edited().valueOf(ProxyField::udpOverTcp).is_null());
    rows = form().addOption(ProxyField::udpOverTcp, rows);
    EXPECT_TRUE(rows.shown.contains(ProxyField::udpOverTcp));
    EXPECT_EQ(edited().valueOf(ProxyField::udpOverTcp), Json(true));
    // An option without a default stays as an empty row, recorded on save.
    rows = form().addOption(ProxyField::interfaceName, rows);
    // The row has no value, so the definition alone cannot tell that it is shown; recordShown
    // notes it in emptyOptions of the working copy.
    form().recordShown(rows);
    EXPECT_TRUE(edited().emptyOptions.contains(ProxyField::interfaceName));
}

TEST_F(CustomProxyFormActionTest, ANameProblemRefusesWithoutAskingTheCore)
{
    struct Case
    {
        QString name;
        QString issue;
    };
    // Each case breaks one name rule: no name, a reserved name, and the name that the stored proxy
    // 2 already has.
    const Case cases[] = {
        {QString(), u"CustomIssue.emptyName()"_s},
        {u"GLOBAL"_s, u"CustomIssue.reservedName(name: GLOBAL)"_s},
        {u"JP"_s, u"CustomIssue.duplicateName(name: JP)"_s},
    };
    CustomParts parts{.proxies = {ssProxy(2, u"JP"_s)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Without a server the core would refuse too: only the name shows.
        open(ssProxy(-1, c.name, false), parts);
        // The callback gets the core's text when the core refuses. It stays unset here, and the
        // single issue below is the name's, although the missing server would be refused as well.
        std::optional<QString> kept;
        const CustomProxySaveResult result = awaitTask(form().save([&](const QString &text) { kept = text; }));
        EXPECT_FALSE(result.stored);
        ASSERT_EQ(result.issues.size(), 1);
        EXPECT_EQ(result.issues.first().toString(), c.issue);
        EXPECT_FALSE(kept.has_value());
        EXPECT_EQ(stored().size(), 1);
    }
}

TEST_F(CustomProxyFormActionTest, TheCoresRejectionRefusesAndIsHandedBack)
{
    // The form holds the stored proxy 5 with its server taken out. Its name HK is also in the
    // store, but under its own id, so it is no duplicate and the save gets as far as the core.
    open(ssProxy(5, u"HK"_s, false), CustomParts{.proxies = {ssProxy(5, u"HK"_s)}});
    std::optional<QString> kept;
    const CustomProxySaveResult result = awaitTask(form().save([&](const QString &text) { kept = text; }));
    EXPECT_FALSE(result.stored);
    ASSERT_EQ(result.issues.size(), 1);
    ASSERT_TRUE(result.issues.first().is<CoreRejectedIssue>());
    ASSERT_TRUE(kept.has_value());
    // The callback and the returned issue carry the same text.
    EXPECT_EQ(*kept, result.issues.first().as<CoreRejectedIssue>()->message);
    EXPECT_FALSE(kept->isEmpty());
    // The stored definition is untouched.
    EXPECT_TRUE(stored().first().server().has_value());
}

TEST_F(CustomProxyFormActionTest, ANewProxyGetsAnIdAndComesLast)
{
    open(ssProxy(-1, u"HK"_s), CustomParts{.proxies = {ssProxy(2, u"JP"_s)}});
    const CustomProxySaveResult result = awaitTask(form().save({}));
    ASSERT_TRUE(result.stored);
    // The save puts the new id into the working copy too, so a second save from the same form
    // would find the row by it.
    const qint64 id = edited().id;
    EXPECT_GT(id, 0);
    drain();
    const QList<CustomProxy> list = stored();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.last().id, id);
    EXPECT_EQ(list.last().name(), u"HK"_s);
}

// Nothing but the save holds the list here, as when the form's page has not
// read it yet: the put must still find the stored proxy to rename it.
TEST_F(CustomProxyFormActionTest, ARenameIsCarriedIntoTheProfilesGroups)
{
    // The group refers to its proxy by the name HK, not by id 4, so a rename that stopped at the
    // proxy's row would leave the group pointing at nothing.
    open(ssProxy(4, u"HK"_s),
         CustomParts{.groups = {selectGroup(1, u"Pick"_s, {u"HK"_s})}, .proxies = {ssProxy(4, u"HK"_s)}});
    form().update(u"name"_s, "HK2");
    ASSERT_TRUE(awaitTask(form().save({})).stored);
    // The rename is written with the profile's rewrite, after the row.
    waitUntil([&] {
        const QList<ProxyGroup> now = storedGroups(kProfile);
        // The wait ends at any change away from HK, not at the expected HK2, so a wrong rewrite
        // fails in the comparison below with its value shown. The check for an empty list guards
        // first().
        return !now.isEmpty() && now.first().proxies != QList<QString>{u"HK"_s};
    });
    const QList<ProxyGroup> groups = storedGroups(kProfile);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().proxies, (QList<QString>{u"HK2"_s}));
}

TEST_F(CustomProxyFormActionTest, TheDeleteQuestionNamesTheProfilesThatUseTheProxy)
{
    // The group Pick lists HK and nothing lists Free, so proxy 4 gets the question that names the
    // profile and proxy 6 gets the fallback unchanged.
    open(ssProxy(4, u"HK"_s), CustomParts{.groups = {selectGroup(1, u"Pick"_s, {u"HK"_s})},
                                          .proxies = {ssProxy(4, u"HK"_s), ssProxy(6, u"Free"_s)}});
    CustomProxiesAction &proxies = *cells().read(customProxiesActionProvider);
    const QString fallback = u"Are you sure you want to delete this Proxies?"_s;
    EXPECT_EQ(awaitTask(proxies.deleteMessage({4}, fallback)),
              u"HK is still used by Mine, which will not work properly once it is deleted. Are you sure you want to "
              "delete it?"_s);
    EXPECT_EQ(awaitTask(proxies.deleteMessage({6}, fallback)), fallback);
    // Deleting does not ask by itself; the caller shows the text of deleteMessage first.
    proxies.deleteProxies({6});
    drain();
    const QList<CustomProxy> left = stored();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().id, 4);
}

TEST_F(CustomProxyFormActionTest, OneShareLinkFillsTheFormAndOthersAreRefused)
{
    CustomProxy proxy = ssProxy(4, u"HK"_s);
    // The interface name stands for the values a share link has no place for. Decoding must take
    // it from the current proxy.
    proxy = CustomProxyExt::withField(proxy, ProxyField::interfaceName, "eth0");
    open(proxy, CustomParts{.proxies = {proxy, ssProxy(8, u"JP"_s)}});
    const QString link = awaitTask(form().shareLink());
    ASSERT_FALSE(link.isEmpty());

    // The unchanged link keeps the values links do not carry.
    const JsonMap same = awaitTask(form().decodeLink(link, link));
    EXPECT_EQ(CustomProxy{.definition = same}.valueOf(ProxyField::interfaceName), Json("eth0"));

    // Gives the message of the refusal, or an empty text when the link was accepted, so an
    // unexpected success fails the comparison.
    const auto refusal = [&](const QString &text) {
        try {
            (void)awaitTask(form().decodeLink(text, link));
        } catch (const MessageException &e) {
            return e.message();
        }
        return QString();
    };
    // The two lines hold the same link, so it is the number of links that is refused, not a
    // difference between them.
    EXPECT_EQ(refusal(link + u"\n"_s + link), u"Enter one link here; edit several from the quick edit of the list"_s);
    EXPECT_EQ(refusal(u"no link at all"_s), u"No proxy could be read from the links"_s);

    // A link without a name keeps the current one; a taken name gets a suffix.
    Json unnamed = same.json();
    unnamed.erase("name");
    ShownOptions rows = initialShown(edited());
    rows = form().fillFromLink(JsonMap(unnamed), rows);
    EXPECT_EQ(edited().name(), u"HK"_s);
    Json taken = same.json();
    // Proxy 8 already has the name JP, so the filled form gets JP-01. The id stays 4, and a save
    // would still change the same row.
    taken["name"] = "JP";
    (void)stored();
    rows = form().fillFromLink(JsonMap(taken), rows);
    EXPECT_EQ(edited().name(), u"JP-01"_s);
    EXPECT_EQ(edited().id, 4);
}

} // namespace customproxyformactiontest
