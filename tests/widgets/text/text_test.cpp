/*
 * Checks texts that may be too long for their place: when one counts as cut and so gets a tooltip,
 * when its measures and layout are renewed, and how a string is split into emoji and plain runs.
 * The widget tests mount a text in a scene and move a simulated pointer and the scene's clock past
 * the hover delay. The run tests call emojiRuns directly and compare pieces of the string, with no
 * window. Text has to reach the screen and the tooltip character for character.
 */
#include "app/widgets/text/emoji_runs.h"
#include "app/widgets/text/text.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/ui/look/measure.h"

#include "tests/support/screen_scene.h"

#include <QTest>
#include <QTextCharFormat>

#include <cmath>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A text at `width`, low in a window so that there is room above it.
TooltipText *placeText(ScreenScene &scene, const QString &text, int width)
{
    auto *host = new QWidget;
    auto *shown = new TooltipText(TooltipTextContent{.text = text, .maxLines = 1}, host);
    scene.mount(host, QSize(360, 200));
    // Set after mounting, because mount() sizes the host and not its child. The host has no
    // layout, so the text stays where it is put and tests can resize it directly.
    shown->setGeometry(40, 140, width, 20);
    scene.settle();
    return shown;
}

// The width the whole text needs on one line in bodyMedium. It is rounded up because widgets have
// whole pixels: cutting 70.2 down to 70 would leave the text too little room.
int naturalWidth(ScreenScene &scene, const QString &text)
{
    const TextRequest request{.text = text, .style = scene.look().textTheme().bodyMedium, .maxLines = 1};
    return int(std::ceil(scene.look().measure().computeTextSize(request).width()));
}

// Starts from the corner so that reaching the widget is a fresh entry even when the pointer was
// already there. The first settle() lets the entry be handled before the clock runs through the
// delay, the second lets the tooltip open.
void hover(ScreenScene &scene, QWidget *widget)
{
    QTest::mouseMove(&scene.window(), QPoint(1, 1));
    QTest::mouseMove(widget, widget->rect().center());
    scene.settle();
    scene.clock().advance(defaultTooltip.hoverDelay);
    scene.settle();
}

TEST(TooltipText, OnlyACutTextGetsATooltipAndItCarriesTheWholeText)
{
    ScreenScene scene("widgets");
    const QString fits = QStringLiteral("Proxy name");
    const int width = naturalWidth(scene, fits);

    TooltipText *shown = placeText(scene, fits, width);
    EXPECT_FALSE(shown->hasTooltip());
    hover(scene, shown);
    EXPECT_FALSE(shown->tooltip().isOpen());

    // Shown at the width measured for the shorter name, so the one added letter alone decides that
    // the text is cut.
    const QString longer = fits + QLatin1Char('s');
    shown = placeText(scene, longer, width);
    EXPECT_TRUE(shown->hasTooltip());
    EXPECT_EQ(shown->tooltip().message(), longer);
    hover(scene, shown);
    ASSERT_TRUE(shown->tooltip().isOpen());

    // Above the text, inside the window.
    const QRect popup = shown->tooltip().popup()->geometry();
    // The popup is compared with the window's rectangle, so the text is mapped into the window's
    // coordinates too.
    const QRect text(shown->mapTo(&scene.window(), QPoint(0, 0)), shown->size());
    EXPECT_LE(popup.bottom(), text.top());
    EXPECT_TRUE(scene.window().rect().contains(popup));

    // It goes with the pointer, and comes back only after the delay.
    QTest::mouseMove(&scene.window(), QPoint(5, 5));
    scene.settle();
    EXPECT_FALSE(shown->tooltip().isOpen());
}

