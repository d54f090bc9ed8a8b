#pragma once
// TLocalServer: voru-server started beside the window for the players of this
// machine's local network. It listens on the machine's address in that
// network (loopback when it has none), on port 7350 when that is free, and
// ends when this object goes, or with the window's process however that ends.

#include <QObject>
#include <QUrl>

class QProcess;

class TLocalServer : public QObject {
    Q_OBJECT
  public:
    explicit TLocalServer(QObject* parent = nullptr) : QObject(parent) {}
    ~TLocalServer() override;

    // Starts the server on listen (empty: the local network's address); the
    // URL it listens on, or empty with why in error.
    QUrl Start(const QString& listen, QString& error);

    // The machine's address in its local network; empty when it has none.
    static QString LocalNetworkAddress();

  private:
    QProcess* Process = nullptr;
};
