/*
 * Tests the row of drawn key caps and the box that records a key combination. Both are given a
 * list of key parts: the row lays them out as caps, with a ghost cap if asked, and the box shows
 * them in place of its prompt. The tests go from the geometry of the caps to the accessible names,
 * then to the key events that the box must keep for itself, and end with pictures of both cap
 * styles.
 */
#include "app/widgets/chips/key_caps.h"
#include "app/widgets/inputs/key_capture_box.h"

#include "tests/support/screen_scene.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QStringList kCtrlAltH{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("H")};

// Caps are at least their least size square, the style's gap apart, and
// wider for a longer label; the ghost cap comes last.
TEST(KeyCaps, CapsKeepTheirLeastSizeAndGap)
{
    ScreenScene scene("key_caps");
    for (const KeyCapsStyle *style : {&largeKeyCaps, &smallKeyCaps}) {
        SCOPED_TRACE(style->size);
        auto *caps = scene.mount(new KeyCaps({.parts = {QStringLiteral("Caps Lock"), QStringLiteral("A")}, .ghost = true},
                                             *style, &scene.window()),
                                 QSize(400, 80));
        const QList<QRectF> rects = caps->capRects();
        ASSERT_EQ(rects.size(), 3);
        for (const QRectF &rect : rects) {
            EXPECT_GE(rect.width(), style->size);
            EXPECT_GE(rect.height(), style->size);
        }
        EXPECT_GT(rects.at(0).width(), rects.at(1).width());
        EXPECT_DOUBLE_EQ(rects.at(1).left() - rects.at(0).right(), style->gap);
        EXPECT_DOUBLE_EQ(rects.at(2).left() - rects.at(1).right(), style->gap);
        // Rounded up, so that a fractional width does not cut off the last cap. The rectangles
        // were read while the row still ran left to right, when the last cap marks the right end.
        EXPECT_EQ(caps->sizeHint().width(), int(std::ceil(rects.last().right())));
        // Right to left, the first part is rightmost.
        caps->setLayoutDirection(Qt::RightToLeft);
        EXPECT_GT(caps->capRects().first().left(), caps->capRects().last().left());
        // Both styles share one scene, so the first row is removed before the next is mounted in
        // the same window.
        delete caps;
    }
}

TEST(KeyCaps, ReadTheirCombinationInTheAccessibilityTree)
{
    ScreenScene scene("key_caps");
    auto *caps = scene.mount(new KeyCaps({.parts = {QStringLiteral("⌃"), QStringLiteral("⌥"), QStringLiteral("H")},
                                          .accessibleText = QStringLiteral("Ctrl+Alt+H")},
                                         smallKeyCaps, &scene.window()),
                             QSize(200, 40));
    // The given text wins over the symbol parts. The next content has no such text, and its name
    // is built by joining the parts with a plus sign.
    EXPECT_EQ(caps->accessibleName(), QStringLiteral("Ctrl+Alt+H"));
    caps->setContent({.parts = kCtrlAltH});
    EXPECT_EQ(caps->accessibleName(), QStringLiteral("Ctrl+Alt+H"));

    auto *box = new KeyCaptureBox(&scene.window());
    box->setContent({.prompt = QStringLiteral("Press a key combination")});
    EXPECT_TRUE(box->showsPrompt());
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Press a key combination"));
    box->setContent({.prompt = QStringLiteral("Press a key combination"), .caps = {.parts = kCtrlAltH}});
    EXPECT_FALSE(box->showsPrompt());
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Ctrl+Alt+H"));
    EXPECT_GE(box->sizeHint().height(), 96);
}

// The box takes every key and every shortcut override, so nothing else
// acts on a key while it records.
TEST(KeyCaptureBox, TakesEveryKeyAndShortcutOverride)
{
    ScreenScene scene("key_caps");
    auto *box = scene.mount(new KeyCaptureBox(&scene.window()), QSize(300, 120));
    // Accepting a shortcut override makes Qt deliver the key as an ordinary press instead of
    // running a matching shortcut. Escape, Return and Tab are here because they commonly close,
    // confirm or move the focus.
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Tab), int(Qt::Key_W)}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            // A key press event starts out accepted, so without this the check could pass even if
            // the box left the event alone.
            event.ignore();
            QCoreApplication::sendEvent(box, &event);
            EXPECT_TRUE(event.isAccepted()) << int(type) << " " << key;
        }
    }
    EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);
}

TEST(KeyCaps, Look)
{
    const struct
    {
        const char *name;
        KeyCapsContent content;
        const KeyCapsStyle &style;
    } cases[] = {
        {"large", {.parts = kCtrlAltH}, largeKeyCaps},
        {"large-ghost", {.parts = {QStringLiteral("Ctrl"), QStringLiteral("Shift")}, .ghost = true}, largeKeyCaps},
        {"large-error", {.parts = {QStringLiteral("Caps Lock"), QStringLiteral("A")}, .error = true}, largeKeyCaps},
        {"small", {.parts = kCtrlAltH}, smallKeyCaps},
        {"small-error", {.parts = kCtrlAltH, .error = true}, smallKeyCaps},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenScene scene("key_caps");
        auto *frame = new QWidget(&scene.window());
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(12, 12, 12, 12);
        // The alignment and the stretch below keep the caps at their own size instead of spreading
        // them over the frame.
        layout->addWidget(new KeyCaps(c.content, c.style), 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        scene.mount(frame, QSize(260, 72));
        scene.expectLooksLike(QString::fromLatin1(c.name));
        // The dark picture reuses the widget from the light one, so it also shows that the caps
        // follow a change of look.
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(QString::fromLatin1(c.name) + QStringLiteral("-dark"));
    }
}

} // namespace
