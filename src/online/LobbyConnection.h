#pragma once
// TLobbyConnection: follows a game server's lobby, the list of its open
// tables, live. It greets the server, asks for the list and hands on every
// list the server sends; a lost connection is had again after a pause, a few
// times. The window's Online dialog shows the list through it.

#include <QJsonArray>
#include <QObject>
#include <QUrl>
#include <functional>

class QWebSocket;

class TLobbyConnection : public QObject {
    Q_OBJECT
  public:
    explicit TLobbyConnection(QObject* parent = nullptr);
    ~TLobbyConnection() override;

    // Every list of open tables, as the server wrote it (docs/online-protocol.md).
    std::function<void(const QJsonArray& tables)> OnTables;
    // The lobby cannot be followed (the server is not reached, or refused).
    std::function<void(const QString& reason)> OnFailed;

    // Follows the lobby of server (ws:// or wss://); a call with another
    // server follows that one instead.
    void Follow(const QUrl& server);
    void Stop();
    const QUrl& Server() const { return ServerUrl; }
    bool Following() const { return Socket != nullptr; }

  private:
    void Connect();
    void OnText(const QString& text);
    void OnDisconnected();

    QWebSocket* Socket = nullptr;
    QUrl ServerUrl;
    int TriesLeft = 0;
    static constexpr int Tries = 5;
    static constexpr int PauseMs = 2000;
};
