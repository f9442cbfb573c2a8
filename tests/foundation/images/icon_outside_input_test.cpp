#include "app/foundation/images/icon_bytes_cache.h"
#include "tests/support/await_task.h"
#include "tests/foundation/images/icon_outside_input_support.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStringEncoder>
#include <QSvgRenderer>
#include <QTimer>

#include <gtest/gtest.h>

namespace iconoutsideinput {

const char *const kSvgInputs[] = {
    "icon-svg-gzip-names-local-file.svgz",
    "icon-svg-utf16-names-local-file.svg",
    "icon-svg-nested-data-names-local-file.svg",
    "icon-raster-path-svg-names-local-file.svg",
};

// Each input makes Qt itself open the named file: the watch sees it.
TEST(IconOutsideInput, TheInputsMakeQtOpenTheFileTheyName)
{
    for (const char *name : kSvgInputs) {
        SCOPED_TRACE(name);
        NamedFile named(false);
        const QByteArray bytes = retargeted(name, named.path());
        ASSERT_FALSE(bytes.contains(kNamedFile));
        if (QByteArray(name).contains("raster")) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            (void)reader.read();
        } else {
            QSvgRenderer renderer(bytes);
            QImage image(QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            renderer.render(&painter);
        }
        EXPECT_TRUE(named.touched()) << "the input no longer names the file";
    }
}

// An SVG that names a local file renders to nothing and opens nothing,
// however it arrives: compressed, in UTF-16, inside an inline image, or
// under a URL that does not end in ".svg".
TEST(IconOutsideInput, AnSvgThatNamesALocalFileIsRefusedUnread)
{
    for (const char *name : kSvgInputs) {
        SCOPED_TRACE(name);
        NamedFile named(false);
        const QByteArray bytes = retargeted(name, named.path());
        const IconBytes held = std::make_shared<const QByteArray>(bytes);
        EXPECT_FALSE(svgIsSelfContained(bytes));
        EXPECT_TRUE(renderSvgIcon(bytes, QSize(32, 32)).isNull());
        EXPECT_TRUE(decodeRasterIcon(bytes).isNull());
        EXPECT_TRUE(awaitTask(iconImage(held)).isNull());
        EXPECT_TRUE(awaitTask(svgIconImage(held, QSize(32, 32))).isNull());
        EXPECT_FALSE(named.touched());
    }
}

// The icon decodes run off the UI thread and never open the FIFO an icon
// names; if one did, the watch would see it once the FIFO is let go.
TEST(IconOutsideInput, AFifoNamedByAnIconNeverBlocksTheUiThread)
{
    for (const char *name : kSvgInputs) {
        SCOPED_TRACE(name);
        NamedFile named(true);
        const IconBytes held = std::make_shared<const QByteArray>(retargeted(name, named.path()));
        // A guard against a hang, not a time goal: a decode that waits on
        // the FIFO is let go, and the watch then sees the open.
        bool released = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            released = true;
            named.release();
        });
        guard.start(30000);
        EXPECT_TRUE(awaitTask(iconImage(held)).isNull());
        EXPECT_TRUE(awaitTask(svgIconImage(held, QSize(24, 24))).isNull());
        guard.stop();
        EXPECT_FALSE(released);
        if (!released) {
            EXPECT_FALSE(named.touched());
        }
    }
}

struct SvgCase
{
    const char *what;
    QByteArray document;
    bool selfContained;
};

QByteArray svgWith(const QByteArray &inside, const QByteArray &before = {})
{
    return before + R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 8 8">)"
           + inside + "</svg>";
}

QByteArray utf16Of(const QByteArray &utf8, QStringEncoder::Encoding encoding)
{
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    return encode(QString::fromUtf8(utf8));
}

