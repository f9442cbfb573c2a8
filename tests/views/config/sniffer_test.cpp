// A profile's sniffer entries: the entry set's sections and defaults, the
// protocol rows and pages, the item checks, the quick edit, the page over a
// real database and its golden images.

#include "tests/views/config/override_test_support.h"

#include "app/foundation/text/common_print.h"
#include "app/models/clash_config/section_override.h"
#include "app/views/config/sniff_field.h"
#include "app/views/config/sniff_view.h"
#include "app/views/config/sniffer_view.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/core_options/config_item.h"
#include "app/widgets/dialogs/entry_dialog.h"
#include "app/widgets/lists/edit_view.h"

#include <QTest>

namespace sniffertest {

using namespace overridetest;
using S = SnifferOverrideKey;

// Fixture for pages that run over a real database. The helpers open pages through the navigator
// and read the stored profile back, so a test can compare what was written with what the page
// shows. A test that needs a page calls makeScene, then store, then openSniffer; the ones that
// only use the entry set skip all three.
class SnifferTest : public OverrideViewTest
{
protected:
    // Searches the whole window, not just the route on top. Callers assert the result before using
    // it, as the search may find nothing.
    SnifferView *openSniffer(qint64 id)
    {
        showProfileSniffer(homePage, id);
        settle();
        return testsupport::descendantOf<SnifferView>(&scene->window());
    }
    // Reads the profile from the database on each call. That is what lets a settledUntil condition
    // see a write that lands later; a pair kept in a variable would stay as it was. A missing
    // profile gives an empty pair, so a comparison fails instead of an empty optional being
    // dereferenced.
    [[nodiscard]] SnifferOverridePair snifferPair(qint64 id)
    {
        const std::optional<Profile> profile = storedProfile(id);
        return profile ? profileSniffer(profile->overrides) : SnifferOverridePair{};
    }
    // Finds a T on the current route. It may be the route's page itself or a widget inside it, so
    // the cast is tried first and the search second. Null means that another kind of page is on
    // top, which submitEntry uses to tell that a dialog has closed.
    template <class T>
    [[nodiscard]] T *top() const
    {
        ui::Route *route = navigator->currentRoute();
        if (!route)
            return nullptr;
        if (auto *typed = dynamic_cast<T *>(route->page()))
            return typed;
        return testsupport::descendantOf<T>(route->page());
    }
    // The texts shown in a row, title first.
    [[nodiscard]] static QStringList textsOf(QWidget *row)
    {
        QStringList out;
        // The cast goes by the C++ type, so it works whether or not RowText has a meta-object of
        // its own. The order of the texts is the order in which findChildren walks the object
        // tree, and the expected lists in the tests depend on it.
        for (QWidget *widget : row->findChildren<QWidget *>())
            if (auto *text = dynamic_cast<RowText *>(widget))
                out.append(text->text());
        return out;
    }
    // Opens the protocol page from its row, as a tap does.
    SniffView *openProtocol(SnifferView *page, S key)
    {
        // A missing row, a row of another kind and a row without an item all give null, so the
        // caller's assertion stops the test before anything is tapped.
        auto *row = dynamic_cast<SniffItem *>(page->rowOf(key));
        if (!row || !row->item())
            return nullptr;
        row->item()->tap();
        settle();
        return top<SniffView>();
    }
    // Adds `entry` on the list page on top; answers the dialog's error, or
    // none when it took the entry.
    std::optional<QString> submitEntry(const QString &entry)
    {
        // The list page has to be on top already. If it isn't, or no dialog opens, the returned
        // text matches neither an expected message nor an expected none, so the caller's
        // comparison fails and prints the reason.
        auto *list = top<ListEditView>();
        if (!list)
            return QStringLiteral("no list page");
        list->add();
        settle();
        auto *dialog = top<EntryDialogBase>();
        if (!dialog)
            return QStringLiteral("no dialog");
        dialog->valueField()->setText(entry);
        dialog->submit();
        settle();
        // An accepted entry closes the dialog. From here on the old pointer may be dangling, so
        // this path returns without touching it.
        if (top<EntryDialogBase>() == nullptr)
            return std::nullopt;
        // The message is read while the dialog is still open, because Escape may destroy it.
        // Closing it also puts the list page back on top, which the next call needs.
        const QString error = dialog->valueField()->errorText();
        QTest::keyClick(navigator->currentRoute()->page(), Qt::Key_Escape);
        settle();
        return error;
    }

