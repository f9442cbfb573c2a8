// 1,000 rows whose icons are data URLs, the way icon sets and custom
// profiles carry them, side by side in the same iterations:
//
// - the payloads: each row's served from the decoded payloads by the
//   SHA-256 digest of its text, against decoding the Base64 of every row
//   again ("ratio_to_base64");
// - the pictures: the payload by digest and then its image, found by the
//   buffer's identity, against decoding the Base64 and the raster of every
//   row again, since a fresh buffer has no image yet ("ratio_to_decode").
#include "app/foundation/text/text_helpers.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "bench/side_by_side.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kRows = 1000;

// A distinct 48 x 48 PNG per row, a few KiB each, as a data URL.
std::vector<QString> rowIcons()
{
    std::vector<QString> texts;
    texts.reserve(kRows);
    for (int row = 0; row < kRows; ++row) {
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor::fromHsv(row * 37 % 360, 160, 220));
        painter.drawEllipse(QRectF(2 + row % 7, 2 + row % 5, 40, 40));
        painter.end();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        texts.push_back(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(buffer.data().toBase64()));
    }
    return texts;
}

void BM_DataUrlRowsFromDigest(benchmark::State &state)
{
    const std::vector<QString> texts = rowIcons();
    decodedIcons().clear();
    // The first pass decodes and stores every payload; the timed passes
    // find them again.
    for (const QString &text : texts)
        benchmark::DoNotOptimize(decodeIcon(text));
    qint64 bytes = 0;
    runSideBySide(
        state,
        [&] {
            for (const QString &text : texts) {
                const IconBytes payload = decodeIcon(text);
                bytes += payload->size();
            }
        },
        [&] {
            for (const QString &text : texts) {
                const std::optional<QByteArray> payload = StringExtension::getBase64(text);
                bytes += payload->size();
            }
        },
        "digest_us", "base64_us", "ratio_to_base64");
    benchmark::DoNotOptimize(bytes);
    state.counters["rows"] = kRows;
    state.counters["cached_kib"] = double(decodedIcons().totalBytes()) / 1024;
}
BENCHMARK(BM_DataUrlRowsFromDigest)->Unit(benchmark::kMillisecond);

// Runs decodeAhead() to its end on a local event loop.
void warm(const IconBytes &bytes)
{
    QEventLoop loop;
    bool done = false;
    auto run = [](IconBytes bytes, QEventLoop &loop, bool &done) -> QCoro::Task<> {
        co_await decodeAhead(std::move(bytes));
        done = true;
        loop.quit();
    }(bytes, loop, done);
    if (!done)
        loop.exec();
}

void BM_DataUrlRowPictures(benchmark::State &state)
{
    const std::vector<QString> texts = rowIcons();
    decodedIcons().clear();
    clearDecodedImages();
    std::vector<IconBytes> held;
    for (const QString &text : texts) {
        held.push_back(decodeIcon(text));
        // What a row leaves in the image cache once it has shown.
        warm(held.back());
    }
    qint64 pixels = 0;
    runSideBySide(
        state,
        [&] {
            for (const QString &text : texts)
                pixels += cachedIconImage(decodeIcon(text))->width();
        },
        [&] {
            for (const QString &text : texts)
                pixels += decodeRasterIcon(*StringExtension::getBase64(text)).width();
        },
        "cached_us", "decode_us", "ratio_to_decode");
    benchmark::DoNotOptimize(pixels);
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_DataUrlRowPictures)->Unit(benchmark::kMillisecond);

} // namespace

// The event loop the image decodes resume on lives for the whole run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
