/*
 * Runs the IP quality sheet and address texts in a scene whose lookup is replaced by a scripted
 * one. A test queues replies in the shared Lookups, mounts a widget and settles; the provider then
 * calls lookUp, which takes the next reply or, while `hold` is set, waits for the gate that
 * release() opens. Replies therefore have to be queued before the lookup gets past the gate. The
 * tests read the sheet's detail, the content of the texts or golden images.
 */
#include "app/core/probes/ip_quality.h"
#include "app/views/dashboard/ip_quality/ip_quality_sheet.h"
#include "app/views/dashboard/ip_quality/ip_quality_text.h"
#include "app/shell/screen.h"
#include "app/actions/outbound_ip_action.h"
#include "app/actions/settings_action.h"
#include "app/providers/ip_quality_cells.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/text/monospace.h"
#include "app/widgets/lists/record_rows.h"
#include "app/widgets/text/text.h"
#include "app/widgets/popups/tooltip.h"

#include "tests/support/await_task.h"
#include "tests/support/screen_scene.h"
#include "tests/views/dashboard/route_cards_test_support.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ipqualitysheettest {

using routecardstest::Gate;

// The lookups: each takes the next reply; while `hold` is set a lookup
// waits for the gate.
struct Lookups
{
    // Used up from the front; a lookup that finds the list empty, or an empty function in it,
    // fails.
    QList<std::function<IpQuality()>> replies;
    bool hold = false;
    Gate gate;
    // Counts lookups started, including those still waiting at the gate.
    int calls = 0;
};

IpQuality answerOf(const QString &address, IpType type, std::function<void(IpQuality &)> more = {})
{
    IpQuality q{.ip = address, .source = IpQualitySource::ipApiIs, .type = type, .organization = QString("Example Net"),
                .asn = 64500};
    if (more)
        more(q);
    return q;
}

// An address text as a screen shows it: a hidden screen beside it, made
// first, hands it the address's content.
class TextHost : public Screen
{
public:
    explicit TextHost(QWidget *parent)
        : Screen(parent)
    {
        hide();
    }
    // Connects the text to the cells: the part reads the content for the text's own address
    // through `ref`, so a later change of the answer or of the hide setting reaches the text.
    IpQualityText *follow(IpQualityText *text)
    {
        watch().part([text](cells::Ref &ref) { text->setContent(ipQualityTextContent(ref, text->address())); });
        return text;
    }
};

// The host and the text share `parent`, which owns both, so they are deleted together with it.
IpQualityText *watchedText(const QString &address, QWidget *parent)
{
    auto *host = makeScreen<TextHost>(parent);
    return host->follow(new IpQualityText(address, std::nullopt, true, parent));
}

class IpQualityTest : public ::testing::Test
{
protected:
    // The override is a plain lambda that calls a static coroutine. A coroutine lambda would keep
    // its captures in the lambda object and not in the coroutine's frame, while lookUp gets its
    // own shared_ptr by value, so a waiting lookup keeps the Lookups alive by itself.
    IpQualityTest()
        : lookups(std::make_shared<Lookups>())
        , scene("ip_quality", {.overrides = {ipQualityProvider.overrideWith(
                                   [lookups = lookups](cells::Ref &, const QString &) -> QCoro::Task<IpQuality> {
                                       return lookUp(lookups);
                                   })}})
    {
    }

    static QCoro::Task<IpQuality> lookUp(std::shared_ptr<Lookups> lookups)
    {
        ++lookups->calls;
        if (lookups->hold)
            co_await qCoro(&lookups->gate, &Gate::opened);
        // Taken after the gate, so a reply queued while the lookup is held is still the one it
        // returns.
        const auto reply = lookups->replies.isEmpty() ? std::function<IpQuality()>() : lookups->replies.takeFirst();
        if (!reply)
            throw std::runtime_error("no reply");
        co_return reply();
    }

