#pragma once

#include <QObject>
#include <QString>

namespace applink {

// Incoming app links (the URLs the application is opened with), one signal
// per link. Who listens subscribes to `linkReceived`.
class LinkStream : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void deliver(const QString &link) { emit linkReceived(link); }

signals:
    void linkReceived(const QString &link);
};

// The process's stream: the hand-over socket delivers into it.
LinkStream &appLinkStream();

} // namespace applink
