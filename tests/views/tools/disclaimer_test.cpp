/*
 * Tests the disclaimer from its text to the answer that the consent page gives. ConsentScene asks
 * for consent through requestDisclaimerConsent and keeps the result in answer; the tests then
 * scroll with wheel and key events or by jumping, watch reachedEnd and the Agree button, and close
 * the page in several ways. Plain functions for terms, paragraphs, layout and end margin are
 * checked without a page, and the reading page is mounted without asking for consent. The last
 * test draws both pages in the catalogue's English, which the tests before it do not load.
 */
#include "app/views/tools/disclaimer_view.h"
#include "app/views/tools/tools_style.h"

#include "app/l10n/l10n.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"

#include <QAccessible>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace disclaimertest {

// The layout turns compact at 600 and below, so 1000 gives the wide page and 400 the compact one.
constexpr QSize kWide(1000, 640);
constexpr QSize kNarrow(400, 640);

// One notch of a mouse wheel over the list, towards the end (negative) or
// the start (positive).
void wheel(QWidget *list, int notches)
{
    QWidget *viewport = static_cast<ScrollView *>(list)->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // Qt counts 120 units of angle per notch, so −1 gives −120; the pixel delta is left null, so
    // only the angle says how far to scroll.
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

// A click at the middle of `widget`, on what lies there (a button inside a
// wrapper takes it, as under a real pointer).
void click(QWidget *widget)
{
    const QPoint middle = widget->rect().center();
    // childAt returns the deepest child at that point, or null when the widget has none there and
    // must take the click itself.
    QWidget *target = widget->childAt(middle);
    if (!target)
        target = widget;
    // The position is given in the target's own coordinates, so a nested button is still hit at
    // the wrapper's middle.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(widget, middle));
}

// The consent page pushed over a home page on the scene's root navigator,
// as the start-up asks for it; `answer` holds the result once it closed.
struct ConsentScene
{
    // The order is fixed: the home page and the root scope must be there before consent is asked
    // for, since the request names no navigator. The page is looked up only after settling, once
    // the navigator has it as a descendant.
    explicit ConsentScene(QSize size, QList<cells::Override> overrides = {})
        : scene(QStringLiteral("disclaimer"), {.overrides = std::move(overrides)})
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        task = storeResult(requestDisclaimerConsent(), answer);
        scene.settle();
        page = navigator->findChild<DisclaimerView *>();
    }

    ~ConsentScene()
    {
        // Takes down a consent page still open, then lets queued work finish while answer, task
        // and the scene still exist.
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    // A button without a press handler counts as disabled, so this reads the handler and not the
    // look.
    [[nodiscard]] bool agreeEnabled() const { return page->agreeButton()->hasOnPressed(); }

    // Wheel steps towards the end until it is reached; Agree stays off while
    // more than the margin is left below the viewport.
    void wheelToTheEnd()
    {
        // The bound of 400 steps ends the loop if the list stops moving. A failed ASSERT leaves
        // only this helper, not the test that called it.
        for (int step = 0; step < 400 && !page->reachedEnd(); ++step) {
            ASSERT_TRUE(page->extentBelow().has_value());
            EXPECT_GT(*page->extentBelow(), defaultDisclaimer.reachedEndSlack);
            EXPECT_FALSE(agreeEnabled());
            wheel(page->body(), -1);
            scene.settle();
        }
        ASSERT_TRUE(page->reachedEnd());
        EXPECT_LE(*page->extentBelow(), defaultDisclaimer.reachedEndSlack);
        EXPECT_TRUE(agreeEnabled());
    }

    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    // Declared before task, so it is destroyed after the coroutine that writes into it.
    std::optional<bool> answer;
    QCoro::Task<> task;
    // Turns null when the page is deleted, which is how a test sees that an answer closed it.
    QPointer<DisclaimerView> page;
};

TEST(DisclaimerContent, TheTenTermsInTheirOrderWithTheirParagraphs)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QList<disclaimer::Term> terms = disclaimer::buildTerms(texts);
    const QStringList titles = {
        texts.disclaimerSoftwareTitle(),  texts.disclaimerUsageTitle(),    texts.disclaimerResponsibilityTitle(),
        texts.disclaimerThirdPartyTitle(), texts.disclaimerWarrantyTitle(), texts.disclaimerLiabilityTitle(),
        texts.disclaimerPrivacyTitle(),   texts.disclaimerLicenseTitle(),  texts.disclaimerChangesTitle(),
        texts.disclaimerAcceptTitle(),
    };
    // Fatal, as the loop below indexes titles with the positions of terms.
    ASSERT_EQ(terms.size(), titles.size());
    for (int i = 0; i < terms.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(terms[i].number, i + 1);
        EXPECT_EQ(terms[i].title, titles[i]);
    }
    EXPECT_EQ(terms[0].title, QStringLiteral("Nature of the software"));
    EXPECT_EQ(terms[6].title, QStringLiteral("Data collection and privacy"));
    EXPECT_EQ(terms[9].title, QStringLiteral("Acceptance"));
    // The first term is two texts in two paragraphs.
    const QStringList first = disclaimer::termParagraphs(terms[0].content);
    // front() and back() need a non-empty list; the first paragraph must come from the content
    // text, the last from the no-service statement.
    ASSERT_GE(first.size(), 2);
    EXPECT_EQ(first.front(), disclaimer::termParagraphs(texts.disclaimerSoftwareContent()).front());
    EXPECT_EQ(first.back(), disclaimer::termParagraphs(texts.disclaimerNoServiceStatement()).back());
    EXPECT_EQ(terms[6].content, texts.disclaimerPrivacyContent());
}

