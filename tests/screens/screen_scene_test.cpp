/*
 * Tests the scene that hosts a widget for screen goldens, using a small painted card as the
 * subject. A test makes a ScreenScene, mounts the card in its window, changes brightness, seed or
 * size, and then renders or compares with a named golden. The tests also check what the scene
 * hands down to its widgets, which global state it puts back when it ends, which fonts are in use
 * and which files a failed comparison leaves. Pixels are probed at fixed points of the card, so
 * its geometry and these tests belong together.
 */
#include "tests/support/screen_scene.h"

#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/controls/view.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

namespace {

// The default differs from the titles the tests supply, so a lost override changes the result.
const cells::Provider<QString> sampleTitleProvider{"sampleTitleProvider",
                                                   [](cells::Ref &) { return QStringLiteral("Unset"); }};

constexpr QSize kSampleSize(320, 120);
// With a radius of 20 the badge spans 24 to 64 on both axes, which ends 8 short of the text at x =
// 72.
constexpr QPointF kBadgeCentre(44, 44);

// A card on the surface with a primary badge, a title from a cell and a
// line of text with CJK and a number in the look's locale.
class SampleCard final : public ui::View
{
public:
    explicit SampleCard(QWidget *parent)
        : View(parent)
    {
        // Only stores the title and asks for a repaint; the drawing itself waits for paintEvent.
        _watch.bind(sampleTitleProvider, [this](const QString &title) {
            _title = title;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The look is read on each paint and nothing from it is kept, so a new brightness or seed
        // shows with the next paint.
        const ui::Look &l = look();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), l.color(&colour::ColorScheme::surface));
        const QRectF card = QRectF(rect()).adjusted(12, 12, -12, -12);
        p.setPen(Qt::NoPen);
        p.setBrush(l.color(&colour::ColorScheme::surfaceContainerHigh));
        p.drawRoundedRect(card, 12, 12);
        p.setBrush(l.color(&colour::ColorScheme::primary));
        p.drawEllipse(kBadgeCentre, 20, 20);

        // The width loses 72: 60 for the badge on the left and 12 of padding on the right.
        const QRectF text(card.left() + 60, card.top() + 10, card.width() - 72, card.height() - 20);
        p.setFont(l.textTheme().titleLarge.font(l.textScale()));
        p.setPen(l.color(&colour::ColorScheme::onSurface));
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop, _title);
        p.setFont(l.textTheme().bodyMedium.font(l.textScale()));
        p.setPen(l.color(&colour::ColorScheme::onSurfaceVariant));
        p.drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                   QStringLiteral("配置文件 · %1 MB").arg(l.locale().toString(1234.5, 'f', 1)));
    }

private:
    QString _title;
    // Last member: ends before the title it writes.
    cells::CellWatcher _watch{this};
};

// The override fixes the title, so the goldens don't depend on the provider's default.
ScreenScene::Options sampleOptions()
{
    return {.overrides = {sampleTitleProvider.overrideWithValue(QStringLiteral("Larkmoor"))}};
}

// Converts to the QRgb that QImage::pixel returns, so the two compare directly.
QRgb rgbOf(const ui::Look &look, ui::ColorRole role)
{
    return look.color(role).rgba();
}

TEST(ScreenScene, TheSampleLooksLikeItsGoldensInLightAndDark)
{
    ScreenScene scene("fixture", sampleOptions());
    scene.mount(new SampleCard(&scene.window()), kSampleSize);
    const QImage light = scene.render();
    ASSERT_EQ(light.size(), kSampleSize);
    // The colours come from the scene's look, whatever the goldens say.
    EXPECT_EQ(light.pixel(2, 2), rgbOf(scene.look(), &colour::ColorScheme::surface));
    // (20, 100) is inside the card, below the badge, left of the text and within the rounded
    // corner.
    EXPECT_EQ(light.pixel(20, 100), rgbOf(scene.look(), &colour::ColorScheme::surfaceContainerHigh));
    EXPECT_EQ(light.pixel(kBadgeCentre.toPoint()), rgbOf(scene.look(), &colour::ColorScheme::primary));
    scene.expectLooksLike("sample-light");

    scene.setBrightness(colour::Brightness::dark);
    EXPECT_TRUE(scene.look().isDark());
    const QImage dark = scene.render();
    EXPECT_EQ(dark.pixel(2, 2), rgbOf(scene.look(), &colour::ColorScheme::surface));
    // The check above compares with the scene's own look, so this one proves that the picture
    // really changed.
    EXPECT_NE(dark.pixel(2, 2), light.pixel(2, 2));
    scene.expectLooksLike("sample-dark");

    // Back to light is the first render again, to the pixel.
    scene.setBrightness(colour::Brightness::light);
    const imagediff::Result again = imagediff::compare(light, scene.render());
    // Stricter than matches(), which would let every channel be off by 2.
    EXPECT_EQ(again.maxDelta, 0);
}

