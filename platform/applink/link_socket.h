#pragma once

// What a second copy of the application hands to the one already running.
// The running copy listens on a local socket in its owner-only data folder;
// a second copy (before it exits for the single-instance lock) connects,
// sends its app link, or an empty line when it was started without one to
// have the running copy show its window, and waits for the confirmation.
//
// The message is the link's UTF-8 bytes and a line break; the answer is
// "ok" and a line break. A connection from another user, a message over
// `maxLinkBytes` or one that is not UTF-8 is dropped unanswered.

#include "platform/applink/link_stream.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace applink {

inline constexpr qsizetype maxLinkBytes = 64 * 1024;

class LinkSocketServer : public QObject
{
    Q_OBJECT

public:
    // Links go to `stream`; an empty message is `activationRequested`. Only peers running as `allowedUid` (by default
    // this process's user) are heard.
    LinkSocketServer(QString path, LinkStream &stream, QObject *parent = nullptr);
    LinkSocketServer(QString path, LinkStream &stream, uid_t allowedUid, QObject *parent = nullptr);
    ~LinkSocketServer() override;

    // Starts listening, owner-only, in place of a socket file left by an
    // earlier run: call it only while holding the single-instance lock.
    // False, with `errorString` set, when the socket cannot be made.
    [[nodiscard]] bool listen();
    [[nodiscard]] QString errorString() const;
    [[nodiscard]] const QString &path() const { return _path; }

signals:
    // A second copy started without a link asks to see the window.
    void activationRequested();

private:
    void accept();
    void readFrom(QLocalSocket *peer);

    QString _path;
    LinkStream &_stream;
    uid_t _allowedUid;
    std::unique_ptr<QLocalServer> _server;
};

// Sends `link` to the copy listening at `path` and waits for its
// confirmation, the whole exchange within `timeout`. Blocking, without an
// event loop, for the short run of a second copy before it exits. False
// when nobody listens, the link is empty, holds a line break or is over
// `maxLinkBytes`, or no confirmation came in time.
[[nodiscard]] bool handOverLink(const QString &path, const QString &link,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Asks the copy listening at `path` to show its window (the empty message),
// as `handOverLink` does: blocking, false without a confirmation in time.
[[nodiscard]] bool requestActivation(const QString &path, std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace applink