TEST(DisclaimerContent, ParagraphsLayoutsAndTheEndMargin)
{
    // Blank lines split, a single line break does not. The fifth row shows the clean-up: leading,
    // trailing and doubled blank lines give no empty paragraphs, and the space after b is dropped.
    // Empty text gives an empty list.
    const std::pair<const char *, QStringList> paragraphs[] = {
        {"one", {QStringLiteral("one")}},
        {"a\n\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a line\nbreak stays", {QStringLiteral("a line\nbreak stays")}},
        {"a\n\nb\n\nc", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"\n\na\n\n\n\nb \n\n", {QStringLiteral("a"), QStringLiteral("b")}},
        {"", {}},
    };
    for (const auto &[text, expected] : paragraphs)
        EXPECT_EQ(disclaimer::termParagraphs(QString::fromUtf8(text)), expected) << text;

    // 600 is the last compact width: 600 gives a margin of 16, 601 already 24.
    const std::pair<double, disclaimer::ConsentLayout> layouts[] = {
        {320, {.compact = true, .margin = 16}},
        {600, {.compact = true, .margin = 16}},
        {601, {.compact = false, .margin = 24}},
        {1280, {.compact = false, .margin = 24}},
    };
    for (const auto &[width, expected] : layouts)
        EXPECT_EQ(disclaimer::consentLayoutOf(width), expected) << width;

    // The margin is 1 and counts as reached: 1 is the end, 1.01 is not.
    const std::pair<double, bool> ends[] = {{0, true}, {0.5, true}, {1, true}, {1.01, false}, {2, false}, {500, false}};
    for (const auto &[below, reached] : ends)
        EXPECT_EQ(disclaimer::isReachedEnd(below), reached) << below;
}