    // Lets posted answers and microtasks run out, then frames.
    void settle()
    {
        EXPECT_TRUE(settlePosted());
        scene.settle();
    }
    void release()
    {
        // Cleared before the signal: a lookup started afterwards would otherwise wait for an
        // opening that has already happened.
        lookups->hold = false;
        emit lookups->gate.opened();
        settle();
    }
    IpQualitySheet *mountSheet(QSize size = QSize(400, 720))
    {
        auto *sheet = scene.mount(makeScreen<IpQualitySheet>(kAddress, &scene.window()), size);
        settle();
        return sheet;
    }
    void setHideIp(bool hide)
    {
        scene.container().read(settingsActionProvider)->setHideIp(hide);
        settle();
    }
    // Goes through the widgets with dynamic_cast, which also finds types without a Q_OBJECT of
    // their own; findChildren<T> needs that macro.
    template <class T>
    [[nodiscard]] QList<T *> all() const
    {
        QList<T *> found;
        for (QWidget *widget : const_cast<ScreenScene &>(scene).window().findChildren<QWidget *>())
            if (auto *w = dynamic_cast<T *>(widget))
                found.append(w);
        return found;
    }

    // Static, so that the reply lambdas can use it without capturing the fixture.
    static inline const QString kAddress = QStringLiteral("203.0.113.9");
    // Declared before `scene`, whose initializer captures it; members are built in the order of
    // declaration.
    std::shared_ptr<Lookups> lookups;
    ScreenScene scene;
};

TEST_F(IpQualityTest, HideIpMasksEveryAddressWhileCopyingStillYieldsIt)
{
    // A single reply serves both the sheet and the extra text; a second lookup would find the
    // queue empty and fail.
    lookups->replies = {[] { return answerOf(kAddress, IpType::residential); }};
    IpQualitySheet *sheet = mountSheet();
    auto *extra = watchedText(kAddress, sheet);
    extra->show();
    settle();
    // Guards the loops below, which would pass without checking anything if no text were found.
    ASSERT_GE(all<IpQualityText>().size(), 2);
    for (IpQualityText *text : all<IpQualityText>())
        EXPECT_EQ(text->content().text, kAddress);

    setHideIp(true);
    const QList<IpQualityText *> texts = all<IpQualityText>();
    for (IpQualityText *text : texts) {
        EXPECT_EQ(text->content().text, "*****");
        // Applying the monospace style again must change nothing, which shows that the mask is
        // already drawn in that family.
        EXPECT_EQ(text->shownStyle().font().family(), toJetBrainsMono(text->shownStyle()).font().family());
        EXPECT_EQ(text->tooltip()->message(), "*****");
    }
    QList<QString> copies;
    for (DetailRow *row : all<DetailRow>())
        if (row->copyText())
            copies.append(*row->copyText());
    EXPECT_TRUE(copies.contains(kAddress)) << "the address row copies the address itself";
    EXPECT_TRUE(sheet->detail().hideIp);

    // The switch row turns it off again.
    setHideIp(false);
    EXPECT_EQ(extra->content().text, kAddress);
}

TEST_F(IpQualityTest, ATappableAddressIsDrawnAtEightyPercentUntilHovered)
{
    lookups->replies = {[] { return answerOf(kAddress, IpType::residential); }};
    mountSheet();
    auto *text = scene.mount(watchedText(kAddress, &scene.window()), QSize(200, 40));
    settle();
    // Residential without flags is Good, hence the success tone; it also shows that the answer has
    // arrived before the opacity is measured.
    EXPECT_EQ(text->content().tone, IpQualityTone::success);
    // The offscreen pointer may rest on the new widget; start from away.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(text, &leave);
    EXPECT_FALSE(text->isHovered());
    EXPECT_NEAR(text->shownStyle().color->alphaF(), 0.8, 0.01);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(text, &enter);
    EXPECT_TRUE(text->isHovered());
    EXPECT_NEAR(text->shownStyle().color->alphaF(), 1, 0.01);
    // The same event object can be sent twice, since sendEvent neither queues it nor takes
    // ownership.
    QCoreApplication::sendEvent(text, &leave);
    EXPECT_FALSE(text->isHovered());
    EXPECT_NEAR(text->shownStyle().color->alphaF(), 0.8, 0.01);
}