TEST(IconOutsideInput, OnlyFragmentsAndInlineImagesThatAreSelfContainedPass)
{
    const QByteArray rect = R"(<rect width="8" height="8" fill="#f00"/>)";
    const QByteArray png = pngOf(QSize(4, 4), Qt::blue);
    const QByteArray selfContained = svgWith(rect);
    const QByteArray naming = svgWith(R"(<image width="8" height="8" xlink:href="/tmp/x.png"/>)");
    const auto inlineImage = [](const QByteArray &payload, const char *type = "image/png") {
        return svgWith(R"(<image width="8" height="8" xlink:href="data:)" + QByteArray(type) + ";base64,"
                       + payload.toBase64() + R"("/>)");
    };
    const SvgCase cases[] = {
        {"shapes only", selfContained, true},
        {"a gradient and a use by fragment",
         svgWith(R"(<defs><linearGradient id="g"><stop offset="0" stop-color="#f00"/></linearGradient>)"
                 R"svg(<rect id="r" width="8" height="8"/></defs><use xlink:href="#r" fill="url(#g)" style="stroke:url(#g)"/>)svg"),
         true},
        {"a style sheet of fragments", svgWith("<style>rect { fill: url(#g) }</style>" + rect), true},
        {"an inline PNG", inlineImage(png), true},
        {"an inline self-contained SVG", inlineImage(selfContained, "image/svg+xml"), true},
        {"an inline self-contained SVG, compressed", inlineImage(gzipOf(selfContained), "image/svg+xml"), true},
        {"a public DTD", svgWith(rect, R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)"), true},
        {"an internal entity", svgWith(R"(<rect width="8" height="8" fill="&c;"/>)", R"(<!DOCTYPE svg [<!ENTITY c "#f00">]>)"), true},
        {"compressed", gzipOf(selfContained), true},
        {"UTF-16 little-endian", utf16Of(selfContained, QStringEncoder::Utf16LE), true},
        {"UTF-16 big-endian", utf16Of(selfContained, QStringEncoder::Utf16BE), true},

        {"an image file", naming, false},
        {"an image by URL", svgWith(R"(<image width="8" height="8" xlink:href="https://example.com/a.png"/>)"), false},
        {"an image by fragment, which Qt opens as a file", svgWith(R"(<image width="8" height="8" xlink:href="#r"/>)"), false},
        {"an upper-case data URL", svgWith(R"(<image width="8" height="8" xlink:href="DATA:image/png;base64,)" + png.toBase64() + R"("/>)"), false},
        {"a plain href", svgWith(R"(<image width="8" height="8" href="a.png"/>)"), false},
        {"a use of another document", svgWith(R"(<use xlink:href="other.svg#r"/>)"), false},
        {"a paint from another document", svgWith(R"svg(<rect width="8" height="8" fill="url(other.svg#g)"/>)svg"), false},
        {"a style attribute naming a file", svgWith(R"svg(<rect width="8" height="8" style="fill:URL(a.png)"/>)svg"), false},
        {"a style sheet naming a file", svgWith("<style>rect { fill: url(\"a.png\") }</style>" + rect), false},
        {"a style sheet split by a CDATA section", svgWith("<style>rect { fill: u<![CDATA[rl(a.png) }]]></style>" + rect), false},
        {"an imported style sheet", svgWith("<style>@import 'a.css';</style>" + rect), false},
        {"an escape in a style sheet", svgWith("<style>@\\69mport 'a.css';</style>" + rect), false},
        {"a style-sheet instruction", svgWith(rect, R"(<?xml-stylesheet type="text/css" href="a.css"?>)"), false},
        {"an external entity", svgWith(R"(<rect width="8" height="8" fill="&c;"/>)", R"(<!DOCTYPE svg [<!ENTITY c SYSTEM "/etc/hostname">]>)"), false},
        {"an entity that spells a file", svgWith(R"(<image width="8" height="8" xlink:href="&f;"/>)", R"(<!DOCTYPE svg [<!ENTITY f "/tmp/x.png">]>)"), false},
        {"an undeclared entity", svgWith(R"(<rect width="8" height="8" fill="&c;"/>)"), false},
        {"an inline SVG naming a file", inlineImage(naming, "image/svg+xml"), false},
        {"an inline SVG naming a file under another type", inlineImage(naming), false},
        {"an inline SVG naming a file, compressed", inlineImage(gzipOf(naming), "image/svg+xml"), false},
        {"compressed twice", gzipOf(gzipOf(selfContained)), false},
        {"compressed with more after it", gzipOf(selfContained) + gzipOf(naming), false},
        {"compressed and cut short", gzipOf(selfContained).chopped(6), false},
        {"UTF-16 naming a file", utf16Of(naming, QStringEncoder::Utf16BE), false},
        {"not XML", "not svg", false},
    };
    for (const SvgCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(svgIsSelfContained(c.document), c.selfContained);
        EXPECT_EQ(renderSvgIcon(c.document, QSize(16, 16)).isNull(), !c.selfContained);
    }
}

// Nested inline images end at a depth: each level is checked again.
TEST(IconOutsideInput, InlineImagesNestOnlySoDeep)
{
    QByteArray document = svgWith(R"(<rect width="8" height="8" fill="#f00"/>)");
    int depth = 0;
    while (svgIsSelfContained(document) && depth < 20) {
        document = svgWith(R"(<image width="8" height="8" xlink:href="data:image/svg+xml;base64,)" + document.toBase64() + R"("/>)");
        ++depth;
    }
    EXPECT_GT(depth, 1);
    EXPECT_LT(depth, 20);
}

TEST(IconOutsideInput, ACompressedSelfContainedSvgStillRenders)
{
    const QByteArray document = gzipOf(svgWith(R"(<rect width="8" height="8" fill="#f00"/>)"));
    const QImage image = renderSvgIcon(document, QSize(16, 16));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_FALSE(awaitTask(svgIconImage(std::make_shared<const QByteArray>(document), QSize(16, 16))).isNull());
}

// Raster decoding reads only the named formats, each by its own reader.
TEST(IconOutsideInput, RastersAreReadOnlyInTheNamedFormats)
{
    QImage photo(QSize(6, 4), QImage::Format_RGB32);
    photo.fill(Qt::green);
    for (const char *format : {"PNG", "JPEG", "BMP", "ICO"}) {
        SCOPED_TRACE(format);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&buffer, format));
        EXPECT_EQ(decodeRasterIcon(buffer.data()).size(), QSize(6, 4));
    }
    // Qt writes no GIF: one pixel, by hand.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                         "!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                         43);
    EXPECT_EQ(decodeRasterIcon(gif).size(), QSize(1, 1));
    QBuffer xpm;
    xpm.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&xpm, "XPM"));
    EXPECT_TRUE(decodeRasterIcon(xpm.data()).isNull()) << "a format icons do not take";
    const QByteArray svg = svgWith(R"(<rect width="8" height="8" fill="#f00"/>)");
    EXPECT_TRUE(decodeRasterIcon(svg).isNull());
    // Served under a raster's name, a self-contained SVG still shows,
    // through the checked render.
    EXPECT_FALSE(awaitTask(iconImage(std::make_shared<const QByteArray>(svg))).isNull());
}

TEST(IconOutsideInput, AOneCharacterBase64PayloadIsNoIcon)
{
    const QString text = QString::fromLatin1(outsideInput("icon-data-url-one-char-base64.txt"));
    ASSERT_EQ(text, QStringLiteral("base64,x"));
    EXPECT_FALSE(decodeIcon(text));
    EXPECT_FALSE(decodeIcon(QStringLiteral("data:image/png;base64,x")));
    EXPECT_FALSE(decodeIcon(QStringLiteral("data:image/png;base64,====")));
    EXPECT_TRUE(decodeIcon(QStringLiteral("data:image/png;base64,eA==")));
}

} // namespace iconoutsideinput
