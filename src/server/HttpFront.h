#pragma once
// The front door of the game server's port: it reads the head of each new
// connection's first request, hands a WebSocket upgrade on to the WebSocket
// server with the request still unread, and answers any other request with
// one of the browser page's files, so a link to a table opens in a browser on
// the same address and port.
//
// Only the fixed set of files built into the program is served: a request's
// path is looked up among their names and never reaches the file system.
// Only GET and HEAD, a bounded head, a bounded wait for it, a bounded number
// of connections waiting, and headers that keep the page to its own scripts.
// Beside the page, the server's health (/healthz) and counters (/metrics)
// for a proxy and a scraper, when the server gives them (SetProbes).

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QTcpSocket;

class THttpFront : public QObject {
    Q_OBJECT
  public:
    // The largest request head read; a longer one is refused.
    static constexpr int MaxHeadBytes = 8192;
    // How long a connection may take to send a request head, unless set.
    static constexpr int HeadTimeoutMs = 10000;
    // Connections that have not yet sent a whole head, at most. After a
    // restart every client comes back at once, and the server takes every
    // connection the system queued before it reads their heads: 18,000
    // returning clients met 100,000 refusals at 1,000 and still 10,000 at
    // 4,096, each a connection taken, answered and closed for nothing, and
    // its client back only after its pause. The descriptors bound the rest.
    static constexpr int MaxWaiting = 20000;
    // Requests one connection may send one after another.
    static constexpr int MaxRequestsPerConnection = 100;

    // upgrade takes a connection whose request asks for a WebSocket; the
    // request is still in the socket's buffer. The page's files are the
    // resources under resourceRoot (":/web"): index.html and the files it
    // names, each with an optional gzip copy beside it (NAME.gz).
    THttpFront(std::function<void(QTcpSocket*)> upgrade, const QString& resourceRoot,
               QObject* parent = nullptr);

    // Takes over a new connection (TCP, or TLS after its handshake). One
    // whose upgrade was answered already goes straight on to upgrade.
    void Take(QTcpSocket* socket);

    // Whether a request head (without its blank line) is one this front
    // hands on to upgrade.
    static bool IsUpgradeHead(const QByteArray& head);

    // For connections taken from now on; tests make it short.
    void SetHeadTimeout(int ms) { HeadTimeout = ms; }

    // The answers of GET /healthz (200 "ok" while healthy() holds, 503
    // otherwise) and GET /metrics (metrics(), Prometheus text); unset, both
    // paths are unknown here.
    void SetProbes(std::function<bool()> healthy, std::function<QByteArray()> metrics) {
        Healthy = std::move(healthy);
        Metrics = std::move(metrics);
    }

    // The answer of GET /games/ID.json, given later (the record is read off
    // the event loop): reply(status, body), a body of JSON when the status
    // is 200, else a short plain text. Unset, the path is unknown here.
    using TReply = std::function<void(int status, const QByteArray& body)>;
    void SetGames(std::function<void(const QString& id, TReply reply)> games) {
        Games = std::move(games);
    }

    bool HasPage() const { return Files.contains("index.html"); }
    int Waiting() const { return int(Sockets.size()); }

  private:
    struct TFile {
        QByteArray Type;
        QByteArray Body;
        QByteArray Gzipped; // empty: none
        QByteArray Tag;
    };
    struct TRequest {
        QByteArray Method;
        QByteArray Target;
        QByteArray Version;
        QHash<QByteArray, QByteArray> Headers; // names in lower case
    };
    struct TAnswer {
        int Status = 200;
        const TFile* File = nullptr;
        QByteArray Text; // a short plain text body when there is no file
        QByteArray Type; // its type, when not plain UTF-8 text
        bool Close = false;
    };

    void Read(QTcpSocket* socket);
    // Hands a request for a kept game's record on; its answer closes the
    // connection. False when the request is no such one.
    bool AskForGame(QTcpSocket* socket, const TRequest& request);
    TAnswer Lookup(const TRequest& request) const;
    void Write(QTcpSocket* socket, const TRequest& request, const TAnswer& answer);
    void Refuse(QTcpSocket* socket, int status, const QByteArray& text);
    // Lets go of a connection: it is upgraded or closed.
    void Forget(QTcpSocket* socket);
    void CloseAfterWriting(QTcpSocket* socket);

    std::function<void(QTcpSocket*)> Upgrade;
    int HeadTimeout = HeadTimeoutMs;
    std::function<bool()> Healthy;
    std::function<QByteArray()> Metrics;
    std::function<void(const QString& id, TReply reply)> Games;
    QHash<QString, TFile> Files;
    // Each connection in front of the door, with the requests it has sent.
    QHash<QTcpSocket*, int> Sockets;
};
