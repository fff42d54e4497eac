#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

// A loopback port that refuses every connection for as long as the object lives. The port is
// bound and never listened on, without address sharing, so no other test on the machine can
// listen on it meanwhile, as it could on a port that a listener had just given up.
class RefusingPort {
public:
    RefusingPort() { socket_.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress); }

    // Zero when no port could be bound.
    quint16 port() const { return socket_.localPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

private:
    QTcpSocket socket_;
};
