#pragma once

// The icon inputs of tests/data/outside-input name a file of the system
// temporary folder; these helpers put a file of the test's own in its place
// and watch it.

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace iconoutsideinput {

// The file the minimal inputs name; each test puts one of its own there.
inline const QByteArray kNamedFile = "/tmp/lmfz-icon/a.png";

inline QByteArray outsideInput(const char *name)
{
    QFile file(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

inline QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

inline QByteArray gzipOf(const QByteArray &bytes)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline QByteArray gunzipOf(const QByteArray &bytes)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    QByteArray out(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    inflateEnd(&stream);
    return out;
}

// The minimal input `name` with the file it names replaced by `path`, in
// the input's own form: inflated and deflated again, decoded from UTF-16
// and encoded again, or inside its inline image.
inline QByteArray retargeted(const char *name, const QByteArray &path)
{
    const QByteArray input = outsideInput(name);
    const QByteArray file(name);
    if (file.endsWith(".svgz"))
        return gzipOf(gunzipOf(input).replace(kNamedFile, path));
    if (file.contains("utf16")) {
        QStringDecoder decode(QStringDecoder::Utf16);
        QString text = decode(input);
        EXPECT_FALSE(decode.hasError());
        text.replace(QString::fromLatin1(kNamedFile), QString::fromLatin1(path));
        QStringEncoder encode(QStringEncoder::Utf16LE, QStringConverter::Flag::WriteBom);
        return encode(text);
    }
    if (file.contains("nested")) {
        const qsizetype start = input.indexOf("base64,") + 7;
        const qsizetype end = input.indexOf('"', start);
        const QByteArray inner = QByteArray::fromBase64(input.sliced(start, end - start)).replace(kNamedFile, path);
        return input.first(start) + inner.toBase64() + input.sliced(end);
    }
    return QByteArray(input).replace(kNamedFile, path);
}

// A folder of the test's own holding the file the icons name (a PNG or a
// FIFO), watched with inotify for anything that opens or reads in it.
class NamedFile
{
public:
    explicit NamedFile(bool fifo)
        : _path(_folder.filePath(QStringLiteral("a.png")).toLocal8Bit())
        , _watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fifo) {
            EXPECT_EQ(mkfifo(_path.constData(), 0600), 0);
        } else {
            QFile file(QString::fromLocal8Bit(_path));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(pngOf(QSize(8, 8), Qt::red));
        }
        EXPECT_GE(inotify_add_watch(_watch, _folder.path().toLocal8Bit().constData(), IN_OPEN | IN_ACCESS), 0);
    }
    ~NamedFile()
    {
        release();
        close(_watch);
    }

    [[nodiscard]] const QByteArray &path() const { return _path; }

    // Whether anything opened or read an entry of the folder since the last
    // question.
    [[nodiscard]] bool touched()
    {
        bool any = false;
        alignas(inotify_event) char events[4096];
        while (read(_watch, events, sizeof events) > 0)
            any = true;
        return any;
    }

    // Opens the FIFO for writing as well, which lets an open for reading
    // that waits on it go on; false when nothing was waiting (this open is
    // seen by the watch too).
    void release()
    {
        const int writer = open(_path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            close(writer);
    }

private:
    QTemporaryDir _folder;
    QByteArray _path;
    int _watch;
};

} // namespace iconoutsideinput
