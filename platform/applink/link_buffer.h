#pragma once

// Holds the app links that arrive before anyone listens. The link stream
// does not buffer: a link given on the command line, or handed over by a
// second copy while start-up still runs, would be lost before the root
// subscribes. The buffer keeps them in order and passes them on, once
// released, to whoever listens to it; later links pass straight through.

#include "platform/applink/link_stream.h"

#include <QStringList>

namespace applink {

class LinkBuffer final : public LinkStream
{
    Q_OBJECT

public:
    // Hears `source` from now on.
    explicit LinkBuffer(LinkStream &source, QObject *parent = nullptr);

    // Keeps `link` as if it came from the source.
    void hold(const QString &link);
    // Delivers the links held so far, in order, then every later one as it
    // comes. Later calls do nothing.
    void release();

    [[nodiscard]] bool released() const { return _released; }
    [[nodiscard]] const QStringList &held() const { return _held; }

private:
    QStringList _held;
    bool _releasing = false;
    bool _released = false;
};

} // namespace applink