TEST(DisclaimerConsent, WheelStepsToTheEndEnableAgreeAndScrollingBackKeepsIt)
{
    for (const QSize size : {kWide, kNarrow}) {
        SCOPED_TRACE(size.width());
        ConsentScene s(size);
        ASSERT_TRUE(s.page);
        EXPECT_TRUE(s.page->isConsentMode());
        EXPECT_FALSE(s.page->reachedEnd());
        EXPECT_FALSE(s.agreeEnabled());
        EXPECT_TRUE(s.page->exitButton()->hasOnPressed());
        s.wheelToTheEnd();
        // Back at the top it stays enabled.
        for (int step = 0; step < 400 && s.page->body()->position()->pixels() > 0; ++step) {
            wheel(s.page->body(), 3);
            s.scene.settle();
        }
        EXPECT_EQ(s.page->body()->position()->pixels(), 0);
        EXPECT_TRUE(s.page->reachedEnd());
        EXPECT_TRUE(s.agreeEnabled());
        EXPECT_FALSE(s.answer.has_value());
    }
}

TEST(DisclaimerConsent, KeyStepsReachTheEndAndTheMarginIsOnePixel)
{
    ConsentScene keys(kWide);
    QWidget *list = keys.page->body();
    EXPECT_EQ(list->window()->focusWidget(), list) << "the list takes the keys when the page opens";
    for (int step = 0; step < 200 && !keys.page->reachedEnd(); ++step) {
        EXPECT_FALSE(keys.agreeEnabled());
        QTest::keyClick(list, Qt::Key_PageDown);
        keys.scene.settle();
    }
    EXPECT_TRUE(keys.page->reachedEnd());
    EXPECT_TRUE(keys.agreeEnabled());

    // Two pixels above the end are not the end; one is.
    ConsentScene jumps(kWide);
    ui::ScrubbableScrollPosition *position = jumps.page->body()->position();
    const double end = position->metrics().maxScrollExtent;
    // Makes sure that the text overflows the window by more than 100, so the jumps below start
    // from an unreached end.
    ASSERT_GT(end, 100);
    // At offset end nothing is left below, so end − 2 leaves 2, above the margin of 1, and end − 1
    // leaves exactly 1.
    position->jumpTo(end - 2);
    jumps.scene.settle();
    EXPECT_FALSE(jumps.page->reachedEnd());
    EXPECT_FALSE(jumps.agreeEnabled());
    position->jumpTo(end - 1);
    jumps.scene.settle();
    EXPECT_TRUE(jumps.page->reachedEnd());
    EXPECT_TRUE(jumps.agreeEnabled());
    // End jumps to the end from the keyboard too.
    ConsentScene end_(kWide);
    QTest::keyClick(end_.page->body(), Qt::Key_End);
    end_.scene.settle();
    EXPECT_TRUE(end_.page->reachedEnd());
}

TEST(DisclaimerConsent, AWindowTallEnoughForTheWholeStatementEnablesAgreeAtOnce)
{
    ConsentScene s(QSize(1400, 4000));
    ASSERT_LT(s.page->body()->contentHeight(), s.page->body()->viewport()->height());
    ASSERT_TRUE(s.page->extentBelow().has_value());
    // With nothing to scroll, 0 is left below, which is within the margin, so no scroll event is
    // needed to enable Agree.
    EXPECT_EQ(*s.page->extentBelow(), 0);
    EXPECT_TRUE(s.page->reachedEnd());
    EXPECT_TRUE(s.agreeEnabled());
    EXPECT_EQ(s.page->hint()->isVisible(), false);
}