TEST(ScreenScene, TheWindowHandsDownTheContainerTheTickerAndTheScopes)
{
    ScreenScene scene("fixture", {.overrides = {sampleTitleProvider.overrideWithValue(QStringLiteral("Given"))},
                                  .safeArea = QMarginsF(0, 28, 0, 0)});
    auto *card = scene.mount(new SampleCard(&scene.window()), QSize(300, 200));
    // Compares addresses: the card has to reach the scene's own container, not an equal one. The
    // ticker and the look are checked the same way.
    EXPECT_EQ(&cells::containerOf(card), &scene.container());
    EXPECT_EQ(scene.container().read(sampleTitleProvider), QStringLiteral("Given"));
    EXPECT_EQ(&ui::FrameTicker::of(card), &scene.frames());
    EXPECT_EQ(ui::SafeAreaScope::of(card), QMarginsF(0, 28, 0, 0));
    EXPECT_EQ(ui::ViewSizeScope::of(card), QSizeF(300, 200));
    EXPECT_EQ(card->size(), QSize(300, 200));
    EXPECT_EQ(&card->look(), &scene.look());
    EXPECT_TRUE(ui::reduceMotion());
    EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));
    // At a ratio of 1 a render has as many pixels as the widget's logical size, which the size
    // checks rely on.
    EXPECT_EQ(scene.window().devicePixelRatioF(), 1.0);

    scene.resize(QSize(400, 150));
    // The new size is checked only after the scene has settled.
    scene.settle();
    EXPECT_EQ(card->size(), QSize(400, 150));
    EXPECT_EQ(ui::ViewSizeScope::of(card), QSizeF(400, 150));
    EXPECT_EQ(scene.render().size(), QSize(400, 150));

    // A second widget takes the place of the first.
    QPointer<SampleCard> first = card;
    scene.mount(new SampleCard(&scene.window()), QSize(300, 200));
    EXPECT_TRUE(first.isNull());
}

TEST(ScreenScene, TheSceneLeavesTheLocaleTheMotionSwitchAndTheCurrentLookAsItFoundThem)
{
    // Motion starts as not reduced and the locale as German, both unlike what the scene sets, so a
    // missing restore would be noticed.
    const ui::MotionScope motion(false);
    const QLocale before = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A weak pointer watches the look without keeping it alive; once expired, it proves that
    // nothing holds the scene's look any more, the current look included.
    std::weak_ptr<const ui::Look> sceneLook;
    {
        ScreenScene scene("fixture");
        sceneLook = scene.scopes().look();
        EXPECT_EQ(ui::Look::current(), scene.scopes().look());
        EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));
        EXPECT_TRUE(ui::reduceMotion());
    }
    EXPECT_TRUE(sceneLook.expired());
    EXPECT_EQ(QLocale().name(), QStringLiteral("de_DE"));
    EXPECT_FALSE(ui::reduceMotion());
    // The checks above are non-fatal, so this line is reached even when one fails and later tests
    // get their locale back.
    QLocale::setDefault(before);
}