// The measures a text keeps between layout passes are those of what it
// shows now: a new text, line limit or text scale is measured again.
TEST(TooltipText, ItsMeasuresFollowItsContentAndLook)
{
    ScreenScene scene("widgets");
    auto *host = new QWidget;
    auto *shown = new TooltipText(TooltipTextContent{.text = QStringLiteral("Short")}, host);
    scene.mount(host, QSize(360, 200));
    scene.settle();
    const int oneLine = shown->heightForWidth(120);
    const QSize shortSize = shown->sizeHint();
    // The size hint was asked for in between, and must not disturb the height for 120.
    EXPECT_EQ(shown->heightForWidth(120), oneLine);

    const QString words = QStringLiteral("a rather long proxy group name that wraps");
    shown->setContent({.text = words});
    EXPECT_GT(shown->heightForWidth(120), oneLine) << "a longer text wraps";
    EXPECT_GT(shown->sizeHint().width(), shortSize.width());
    const int wrapped = shown->heightForWidth(120);
    EXPECT_LT(shown->heightForWidth(360), wrapped) << "another width is measured again";

    // The words are the same as before, so the change of limit alone has to discard the wrapped
    // height.
    shown->setContent({.text = words, .maxLines = 1});
    EXPECT_EQ(shown->heightForWidth(120), oneLine) << "a line limit cuts it";

    // Reaches the text through the look, with no new content given. The limit is still one line,
    // so the extra height comes from larger type and not from wrapping.
    scene.setTextScale(1.3);
    scene.settle();
    EXPECT_GT(shown->heightForWidth(120), oneLine) << "a larger text scale";
    EXPECT_GT(shown->sizeHint().height(), shortSize.height());
}

TEST(TooltipText, ATapClosesTheTooltipAndAWiderTextLosesIt)
{
    ScreenScene scene("widgets");
    TooltipText *shown = placeText(scene, QStringLiteral("A rather long subscription name"), 80);
    hover(scene, shown);
    ASSERT_TRUE(shown->tooltip().isOpen());
    QTest::mouseClick(shown, Qt::LeftButton);
    EXPECT_FALSE(shown->tooltip().isOpen());

    // Neither the text nor the look changes here: the resize alone has to take the tooltip away.
    shown->resize(600, 20);
    EXPECT_FALSE(shown->hasTooltip()) << "the width is checked again";
}

TEST(TooltipText, MarkupIsShownAndTooltippedLiterally)
{
    ScreenScene scene("widgets");
    // Read as rich text, these would lose their tags, or show "&" for "&amp;". Each has to stay as
    // typed in the text, in the tooltip's message and in the popup's accessible name.
    for (const QString &text : {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"file:///etc/passwd\">"),
                               QStringLiteral("&amp; <i>name</i>")}) {
        SCOPED_TRACE(text.toStdString());
        TooltipText *shown = placeText(scene, text, 600);
        EXPECT_EQ(shown->block().shownText(), text);
        // Narrow enough to cut even "<b>x</b>", as each text needs a tooltip for the checks that
        // follow.
        shown->resize(12, 20);
        ASSERT_TRUE(shown->hasTooltip());
        EXPECT_EQ(shown->tooltip().message(), text);
        hover(scene, shown);
        ASSERT_TRUE(shown->tooltip().isOpen());
        EXPECT_EQ(shown->tooltip().popup()->accessibleName(), text);
    }
}

// A text that is not on screen is laid out when it shows: what it was given
// meanwhile is what it shows, and its tooltip says so before anything
// asks the text about it.
TEST(TooltipText, AContentGivenWhileHiddenIsLaidOutWhenItShows)
{
    ScreenScene scene("widgets");
    const QString longer = QStringLiteral("A rather long subscription name");
    TooltipText *shown = placeText(scene, QStringLiteral("Short"), 80);
    // Found as a child and kept, because asking the text for its tooltip could itself bring the
    // layout up to date and so hide that showing did not.
    const Tooltip *tooltip = shown->findChild<Tooltip *>();
    ASSERT_TRUE(tooltip);
    ASSERT_TRUE(tooltip->message().isEmpty());

    shown->hide();
    shown->setContent({.text = QStringLiteral("Another"), .maxLines = 1});
    // Replaces a content that was never on screen; only this last one may turn up in the tooltip.
    shown->setContent({.text = longer, .maxLines = 1});
    shown->show();
    // Comes before hover(), whose settle() would give a late layout time to catch up.
    EXPECT_EQ(tooltip->message(), longer);
    hover(scene, shown);
    EXPECT_TRUE(shown->tooltip().isOpen());
}

