#include "server/LowDelay.h"

#include <QTcpSocket>
#include <QWebSocket>

void SendAtOnce(QWebSocket* socket) {
    // Qt gives no handle on the WebSocket's own TCP socket, but keeps it as
    // the WebSocket's child.
    for (QTcpSocket* tcp : socket->findChildren<QTcpSocket*>())
        tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}
