#pragma once

// One accepted client of the mixed listener: a SOCKS5 handshake (first byte
// 5) or an HTTP request (CONNECT or an absolute URL), the credentials check,
// then routing, dialing and the tunnel.

#include "external/brannock-core/dialer.h"

#include <QByteArray>
#include <QObject>

class QTcpSocket;

namespace brannock {

class Core;
struct Decision;
struct MatchContext;

class InboundSession : public QObject
{
    Q_OBJECT
public:
    InboundSession(QTcpSocket *client, Core &core, QObject *parent = nullptr);

private:
    enum class Stage { first, socksMethods, socksAuth, socksRequest, httpHead, routing };
    enum class Failure { rejected, unreachable };

    void readable();
    void socksMethods();
    void socksAuth();
    void socksRequest();
    void httpHead();
    void proceed(const Target &target);
    void routed(const Target &target, const Decision &decision, const MatchContext &context);
    void answerSuccess();
    void answerFailure(Failure failure);
    void end();
    [[nodiscard]] bool needsAuth() const;
    [[nodiscard]] bool credentialsMatch(const QString &user, const QString &password) const;

    QTcpSocket *_client;
    Core &_core;
    Stage _stage = Stage::first;
    bool _socks = false;
    bool _connectMethod = false;
    QByteArray _toUpstream; // the rewritten request of a plain HTTP proxy request
};

} // namespace brannock