// A hidden text painted into a picture (a page's snapshot before it shows)
// paints what it was last given, as the same text on screen does.
TEST(TooltipText, AHiddenTextPaintsItsLastContentIntoAPicture)
{
    ScreenScene scene("widgets");
    const QString name = QStringLiteral("Proxy name");
    TooltipText *shown = placeText(scene, name, 120);
    // Begins with a different word, so a layout left over from construction would paint another
    // picture.
    auto *hidden = new TooltipText(TooltipTextContent{.text = QStringLiteral("Other"), .maxLines = 1},
                                   shown->parentWidget());
    hidden->hide();
    // The same size as the visible text, since pictures of different sizes could never be equal.
    hidden->setGeometry(shown->geometry());
    hidden->setContent({.text = name, .maxLines = 1});
    ASSERT_FALSE(hidden->isVisible());
    const QImage picture = shown->grab().toImage();
    QImage blank(picture.size(), picture.format());
    // Filled with the corner pixel, this is what a text that paints nothing would look like.
    // Without the check, two empty pictures would pass as equal below.
    blank.fill(picture.pixel(0, 0));
    ASSERT_NE(picture, blank) << "the text paints";
    EXPECT_EQ(hidden->grab().toImage(), picture);
}

TEST(TooltipLabel, EndsInAnEllipsisAfterItsLines)
{
    ScreenScene scene("widgets");
    auto *label = new TooltipLabel(QStringLiteral("Hong Kong 01 premium relay through Singapore"), std::nullopt, 2);
    scene.mount(label, QSize(120, 60));
    EXPECT_EQ(label->block().lineCount(), 2);
    EXPECT_TRUE(label->block().shownText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(label->hasTooltip());
    // The block is read straight after this call, so the new label has to be laid out without
    // waiting for a settle().
    label->setLabel(QStringLiteral("Short"));
    EXPECT_EQ(label->block().shownText(), QStringLiteral("Short"));
    EXPECT_FALSE(label->hasTooltip());
}

// A run given by its characters and not its offsets, so that the expected runs below can be
// written out and a failure shows the piece concerned.
struct ScannedRun
{
    QString text;
    bool emoji;
    friend bool operator==(const ScannedRun &, const ScannedRun &) = default;
    // GoogleTest finds this through the argument's type and prints, for example, "text: Tokyo" in
    // place of raw bytes.
    friend void PrintTo(const ScannedRun &run, std::ostream *out)
    {
        *out << (run.emoji ? "emoji:" : "text:") << run.text.toStdString();
    }
};

std::vector<ScannedRun> runsOf(const QString &text)
{
    std::vector<ScannedRun> runs;
    // mid() counts UTF-16 units, and so do the start and length of a run: a flag takes four of
    // them.
    for (const EmojiRun &run : emojiRuns(text))
        runs.push_back({text.mid(run.start, run.length), run.emoji});
    return runs;
}

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(EmojiRuns, EachEmojiFormIsOneRunAndLookalikesStayText)
{
    struct Case
    {
        const char *name;
        QString text;
        std::vector<ScannedRun> runs;
    };
    // Neighbouring emoji share one run, so two flags side by side give a single entry. With three
    // regional indicators after the bolt, the first two form a flag and join the bolt's run; the
    // third has no partner and opens the text run with " x". Digits and "#" count as emoji only
    // with a keycap mark, and the smiley only with its emoji selector.
    const Case cases[] = {
        {"flag, space, word", u("🇯🇵 Tokyo"), {{u("🇯🇵"), true}, {u(" Tokyo"), false}}},
        {"plain text", u("Tokyo 01"), {{u("Tokyo 01"), false}}},
        {"one emoji", u("🚀"), {{u("🚀"), true}}},
        {"keycap", u("1️⃣ one"), {{u("1️⃣"), true}, {u(" one"), false}}},
        {"keycap without selector", u("#⃣"), {{u("#⃣"), true}}},
        {"skin tone", u("👍🏽ok"), {{u("👍🏽"), true}, {u("ok"), false}}},
        {"joined family", u("a👨‍👩‍👧‍👦"), {{u("a"), false}, {u("👨‍👩‍👧‍👦"), true}}},
        {"tag flag", u("🏴󠁧󠁢󠁳󠁣󠁴󠁿 Scotland"), {{u("🏴󠁧󠁢󠁳󠁣󠁴󠁿"), true}, {u(" Scotland"), false}}},
        {"lone regional indicator", u("🇯 lone"), {{u("🇯 lone"), false}}},
        {"digits without keycap", u("HK 1 #2"), {{u("HK 1 #2"), false}}},
        {"text-style pictograph", u("☺ hi"), {{u("☺ hi"), false}}},
        {"pictograph with emoji selector", u("☺️hi"), {{u("☺️"), true}, {u("hi"), false}}},
        {"text selector", u("❤︎ love"), {{u("❤︎ love"), false}}},
        {"two flags side by side", u("x🇺🇸🇯🇵y"), {{u("x"), false}, {u("🇺🇸🇯🇵"), true}, {u("y"), false}}},
        {"flag after a pictograph", u("⚡🇯🇵 Tokyo"), {{u("⚡🇯🇵"), true}, {u(" Tokyo"), false}}},
        {"flag after a surrogate emoji", u("🚀🇯🇵"), {{u("🚀🇯🇵"), true}}},
        {"three indicators pair from the left", u("⚡🇯🇵🇺 x"), {{u("⚡🇯🇵"), true}, {u("🇺 x"), false}}},
        {"empty", QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runsOf(c.text), c.runs) << c.name;
}

TEST(EmojiRuns, AHundredThousandCharacterNameIsScannedWhole)
{
    // Four emoji, each followed by plain text, make eight runs. The piece ends in a space, so the
    // runs stay apart where copies meet.
    const QString piece = u("🇯🇵 Tokyo 👨‍👩‍👧 1️⃣ 👍🏽 ");
    QString name;
    while (name.size() < 100000)
        name += piece;
    const std::vector<EmojiRun> runs = emojiRuns(name);
    qsizetype covered = 0;
    for (const EmojiRun &run : runs) {
        // Each run has to begin where the last one ended, which rules out gaps and overlaps; the
        // sum below then shows that the end was reached.
        ASSERT_EQ(run.start, covered);
        covered += run.length;
    }
    EXPECT_EQ(covered, name.size());
    // Divides without a remainder, as the name is built from whole pieces.
    const auto pieces = name.size() / piece.size();
    EXPECT_GE(runs.size(), size_t(pieces) * 8);
}

TEST(EmojiText, SpansNameTheEmojiFamilyAndKeepTheStyleElsewhere)
{
    const ui::TextStyle style{.fontSize = 13, .color = QColor(Qt::darkBlue)};
    const auto spans = EmojiText::spansOf(u("🇯🇵 Tokyo"), style);
    ASSERT_EQ(spans.size(), 2);
    EXPECT_EQ(spans[0].format.fontFamilies().toStringList(), QStringList{QStringLiteral("Twemoji")});
    // The flag is two regional indicators of two UTF-16 units each, so the plain span begins at 4.
    EXPECT_EQ(spans[1].start, 4);
    EXPECT_EQ(spans[1].format.font().pixelSize(), 13);
    EXPECT_FALSE(spans[1].format.fontFamilies().toStringList().contains(QStringLiteral("Twemoji")));
    EXPECT_EQ(EmojiText::spansOf(u("Tokyo"), style).size(), 1);
    EXPECT_EQ(EmojiText::spansOf(u("🚀"), std::nullopt).size(), 1);

    // The alias reaches the installed colour font.
    EmojiText::installFontAlias();
    // Spans ask for "Twemoji" by name; this substitution is what leads Qt from there to the
    // installed font.
    EXPECT_TRUE(
        QFont::substitutes(QStringLiteral("Twemoji")).contains(QStringLiteral("Noto Color Emoji"), Qt::CaseInsensitive));
}

TEST(EmojiText, IsClippedOrElidedAtItsLinesAndLetsTheMouseThrough)
{
    ScreenScene scene("widgets");
    auto *text = new EmojiText(EmojiTextContent{.text = u("🇸🇬 Singapore premium relay 02 🚀"), .maxLines = 1});
    scene.mount(text, QSize(120, 20));
    EXPECT_TRUE(text->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Cut, yet without an ellipsis, because no overflow was given; the same text is then set again
    // with one. The flag at its start has to survive the shortening whole.
    EXPECT_TRUE(text->block().isCut());
    EXPECT_FALSE(text->block().shownText().endsWith(QChar(0x2026)));
    text->setContent({.text = text->content().text, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    EXPECT_TRUE(text->block().shownText().startsWith(u("🇸🇬")));
    EXPECT_TRUE(text->block().shownText().endsWith(QChar(0x2026)));
}

} // namespace
