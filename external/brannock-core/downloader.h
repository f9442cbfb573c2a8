#pragma once

// Downloads for providers, geodata and rule sets: http and https only, with
// a time limit and a size cap, straight from this host.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace brannock {

struct Download
{
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QString error; // empty on success
};

class Downloader : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const Download &result)>;

    explicit Downloader(QObject *parent = nullptr);

    // `done` runs later on the event loop, not at all once `context` is gone.
    void get(const QUrl &url, const QString &userAgent, int timeoutMs, qint64 maxBytes, QObject *context, Done done);

private:
    QNetworkAccessManager *_manager;
};

// Writes a file through a temporary file and a rename, creating its folder;
// the empty text on success.
[[nodiscard]] QString writeFileAtomically(const QString &path, const QByteArray &content);

} // namespace brannock