TEST(ScreenScene, TextIsSetInThePinnedFonts)
{
    // QFontInfo reports the font actually matched, not the one requested, so a missing family
    // can't pass unnoticed.
    const QFontInfo application(QFont{});
    EXPECT_EQ(application.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(application.pixelSize(), 12);
    EXPECT_EQ(QFont().hintingPreference(), QFont::PreferVerticalHinting);
    ScreenScene scene("fixture");
    const QFontInfo title(scene.look().textTheme().titleLarge.font());
    EXPECT_EQ(title.family(), QStringLiteral("DejaVu Sans"));
    // Only the test fonts are installed for the program, whatever else the
    // machine has (Qt adds its generic names).
    const QStringList generic{QStringLiteral("Sans Serif"), QStringLiteral("Serif"), QStringLiteral("Monospace")};
    const QStringList dejaVu{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono"),
                             QStringLiteral("DejaVu Serif")};
    // This loop only rules out unexpected families; that a CJK face is present at all is checked
    // after it.
    for (const QString &family : QFontDatabase::families()) {
        const bool noto = family.startsWith(QLatin1String("Noto Sans CJK")) ||
                          family.startsWith(QLatin1String("Noto Sans Mono CJK")) ||
                          family.startsWith(QLatin1String("Noto Serif CJK")) ||
                          family == QLatin1String("Noto Color Emoji");
        EXPECT_TRUE(noto || dejaVu.contains(family) || generic.contains(family)) << family.toStdString();
    }
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC")));
    // Other packages put more DejaVu styles beside these; they stay out.
    QStringList styles = QFontDatabase::styles(QStringLiteral("DejaVu Sans"));
    // Sorted so that the comparison doesn't depend on the order in which the database lists the
    // styles.
    styles.sort();
    EXPECT_EQ(styles, (QStringList{QStringLiteral("Bold"), QStringLiteral("Book")}));
}

TEST(ScreenScene, ALookFromAnotherSeedFailsAndLeavesTheRenderAndItsDifference)
{
    const QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ScreenScene::Options options = sampleOptions();
    // An output directory of its own keeps the files of this deliberate failure apart from real
    // ones.
    options.outputDir = out.path();
    // Compares even while goldens are being recorded.
    options.goldens = GoldenMode::compare;
    ScreenScene scene("fixture", std::move(options));
    scene.mount(new SampleCard(&scene.window()), kSampleSize);
    scene.setSeed(0xFF006A60);

    // The macro expects exactly one non-fatal failure containing this text, and absorbs it so that
    // the test itself can pass.
    EXPECT_NONFATAL_FAILURE(scene.expectLooksLike("sample-light"), "of the pixels");
    const GoldenFiles files = scene.filesOf("sample-light");
    EXPECT_TRUE(files.actual.startsWith(out.path()));
    const QImage actual(files.actual);
    const QImage diff(files.diff);
    ASSERT_FALSE(actual.isNull());
    ASSERT_FALSE(diff.isNull());
    // The saved file has to be the render under the changed seed, so this must run before the seed
    // goes back.
    EXPECT_EQ(imagediff::compare(actual, scene.render()).maxDelta, 0);
    EXPECT_EQ(diff.size(), kSampleSize);
    // The surface changed colour, so it is marked.
    EXPECT_EQ(diff.pixel(2, 2), qRgb(255, 0, 0));

    // Back on the golden's seed the check passes and clears what it left.
    scene.setSeed(ScreenScene::kSeed);
    EXPECT_TRUE(scene.expectLooksLike("sample-light"));
    EXPECT_FALSE(QFileInfo::exists(files.actual));
    EXPECT_FALSE(QFileInfo::exists(files.diff));
}

TEST(ScreenScene, AMissingGoldenFailsAndLeavesTheRender)
{
    const QTemporaryDir out;
    ScreenScene scene("fixture", {.goldens = GoldenMode::compare, .outputDir = out.path()});
    // The unusual size lets the saved render be recognised by its dimensions alone.
    scene.mount(new SampleCard(&scene.window()), QSize(40, 30));
    EXPECT_NONFATAL_FAILURE(scene.expectLooksLike("no-such-golden"), "there is no golden");
    EXPECT_EQ(QImage(scene.filesOf("no-such-golden").actual).size(), QSize(40, 30));
    // Without a golden there is nothing to compare with, so no difference image may appear.
    EXPECT_FALSE(QFileInfo::exists(scene.filesOf("no-such-golden").diff));
}

} // namespace