    // Builds overrides from two independent parts: the keys say which entries the profile has, and
    // the model holds their values. A key without a change keeps the value of a plain Sniffer, and
    // a value can be set without its key. An empty `change` is skipped, since calling an empty
    // std::function throws.
    static ProfileOverrides withSniffer(OrderedSet<S> keys, const std::function<void(Sniffer &)> &change = {})
    {
        return ProfileOverrides{}.copyWith([&](ProfileOverrides &o) {
            o.snifferOverrideKeys = std::move(keys);
            o.sniffer = Sniffer{}.copyWith([&](Sniffer &s) {
                if (change)
                    change(s);
            });
        });
    }
};

TEST_F(SnifferTest, OptionsComeFirstAndOnlyTheirDescriptionsFormAFooter)
{
    const SnifferOverrideSpec entrySet = profileSnifferSpec(1);
    const AppLocalizations &texts = currentAppLocalizations();
    // The six keys are passed shuffled and with both sections mixed, so the expected order can't
    // come from the set. sniffTls goes in first and comes out last; enable goes in fifth and comes
    // out first.
    const QList<OverrideSectionContent<S>> sections = overrideSections(
        entrySet,
        OrderedSet<S>{S::sniffTls, S::skipDstAddress, S::skipDomain, S::sniffHttp, S::enable, S::forceDnsMapping},
        texts);
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections.at(0).title, QStringLiteral("Options"));
    EXPECT_EQ(sections.at(0).keys, (QList<S>{S::enable, S::forceDnsMapping, S::skipDomain, S::skipDstAddress}));
    // Four keys are listed but only three lines are expected: skipDstAddress has no description
    // and must not leave an empty line in the footer.
    EXPECT_EQ(sections.at(0).footer,
              (QStringList{texts.snifferStatusDesc(), texts.forceDnsMappingDesc(), texts.skipDomainDesc()}
                   .join(u'\n')));
    EXPECT_EQ(sections.at(1).title, QStringLiteral("Protocols"));
    EXPECT_EQ(sections.at(1).keys, (QList<S>{S::sniffHttp, S::sniffTls}));
    // A section without any description has no footer at all, which is different from an empty
    // text.
    EXPECT_EQ(sections.at(1).footer, std::nullopt);
    EXPECT_EQ(entrySet.title(texts), QStringLiteral("Sniffer"));
    EXPECT_EQ(snifferKeyLabel(S::sniffQuic, texts), QStringLiteral("QUIC"));
}

TEST_F(SnifferTest, AddedKeysStartAtTheirDefaults)
{
    const SnifferOverrideSpec entrySet = profileSnifferSpec(1);
    // Stored values the other way round, and a stale TLS entry: adding
    // resets each.
    SnifferOverridePair pair{.keys = {}, .model = Sniffer{}.copyWith([](Sniffer &s) {
                                 s.enable = true;
                                 s.overrideDest = false;
                                 s.forceDnsMapping = false;
                                 s.parsePureIp = false;
                                 s.forceDomain = {QStringLiteral("stale.test")};
                                 s.sniff.insert(QStringLiteral("TLS"), SnifferConfig{}.copyWith([](SnifferConfig &c) {
                                     c.ports = {QStringLiteral("443")};
                                     c.overrideDest = false;
                                 }));
                             })};
    // The pair starts without keys, so each round both adds a key and resets its value. The result
    // is assigned back, so each key builds on the ones before it.
    for (S key : {S::enable, S::overrideDest, S::forceDnsMapping, S::parsePureIp, S::forceDomain, S::sniffTls})
        pair = withKey<S, Sniffer>(pair, key, entrySet.resetter());
    EXPECT_FALSE(pair.model.enable);
    EXPECT_TRUE(pair.model.overrideDest);
    EXPECT_TRUE(pair.model.forceDnsMapping);
    EXPECT_TRUE(pair.model.parsePureIp);
    EXPECT_TRUE(pair.model.forceDomain.isEmpty());
    // Comparing the whole config covers both fields of the old entry: port 443 and the override
    // set to false must be gone.
    EXPECT_EQ(sniffOf(pair.model, S::sniffTls), SnifferConfig{});
}

