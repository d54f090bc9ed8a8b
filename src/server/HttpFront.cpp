/*
 * Reads HTTP requests off sockets and answers them from files loaded into memory by the
 * constructor, or passes the socket on. Take enters a connection in Sockets with a timer, and Read
 * then loops over its requests: peek, ParseHead, and on to Upgrade, Refuse, AskForGame, or Lookup
 * followed by Write. Being in Sockets means the front still owns the connection. Forget ends that,
 * so it runs before a waiting socket is handed on or closed, and Read stops as soon as the socket
 * is gone from there.
 */
#include "server/HttpFront.h"

#include "platform/ErrorReport.h"
#include "server/DirectSocket.h"
#include "server/ServerMetrics.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <cctype>

namespace {

// The page may load its own files and talk to its own server, nothing else:
// no inline script, no outside source, no frame around it. Its manifest and
// its worker are its own files too.
const QByteArray Policy = "default-src 'none'; script-src 'self'; style-src 'self'; "
                          "img-src 'self'; connect-src 'self'; manifest-src 'self'; "
                          "worker-src 'self'; base-uri 'none'; "
                          "form-action 'none'; frame-ancestors 'none'";

// An empty result means the ending is not served; the constructor uses it to pick its files. The
// match is case-sensitive.
QByteArray TypeOf(const QString& name) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain; charset=utf-8"}};
    for (const auto& [ending, type] : types)
        if (name.endsWith(ending)) return type;
    return {};
}

// A status without a case here goes out with the default phrase, as 503 does on purpose. A new
// status, also one given by the Games reply, needs its own case.
QByteArray Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 405:
        return "Method Not Allowed";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Service Unavailable";
    }
}

// A table's own path, /t/CODE: the page reads the code from its address.
bool IsTablePath(const QByteArray& path) {
    // The prefix takes 3 bytes, so the code has 1 to 40: "/t/" alone (3) is refused, and so is a
    // path of 44.
    if (!path.startsWith("/t/") || path.size() < 4 || path.size() > 3 + 40) return false;
    // The cast matters: isalnum is undefined for a negative char, which bytes from 0x80 up may be.
    for (char c : path.mid(3))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// A kept game's own path, /g/ID: the page opens it as a replay.
bool IsGamePath(const QByteArray& path) {
    // The same bounds as a table's path, 1 to 40 after the prefix, but hex digits only.
    if (!path.startsWith("/g/") || path.size() < 4 || path.size() > 3 + 40) return false;
    for (char c : path.mid(3))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Takes the head without its closing blank line. On false the outputs may be partly filled and
// must not be used.
bool ParseHead(const QByteArray& head, QByteArray& method, QByteArray& target, QByteArray& version,
               QHash<QByteArray, QByteArray>& headers) {
    const QList<QByteArray> lines = head.split('\n');
    // Trimming drops the '\r' left by the split at '\n'. Exactly one space must stand between the
    // parts: a doubled one gives four parts and is refused.
    const QList<QByteArray> first = lines[0].trimmed().split(' ');
    if (first.size() != 3 || first[0].isEmpty() || !first[1].startsWith('/') ||
        (first[2] != "HTTP/1.1" && first[2] != "HTTP/1.0"))
        return false;
    method = first[0];
    target = first[1];
    version = first[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Catches both a line without a colon (-1) and one with an empty name (0), so a folded
        // continuation line without a colon fails the whole head.
        if (colon <= 0) return false;
        // Only the first colon divides: "Host: a:80" gives "host" and "a:80". Names are lowered
        // because lookups here use lower case; of a repeated header the last value stays.
        headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return true;
}

} // namespace

THttpFront::THttpFront(std::function<void(QTcpSocket*)> upgrade, const QString& resourceRoot,
                       QObject* parent)
    : QObject(parent), Upgrade(std::move(upgrade)) {
    // The set of files is fixed here, once: nothing a request says adds to it.
    const QDir root(resourceRoot);
    for (const QString& name : root.entryList(QDir::Files)) {
        // A compressed copy is no file of its own; it is attached below to the file it belongs to.
        if (name.endsWith(".gz") || TypeOf(name).isEmpty()) continue;
        QFile in(root.filePath(name));
        if (!in.open(QIODevice::ReadOnly)) continue;
        TFile file;
        file.Type = TypeOf(name);
        file.Body = in.readAll();
        QFile gz(root.filePath(name + ".gz"));
        if (gz.open(QIODevice::ReadOnly)) file.Gzipped = gz.readAll();
        // Made from the content, so it changes when the file does and a browser's old copy stops
        // matching. The quotes belong to the ETag syntax, and If-None-Match is compared with them
        // included.
        file.Tag =
            '"' + QCryptographicHash::hash(file.Body, QCryptographicHash::Sha256).toHex().left(20) +
            '"';
        Files.insert(name, file);
    }
}

// Must stay the same test as the one in Read, or the two would disagree on which requests are
// upgrades.
bool THttpFront::IsUpgradeHead(const QByteArray& head) {
    TRequest request;
    return ParseHead(head, request.Method, request.Target, request.Version, request.Headers) &&
           request.Headers.value("upgrade").toLower().contains("websocket");
}

void THttpFront::Take(QTcpSocket* socket) {
    // Such a socket skips the limit and the timer, and never enters Sockets.
    if (const auto* direct = dynamic_cast<const TDirectSocket*>(socket);
        direct && direct->Upgraded()) {
        Upgrade(socket);
        return;
    }
    // Sockets also holds kept-alive connections between requests, so these count towards the limit
    // too.
    if (Sockets.size() >= MaxWaiting) {
        socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n\r\n");
        CloseAfterWriting(socket);
        return;
    }
    Sockets.insert(socket, 0);
    // A child of the socket, so it goes with it; Forget and Read find it again by its object name.
    auto* timer = new QTimer(socket);
    timer->setObjectName("voruHeadTimer");
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, socket] {
        // Forgetting first cuts the handler for disconnected below, which abort would otherwise
        // set off; the deletion is therefore asked for here.
        Forget(socket);
        socket->abort();
        socket->deleteLater();
    });
    timer->start(HeadTimeout);
    connect(socket, &QTcpSocket::readyRead, this,
            [this, socket] { Guarded([&] { Read(socket); }); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        Forget(socket);
        socket->deleteLater();
    });
    // Bytes that arrived before the connect above raise no new readyRead, so they are read now.
    if (socket->bytesAvailable()) Read(socket);
}

