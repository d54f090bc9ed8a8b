#include "DirectSocket.h"

#include <cerrno>
#include <sys/socket.h>

qint64 TDirectSocket::writeData(const char* data, qint64 size) {
    if (size <= 0 || bytesToWrite() > 0 || state() != ConnectedState)
        return QTcpSocket::writeData(data, size);
    const ssize_t sent =
        ::send(int(socketDescriptor()), data, std::size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    // An error (or a full socket) is Qt's to handle, as for any write.
    if (sent <= 0) return QTcpSocket::writeData(data, size);
    if (sent == size) return size;
    const qint64 rest = QTcpSocket::writeData(data + sent, size - qint64(sent));
    return rest < 0 ? qint64(sent) : qint64(sent) + rest;
}

void TDirectServer::incomingConnection(qintptr descriptor) {
    auto* socket = new TDirectSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}