TEST_F(SnifferTest, ProtocolRowAndPageWriteOnlyTheirEntry)
{
    makeScene();
    // HTTP starts with a port and with its override set to false, so neither field is at its
    // default. A write for TLS that replaced the whole sniff map would lose them and fail the
    // checks further down.
    store(customProfile(1, withSniffer({S::sniffHttp}, [](Sniffer &s) {
        s.sniff.insert(QStringLiteral("HTTP"), SnifferConfig{}.copyWith([](SnifferConfig &c) {
            c.ports = {QStringLiteral("80")};
            c.overrideDest = false;
        }));
    })));
    SnifferView *page = openSniffer(1);
    ASSERT_NE(page, nullptr);
    page->add(S::sniffTls);
    // Adding goes through the database before the page shows the row, so the row is waited for.
    // Reading its texts without this could dereference null.
    ASSERT_TRUE(settledUntil([&] { return page->rowOf(S::sniffTls) != nullptr; }));
    EXPECT_EQ(textsOf(page->rowOf(S::sniffTls)), (QStringList{QStringLiteral("TLS"), QStringLiteral("Default")}));

    SniffView *tls = openProtocol(page, S::sniffTls);
    ASSERT_NE(tls, nullptr);
    EXPECT_EQ(textsOf(tls->portsRow()), (QStringList{QStringLiteral("Ports"), QStringLiteral("Default")}));
    EXPECT_EQ(textsOf(tls->destinationRow()),
              (QStringList{QStringLiteral("Override destination"), QStringLiteral("Default")}));

    tls->portsRow()->apply(QStringList{QStringLiteral("443"), QStringLiteral("8443")});
    // The ports must be stored before the destination is chosen. The next check then shows that
    // the second write builds on the first, with both settings in one entry.
    ASSERT_TRUE(settledUntil([&] { return sniffOf(snifferPair(1).model, S::sniffTls).ports.size() == 2; }));
    tls->destinationRow()->choose(SniffDestination::enabled);
    // Two things have to catch up: the stored profile, and the row on the sniffer page that lies
    // under the protocol page. Waiting for the profile alone could leave the row's text, compared
    // below, out of date.
    ASSERT_TRUE(settledUntil([&] {
        return sniffOf(snifferPair(1).model, S::sniffTls).overrideDest == true
               && textsOf(page->rowOf(S::sniffTls)).contains(QStringLiteral("2 items"));
    }));
    const SnifferOverridePair written = snifferPair(1);
    // The added key joins at the end, after the one that was there.
    EXPECT_EQ(written.keys.items(), (QList<S>{S::sniffHttp, S::sniffTls}));
    EXPECT_EQ(sniffOf(written.model, S::sniffTls).ports, (QList<QString>{"443", "8443"}));
    EXPECT_EQ(sniffOf(written.model, S::sniffTls).overrideDest, true);
    EXPECT_EQ(sniffOf(written.model, S::sniffHttp).overrideDest, false) << "the other protocol stays";
    EXPECT_EQ(sniffOf(written.model, S::sniffHttp).ports, QList<QString>{"80"});
    // The summary counts ports, here 443 and 8443, and says nothing of the destination.
    EXPECT_EQ(textsOf(page->rowOf(S::sniffTls)), (QStringList{QStringLiteral("TLS"), QStringLiteral("2 items")}));

    // Default clears the entry's setting; empty ports keep the entry.
    tls->destinationRow()->choose(SniffDestination::inherit);
    // The destination has three states: enabled is stored as true, a stored false is an explicit
    // off, and inherit is no value. The wait therefore tests has_value, as a plain false would not
    // mean that the setting was cleared.
    ASSERT_TRUE(settledUntil([&] { return !sniffOf(snifferPair(1).model, S::sniffTls).overrideDest.has_value(); }));
    tls->portsRow()->apply(QStringList());
    ASSERT_TRUE(settledUntil([&] {
        // Equality with a fresh config needs both ports and destination to be unset. The page's
        // own content is waited for as well, because it is compared right after.
        return sniffOf(snifferPair(1).model, S::sniffTls) == SnifferConfig{} && tls->content().ports.isEmpty();
    }));
    // The TLS key survives although nothing is set in it any more. Domain lists behave
    // differently: emptying one takes its key away, as ClearingADomainListRemovesItsEntry shows.
    EXPECT_EQ(snifferPair(1).keys.items(), (QList<S>{S::sniffHttp, S::sniffTls}));
    EXPECT_EQ(sniffOf(snifferPair(1).model, S::sniffTls), SnifferConfig{});
    EXPECT_EQ(tls->content(), (SniffContent{.ports = {}, .destination = SniffDestination::inherit}));
    // An unset destination has to be left out of the YAML, since writing null would be a value of
    // its own.
    const QString yaml = overrideYaml(snifferPair(1).model, snifferPair(1).keys);
    EXPECT_FALSE(yaml.contains(QStringLiteral("override-destination: null"))) << yaml.toStdString();

    // Only the remove control takes the entry away, and resets it.
    tls->portsRow()->apply(QStringList{QStringLiteral("443")});
    // TLS gets a port again so that the removal of HTTP below has something it could wrongly
    // clear.
    ASSERT_TRUE(settledUntil([&] { return sniffOf(snifferPair(1).model, S::sniffTls).ports.size() == 1; }));
    ASSERT_TRUE(navigator->maybePop());
    settle();
    // The page under the protocol page must be the same object as before, or `page` could not be
    // used for the rest of the test.
    ASSERT_EQ(top<SnifferView>(), page);
    EntryButton *remove = nullptr;
    // Takes the first EntryButton in the row; the `!remove` test keeps later ones from replacing
    // it.
    for (QWidget *widget : page->rowOf(S::sniffHttp)->findChildren<QWidget *>())
        if (auto *button = dynamic_cast<EntryButton *>(widget); button && !remove)
            remove = button;
    ASSERT_NE(remove, nullptr);
    remove->button()->click();
    ASSERT_TRUE(settledUntil([&] { return snifferPair(1).keys.items() == QList<S>{S::sniffTls}; }));
    // Losing the key isn't enough. The stored port 80 and the false override must go too, or they
    // could come back when HTTP is added again.
    EXPECT_EQ(sniffOf(snifferPair(1).model, S::sniffHttp), SnifferConfig{});
    EXPECT_EQ(sniffOf(snifferPair(1).model, S::sniffTls).ports, QList<QString>{"443"});
}