void THttpFront::Forget(QTcpSocket* socket) {
    // Makes a second call harmless. The disconnect below cuts only the front's own handlers;
    // connections with the socket itself as receiver stay.
    if (!Sockets.remove(socket)) return;
    socket->disconnect(this);
    delete socket->findChild<QTimer*>("voruHeadTimer", Qt::FindDirectChildrenOnly);
}

void THttpFront::Read(QTcpSocket* socket) {
    // Requests may come one after another on one connection; each is read
    // whole before it is answered.
    while (Sockets.contains(socket)) {
        // Peeked, not read: a WebSocket upgrade goes on with its request unread.
        const QByteArray data = socket->peek(MaxHeadBytes + 4);
        // The peek takes four bytes beyond the limit so that a head of exactly 8192 still shows
        // its blank line, with end at 8192.
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0) {
            if (data.size() > MaxHeadBytes)
                Refuse(socket, 431, "The request's head is too long.\n");
            // The partial head stays in the buffer and is peeked again from its start at the next
            // readyRead, while the timer keeps running.
            return;
        }
        TRequest request;
        if (!ParseHead(data.left(end), request.Method, request.Target, request.Version,
                       request.Headers)) {
            Refuse(socket, 400, "This is no HTTP request.\n");
            return;
        }
        if (request.Headers.value("upgrade").toLower().contains("websocket")) {
            // The front's handlers must be gone before the socket changes hands, or readyRead
            // would still reach Read.
            Forget(socket);
            Upgrade(socket);
            return;
        }
        // Takes the head and its blank line only; a following request stays in the buffer for the
        // next round.
        socket->read(end + 4);
        // No request of the page has a body; one that has is not read.
        if (request.Headers.value("content-length", "0") != "0" ||
            request.Headers.contains("transfer-encoding")) {
            // The connection must end here: an unread body would be parsed as the next request's
            // head.
            Refuse(socket, 400, "A request to this server has no body.\n");
            return;
        }
        if (AskForGame(socket, request)) return;
        TAnswer answer = Lookup(request);
        // Counts this answer too, so the hundredth carries "Connection: close".
        const int served = ++Sockets[socket];
        if (served >= MaxRequestsPerConnection || request.Version == "HTTP/1.0" ||
            request.Headers.value("connection").toLower() == "close")
            answer.Close = true;
        Write(socket, request, answer);
        if (answer.Close) {
            Forget(socket);
            CloseAfterWriting(socket);
            return;
        }
        // The next request gets a full wait of its own, which also limits how long an idle
        // connection is kept.
        if (auto* timer = socket->findChild<QTimer*>("voruHeadTimer")) timer->start(HeadTimeout);
    }
}