TEST(DisclaimerConsent, TheLayoutFollowsTheWidthAndKeepsTheReachedEnd)
{
    const AppLocalizations &texts = currentAppLocalizations();
    ConsentScene s(kWide);
    EXPECT_FALSE(s.page->isCompact());
    // scaffold() and hint() each exist in one layout: the wide page has the hint and no scaffold,
    // the compact one a scaffold and no hint, with the Agree label telling the user to read on.
    EXPECT_EQ(s.page->scaffold(), nullptr);
    ASSERT_NE(s.page->hint(), nullptr);
    EXPECT_TRUE(s.page->hint()->isVisible());
    EXPECT_EQ(s.page->agreeButton()->label(), texts.agree());

    s.scene.resize(kNarrow);
    EXPECT_TRUE(s.page->isCompact());
    ASSERT_NE(s.page->scaffold(), nullptr);
    EXPECT_EQ(s.page->hint(), nullptr);
    EXPECT_EQ(s.page->agreeButton()->label(), texts.disclaimerReadToEnd());
    // The halves share the width.
    EXPECT_NEAR(s.page->agreeButton()->width(), s.page->exitButton()->width(), 1);
    EXPECT_GT(s.page->agreeButton()->width(), kNarrow.width() / 3);

    s.wheelToTheEnd();
    EXPECT_EQ(s.page->agreeButton()->label(), texts.agree());
    // Wider lines wrap less and make the text shorter, so the offset kept after the resize may be
    // smaller than this one but not 0.
    const double offset = s.page->body()->position()->pixels();

    s.scene.resize(kWide);
    EXPECT_FALSE(s.page->isCompact());
    EXPECT_EQ(s.page->scaffold(), nullptr);
    EXPECT_TRUE(s.page->reachedEnd());
    EXPECT_TRUE(s.agreeEnabled());
    EXPECT_FALSE(s.page->hint()->isVisible());
    EXPECT_GT(s.page->body()->position()->pixels(), 0);
    EXPECT_LE(s.page->body()->position()->pixels(), offset);
    s.scene.resize(kNarrow);
    EXPECT_TRUE(s.agreeEnabled());
}