TEST_F(SnifferTest, ClearingADomainListRemovesItsEntry)
{
    makeScene();
    // enable is there so that something is left over: the wait below then tells the removal of one
    // key from the loss of the whole set.
    store(customProfile(1, withSniffer({S::forceDomain, S::enable},
                                       [](Sniffer &s) { s.forceDomain = {QStringLiteral("a.test")}; })));
    SnifferView *page = openSniffer(1);
    ASSERT_NE(page, nullptr);
    auto *list = dynamic_cast<ConfigListEditItem *>(page->rowOf(S::forceDomain));
    ASSERT_NE(list, nullptr);
    // Hands the row a whole new list, without opening the list page. The same call with names in
    // it would keep the entry.
    list->apply(QStringList());
    ASSERT_TRUE(settledUntil([&] { return snifferPair(1).keys.items() == QList<S>{S::enable}; }));
    EXPECT_TRUE(snifferPair(1).model.forceDomain.isEmpty());
}

TEST_F(SnifferTest, ItemChecksOfPortsAndSkippedAddresses)
{
    const QString portError = QStringLiteral("Enter a port or a range such as 443 or 8000-9000");
    const QString cidrError = QStringLiteral("Enter an IP range in CIDR form such as 192.168.0.0/16");
    struct Case
    {
        QString entry;
        std::optional<QString> error;
    };
    // Covers both accepted forms and a failure of each: 70000 lies above the highest port, 65535,
    // and "80-" is a range without an end.
    const QList<Case> ports{{QStringLiteral("8000-9000"), std::nullopt},
                            {QStringLiteral("443"), std::nullopt},
                            {QStringLiteral("70000"), portError},
                            {QStringLiteral("80-"), portError}};
    const QList<Case> addresses{{QStringLiteral("GEOIP:cn"), std::nullopt},
                                {QStringLiteral("rule-set:lan"), std::nullopt},
                                {QStringLiteral("10.0.0.0/8"), std::nullopt},
                                {QStringLiteral("1.2.3.4"), cidrError}};

    makeScene();
    store(customProfile(1, withSniffer({S::skipSrcAddress, S::sniffQuic})));
    SnifferView *page = openSniffer(1);
    ASSERT_NE(page, nullptr);

    auto *skip = dynamic_cast<ConfigListEditItem *>(page->rowOf(S::skipSrcAddress));
    ASSERT_NE(skip, nullptr);
    skip->item()->tap();
    settle();
    // All cases share one list page, which submitEntry leaves on top whether the entry was taken
    // or refused. The accepted ones pile up in the order entered.
    for (const Case &c : addresses)
        EXPECT_EQ(submitEntry(c.entry), c.error) << c.entry.toStdString();
    top<ListEditView>()->back();
    EXPECT_TRUE(settledUntil([&] {
        return snifferPair(1).model.skipSrcAddress == QList<QString>{"GEOIP:cn", "rule-set:lan", "10.0.0.0/8"};
    }));
    EXPECT_EQ(snifferPair(1).model.skipSrcAddress, (QList<QString>{"GEOIP:cn", "rule-set:lan", "10.0.0.0/8"}));

    // Needs the sniffer page on top again, which is why the address list was left first.
    SniffView *quic = openProtocol(page, S::sniffQuic);
    ASSERT_NE(quic, nullptr);
    quic->portsRow()->item()->tap();
    settle();
    for (const Case &c : ports)
        EXPECT_EQ(submitEntry(c.entry), c.error) << c.entry.toStdString();
    top<ListEditView>()->back();
    EXPECT_TRUE(settledUntil([&] {
        // The ports keep the order in which they were entered, so 8000-9000 stays before 443;
        // nothing sorts them.
        return sniffOf(snifferPair(1).model, S::sniffQuic).ports == QList<QString>{"8000-9000", "443"};
    }));
    EXPECT_EQ(sniffOf(snifferPair(1).model, S::sniffQuic).ports, (QList<QString>{"8000-9000", "443"}));
}