THttpFront::TAnswer THttpFront::Lookup(const TRequest& request) const {
    TAnswer answer;
    if (request.Method != "GET" && request.Method != "HEAD") {
        answer.Status = 405;
        answer.Text = "Only GET and HEAD are answered here.\n";
        answer.Close = true;
        return answer;
    }
    QByteArray path = request.Target;
    // Only the path decides: "/t/AB?x=1" is looked up as "/t/AB".
    const qsizetype query = path.indexOf('?');
    if (query >= 0) path.truncate(query);
    // Without its function a probe path falls through, leaves name empty and ends in the 404
    // below.
    if (path == "/healthz" && Healthy) {
        const bool healthy = Healthy();
        answer.Status = healthy ? 200 : 503;
        answer.Text = healthy ? "ok\n" : "The server's store does not answer.\n";
        return answer;
    }
    if (path == "/metrics" && Metrics) {
        answer.Text = Metrics();
        answer.Type = MetricsContentType;
        return answer;
    }
    QString name;
    if (path == "/" || IsTablePath(path) || IsGamePath(path)) name = "index.html";
    // The page's worker serves every page of the server only from its root;
    // browsers ask for the icon there too.
    else if (path == "/sw.js" || path == "/favicon.ico")
        name = QString::fromLatin1(path.mid(1));
    else if (path.startsWith("/web/"))
        name = QString::fromLatin1(path.mid(5));
    // The keys are bare file names, so "/web/a/b.js" asks for "a/b.js" and finds nothing.
    const auto file = name.isEmpty() ? Files.end() : Files.find(name);
    if (file == Files.end()) {
        answer.Status = 404;
        answer.Text = name == "index.html" ? "This game server was built without its page.\n"
                                           : "There is no such page here.\n";
        return answer;
    }
    // Points into Files, which holds because Files is not changed after the constructor.
    answer.File = &file.value();
    if (request.Headers.value("if-none-match") == answer.File->Tag) answer.Status = 304;
    return answer;
}

bool THttpFront::AskForGame(QTcpSocket* socket, const TRequest& request) {
    QByteArray path = request.Target;
    const qsizetype query = path.indexOf('?');
    if (query >= 0) path.truncate(query);
    if (!Games || (request.Method != "GET" && request.Method != "HEAD") ||
        !path.startsWith("/games/") || !path.endsWith(".json") || path.size() > 7 + 40 + 5)
        return false;
    // Cuts the 7 bytes of "/games/" and the 5 of ".json": "/games/1f.json" has 14, leaving the 2
    // of "1f".
    const QString id = QString::fromLatin1(path.mid(7, path.size() - 7 - 5));
    // The connection takes no more requests: the answer comes later and
    // ends it, and until then only a close of the peer's is heard.
    Forget(socket);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The socket may be deleted before the reply comes; the pointer then turns null and the answer
    // is dropped.
    QPointer<QTcpSocket> held(socket);
    Games(id, [this, held, request](int status, const QByteArray& body) {
        if (!held || held->state() != QAbstractSocket::ConnectedState) return;
        TAnswer answer;
        answer.Status = status;
        answer.Text = body;
        if (status == 200) answer.Type = "application/json";
        answer.Close = true;
        Write(held, request, answer);
        held->disconnectFromHost();
    });
    return true;
}

void THttpFront::Write(QTcpSocket* socket, const TRequest& request, const TAnswer& answer) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.Status) + ' ' + Reason(answer.Status) + "\r\n";
    QByteArray body = answer.Text;
    head += "Content-Security-Policy: " + Policy + "\r\n";
    head += "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
            "Cache-Control: no-cache\r\n";
    if (answer.Status == 405) head += "Allow: GET, HEAD\r\n";
    if (const TFile* file = answer.File) {
        head += "Content-Type: " + file->Type + "\r\nETag: " + file->Tag + "\r\n";
        body = file->Body;
        if (!file->Gzipped.isEmpty()) {
            // Sent even with the plain body, so that a cache keeps the two forms apart.
            head += "Vary: Accept-Encoding\r\n";
            if (request.Headers.value("accept-encoding").contains("gzip")) {
                head += "Content-Encoding: gzip\r\n";
                body = file->Gzipped;
            }
        }
    } else {
        head += "Content-Type: " +
                (answer.Type.isEmpty() ? QByteArray("text/plain; charset=utf-8") : answer.Type) +
                "\r\n";
    }
    if (answer.Status == 304) body.clear();
    // Measured after the body is chosen; a HEAD request gets the length that GET would send.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += answer.Close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    socket->write(head);
    if (request.Method != "HEAD") socket->write(body);
}

void THttpFront::Refuse(QTcpSocket* socket, int status, const QByteArray& text) {
    TRequest request;
    // There may be no parsed request to answer, and GET makes Write send the text.
    request.Method = "GET";
    TAnswer answer;
    answer.Status = status;
    answer.Text = text;
    answer.Close = true;
    Write(socket, request, answer);
    Forget(socket);
    CloseAfterWriting(socket);
}

void THttpFront::CloseAfterWriting(QTcpSocket* socket) {
    // A socket already closed emits no further disconnected, so waiting for it would leak the
    // socket.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    // Connected first, since disconnectFromHost may emit the signal at once when nothing is left
    // to send; otherwise it closes after the pending bytes are written.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}