TEST(DisclaimerConsent, AgreeAnswersTrueAndEveryOtherCloseFalse)
{
    struct Case
    {
        const char *name;
        QSize size;
        std::function<void(ConsentScene &)> close;
        bool expected;
    };
    // Each row ends in one answer; a pop without a result has to arrive as false, not as a missing
    // answer.
    const Case cases[] = {
        {"Agree after the end", kWide,
         [](ConsentScene &s) {
             s.wheelToTheEnd();
             click(s.page->agreeButton());
         },
         true},
        {"Agree of the compact bar", kNarrow,
         [](ConsentScene &s) {
             s.wheelToTheEnd();
             click(s.page->agreeButton());
         },
         true},
        {"Exit before the end", kWide, [](ConsentScene &s) { click(s.page->exitButton()); }, false},
        {"Exit after the end", kNarrow,
         [](ConsentScene &s) {
             s.wheelToTheEnd();
             click(s.page->exitButton());
         },
         false},
        {"the narrow frame's back button", kNarrow,
         [](ConsentScene &s) {
             ASSERT_NE(s.page->scaffold()->leadingButton(), nullptr);
             click(s.page->scaffold()->leadingButton());
         },
         false},
        {"a pop without a result", kWide, [](ConsentScene &s) { s.navigator->pop(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConsentScene s(c.size);
        // Agree does nothing before the end.
        click(s.page->agreeButton());
        s.scene.settle();
        EXPECT_FALSE(s.answer.has_value());
        c.close(s);
        // The scene is settled and posted work run before answer is read, since the result reaches
        // it through the coroutine after the page closes.
        s.scene.settle();
        runPosted();
        ASSERT_TRUE(s.answer.has_value());
        EXPECT_EQ(*s.answer, c.expected);
        EXPECT_FALSE(s.page) << "the page is gone once answered";
    }
}

TEST(DisclaimerReading, ThePageHasNoBarAndChangesNoSetting)
{
    ScreenScene scene(QStringLiteral("disclaimer"));
    const AppSettingProps before = scene.container().read(appSettingProvider);
    // false asks for the reading page instead of the consent page, so both buttons are null.
    auto *page = scene.mount(makeScreen<DisclaimerView>(false, &scene.window()), kWide);
    EXPECT_FALSE(page->isConsentMode());
    EXPECT_EQ(page->agreeButton(), nullptr);
    EXPECT_EQ(page->exitButton(), nullptr);
    ASSERT_NE(page->scaffold(), nullptr);
    // A fixed number of steps, since the loop checks nothing on the way; the point is that
    // scrolling through the page stores nothing.
    for (int step = 0; step < 400; ++step) {
        wheel(page->body(), -1);
        scene.settle();
    }
    page->answer(true);
    scene.settle();
    EXPECT_EQ(scene.container().read(appSettingProvider), before);
    // As the version starts at 0, the equality above also shows that no accepted version was
    // stored.
    EXPECT_EQ(before.acceptedDisclaimerVersion, 0);
}

// What a screen reader walking the page reads: its static texts in tree
// order, leaving out what is hidden from it.
void readTexts(QAccessibleInterface *iface, QStringList &out)
{
    // Returning here leaves out the whole subtree, so children of a hidden node are not read
    // either.
    if (!iface || iface->state().invisible)
        return;
    if (iface->role() == QAccessible::StaticText)
        out.append(iface->text(QAccessible::Name));
    for (int i = 0; i < iface->childCount(); ++i)
        readTexts(iface->child(i), out);
}

TEST(DisclaimerReading, AReaderReadsTheIntroAndEveryNumberedTermInOrder)
{
    ConsentScene consent(kWide);
    ASSERT_TRUE(consent.page);
    QStringList read;
    readTexts(QAccessible::queryAccessibleInterface(consent.page), read);

    const AppLocalizations &texts = currentAppLocalizations();
    const QList<disclaimer::Term> terms = disclaimer::buildTerms(texts);
    const qsizetype intro = read.indexOf(texts.disclaimerDesc());
    ASSERT_GE(intro, 0) << read.join(QLatin1Char('|')).toStdString();
    qsizetype at = intro;
    for (const disclaimer::Term &term : terms) {
        SCOPED_TRACE(term.number);
        // Searching from behind the previous title forces the order; a missing title gives −1 and
        // fails the check that follows.
        const qsizetype title = read.indexOf(term.title, at + 1);
        ASSERT_GT(title, at);
        // The badge's number comes right before its title.
        EXPECT_EQ(read.at(title - 1), QString::number(term.number));
        // Only the first paragraph is looked for, and it must be the very next text after the
        // title.
        const qsizetype paragraph = read.indexOf(disclaimer::termParagraphs(term.content).front(), title + 1);
        EXPECT_EQ(paragraph, title + 1);
        at = title;
    }
    EXPECT_FALSE(read.contains(QString()));
}

// The consent page at the top and at the end, narrow and wide, and the
// reading page, in the English catalogue's words (as the program shows
// them; without a catalogue the built-in texts would read).
TEST(DisclaimerScreens, ConsentAtTheTopAndTheEndNarrowAndWideAndTheReadingPage)
{
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    // Four pictures per size. Those at the top come first, because reaching the end is not undone
    // by scrolling back; light is restored in between so that each pair starts light.
    for (const auto &[size, name] : {std::pair{kNarrow, "narrow"}, std::pair{kWide, "wide"}}) {
        SCOPED_TRACE(name);
        ConsentScene s(size);
        s.scene.expectLooksLike(QStringLiteral("consent-%1-top-light").arg(QLatin1String(name)));
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(QStringLiteral("consent-%1-top-dark").arg(QLatin1String(name)));
        s.scene.setBrightness(colour::Brightness::light);
        s.wheelToTheEnd();
        s.scene.expectLooksLike(QStringLiteral("consent-%1-end-light").arg(QLatin1String(name)));
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(QStringLiteral("consent-%1-end-dark").arg(QLatin1String(name)));
    }
    for (const auto &[size, name] : {std::pair{kNarrow, "narrow"}, std::pair{kWide, "wide"}}) {
        SCOPED_TRACE(name);
        ScreenScene scene(QStringLiteral("disclaimer"));
        QPointer<ui::Navigator> navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        navigator->add(std::make_unique<ui::PageRoute>(makeScreen<DisclaimerView>(false)));
        scene.expectLooksLike(QStringLiteral("reading-%1-light").arg(QLatin1String(name)));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(QStringLiteral("reading-%1-dark").arg(QLatin1String(name)));
        delete navigator.data();
        scene.settle();
        runPosted();
    }
}

} // namespace disclaimertest