TEST_F(SnifferTest, QuickEditReadsProtocolsInAnyCaseAndRefusesBadShapes)
{
    const SnifferOverrideSpec entrySet = profileSnifferSpec(1);
    // No scene is made here: the quick edit works on plain values, from the current pair and two
    // texts to the next pair.
    const SnifferOverridePair current{.keys = {S::enable}, .model = Sniffer{}};
    const QString start = quickEditText(entrySet, current);
    // The lower-case `tls` must find the protocol that is stored as "TLS". YAML reads 443 and 8443
    // as numbers, yet the ports come back as strings.
    const SnifferOverridePair next =
        quickEditStep(entrySet, current, start, QStringLiteral("sniff: {tls: {ports: [443, 8443]}}"));
    EXPECT_TRUE(next.keys.contains(S::sniffTls));
    EXPECT_EQ(sniffOf(next.model, S::sniffTls).ports, (QList<QString>{"443", "8443"}));
    EXPECT_EQ(sniffPortsText(QStringList(sniffOf(next.model, S::sniffTls).ports), currentAppLocalizations()),
              QStringLiteral("2 items"));

    // One case for each level: a known key with a value of the wrong kind, a document that is a
    // list instead of a map, and a key that doesn't exist.
    const struct
    {
        const char *text;
        const char *error;
    } failures[] = {
        {"sniff: 1", "sniff must be a map"},
        {"- a", "The override must be a map of sniffer keys"},
        {"foo: 1", "Unknown sniffer key: foo"},
    };
    for (const auto &failure : failures) {
        try {
            (void)quickEditStep(entrySet, current, start, QString::fromUtf8(failure.text));
            // Reached only when the step accepts the text. Without this line such a case would
            // pass unnoticed, because the comparison sits in the catch block.
            ADD_FAILURE() << "no error for " << failure.text;
        } catch (const std::exception &error) {
            EXPECT_EQ(compactError(error), QString::fromUtf8(failure.error));
        }
    }
}