TEST_F(IpQualityTest, CheckAgainKeepsTheOldAnswerUntilTheNewOne)
{
    lookups->replies = {[] { return answerOf(kAddress, IpType::hosting); },
                        [] { return answerOf(kAddress, IpType::residential); }};
    IpQualitySheet *sheet = mountSheet();
    EXPECT_EQ(sheet->detail().typeText, "Data center");
    EXPECT_FALSE(sheet->detail().busy);

    // Set after the first answer has arrived, so that just the second lookup stops at the gate and
    // the state in between can be looked at.
    lookups->hold = true;
    sheet->retry();
    settle();
    EXPECT_EQ(lookups->calls, 2);
    EXPECT_TRUE(sheet->detail().busy);
    EXPECT_EQ(sheet->detail().form, IpQualityDetail::Form::answered);
    EXPECT_EQ(sheet->detail().typeText, "Data center") << "the old rows stay while checking again";

    // Opens the gate; the waiting lookup takes the second reply, and residential replaces the data
    // center.
    release();
    EXPECT_FALSE(sheet->detail().busy);
    EXPECT_EQ(sheet->detail().typeText, "Residential");
    EXPECT_EQ(sheet->detail().levelText, "Good");
}

TEST_F(IpQualityTest, AnsweredRunningAndFailedWithSourcesWideAndNarrowLightAndDark)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
    };
    // Each entry prepares the lookups before the sheet is mounted, because mounting starts the
    // lookup.
    const Case cases[] = {
        {"answered",
         [this] {
             lookups->replies = {[] {
                 return answerOf(kAddress, IpType::hosting, [](IpQuality &q) {
                     q.isTor = true;
                     q.isVpn = true;
                 });
             }};
         }},
        {"running", [this] { lookups->hold = true; }},
        {"failed-sources",
         [this] {
             // The return type is spelled out because the body just throws: it would be deduced as
             // void, which doesn't fit a function returning IpQuality.
             lookups->replies = {[]() -> IpQuality {
                 throw IpQualityLookupException({{IpQualitySource::identMe, IpQualitySourceStatus::ipMismatch},
                                                 {IpQualitySource::ipApiCom, IpQualitySourceStatus::timeout},
                                                 {IpQualitySource::ipQuery, IpQualitySourceStatus::rateLimited},
                                                 {IpQualitySource::ipLocate, IpQualitySourceStatus::noType}});
             }};
         }},
    };
    for (const QSize size : {QSize(1200, 760), QSize(400, 760)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            c.arrange();
            mountSheet(size);
            // For example "sheet-answered-wide" at 1200 px and "sheet-answered-narrow" at 400 px;
            // with the dark images that makes 2 x 3 x 2 = 12 goldens.
            const QString name = QString("sheet-%1-%2").arg(c.name, size.width() > 600 ? "wide" : "narrow");
            scene.setBrightness(colour::Brightness::light);
            scene.expectLooksLike(name);
            scene.setBrightness(colour::Brightness::dark);
            scene.expectLooksLike(name + "-dark");
            scene.setBrightness(colour::Brightness::light);
            // An empty widget takes the sheet's place before the held lookup is let go. In the
            // running case no reply is queued, so that lookup ends in a failure that no image
            // should show.
            scene.mount(new QWidget(&scene.window()), QSize(100, 100));
            release();
            lookups->replies.clear();
            // A new lookup for the next case.
            scene.container().read(outboundIpActionProvider)->retryIpQuality(kAddress);
            settle();
        }
    }
}

} // namespace ipqualitysheettest