TEST_F(SnifferTest, GoldenImages)
{
    const struct
    {
        QSize size;
        const char *suffix;
    } sizes[] = {{{400, 860}, "400"}, {{1000, 720}, "1000"}};
    // Light is set explicitly because the previous call left the scene dark. Without it the second
    // image of a scene would be taken dark under the light name.
    const auto both = [this](const QString &name) {
        scene->setBrightness(colour::Brightness::light);
        settle();
        scene->expectLooksLike(name);
        scene->setBrightness(colour::Brightness::dark);
        settle();
        scene->expectLooksLike(name + QStringLiteral("-dark"));
    };
    for (const auto &size : sizes) {
        // The same checks run for both sizes, so the trace says which one failed.
        SCOPED_TRACE(size.suffix);
        const QString suffix = QLatin1String(size.suffix);
        makeScene(size.size);
        store(customProfile(1));
        ASSERT_NE(openSniffer(1), nullptr);
        both(QStringLiteral("sniffer-empty-") + suffix);
        // Each profile gets a scene of its own, closed before the next is made, so no page or
        // stored entry carries over into the next image.
        closeScene();

        makeScene(size.size);
        // Mixes options and protocols so that both sections show. TLS has settings and QUIC has
        // none, which puts a counted row and a default row in the same image.
        store(customProfile(1, withSniffer({S::enable, S::skipDomain, S::sniffTls, S::sniffQuic, S::overrideDest},
                                           [](Sniffer &s) {
                                               s.enable = true;
                                               s.skipDomain = {QStringLiteral("+.apple.com")};
                                               s.sniff.insert(QStringLiteral("TLS"),
                                                              SnifferConfig{}.copyWith([](SnifferConfig &c) {
                                                                  c.ports = {QStringLiteral("443"),
                                                                             QStringLiteral("8443")};
                                                                  c.overrideDest = true;
                                                              }));
                                           })));
        SnifferView *page = openSniffer(1);
        ASSERT_NE(page, nullptr);
        both(QStringLiteral("sniffer-entries-") + suffix);
        // From here the pages stack up: protocol page, port list, entry dialog. Each image shows
        // the state the previous step left, so the steps can't be reordered.
        ASSERT_NE(openProtocol(page, S::sniffTls), nullptr);
        both(QStringLiteral("sniffer-tls-") + suffix);
        top<SniffView>()->portsRow()->item()->tap();
        settle();
        auto *list = top<ListEditView>();
        ASSERT_NE(list, nullptr);
        list->add();
        settle();
        auto *dialog = top<EntryDialogBase>();
        ASSERT_NE(dialog, nullptr);
        // "80-" is refused, so the dialog stays open with its message, and that is the state the
        // image records.
        dialog->valueField()->setText(QStringLiteral("80-"));
        dialog->submit();
        settle();
        both(QStringLiteral("sniffer-port-error-") + suffix);
        closeScene();
    }
}

} // namespace sniffertest
