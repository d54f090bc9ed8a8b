// The front door of the server's port, as a browser or anyone else meets it:
// the page's own files with headers that keep the page to its own scripts,
// and a refusal for everything else (other methods, bodies, unknown paths,
// paths that climb out of the page's folder, heads too long or too slow);
// a WebSocket upgrade goes on with its request unread.

#include "ServerFixture.h"
#include "server/HttpFront.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// One answer as the test sees it. Status stays 0 when no whole head came back, which sets a
// connection closed without an answer apart from one that got any HTTP status.
struct TReply {
    int Status = 0;
    QHash<QByteArray, QByteArray> Headers; // names in lower case
    QByteArray Body;
    bool Closed = false;
    QByteArray Raw;
};

// Cuts the bytes at the first blank line: the head before it, the body after it. With no blank
// line it returns early with just Raw and Closed set, so a silent close can still be checked.
TReply ReadReply(const QByteArray& raw, bool closed) {
    TReply reply;
    reply.Raw = raw;
    reply.Closed = closed;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) return reply;
    // Splitting at the line feed leaves a carriage return at the end of a line; trimmed() below
    // takes it off the header values.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    // "HTTP/1.1 404 Not Found" splits into words of which the one at index 1 gives 404. value(1)
    // yields an empty array, and so 0, when there is no second word, where an index would run out
    // of range.
    reply.Status = lines[0].split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // The first colon ends the name, so a value with colons of its own stays whole. A header
        // sent twice keeps its last value, since insert replaces the earlier one.
        reply.Headers.insert(lines[i].left(colon).trimmed().toLower(),
                             lines[i].mid(colon + 1).trimmed());
    }
    // Skips the four bytes of the blank line and takes all that follows, without regard to
    // Content-Length. Bytes wrongly sent after the head of a HEAD answer would therefore show up
    // here.
    reply.Body = raw.mid(end + 4);
    return reply;
}

// Sends request on a new loopback connection and keeps what comes back
// until the front closes it.
TReply Ask(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    QByteArray raw;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { raw += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The connection is not up yet at this point: the socket buffers the request and sends it once
    // connected.
    socket.write(request);
    // The listener and the front live in this same thread, so the wait has to let events run; a
    // blocking socket call would keep the front from answering. A timeout is not reported here but
    // leaves closed false, which the tests check through Closed.
    WaitForFrames([&] { return closed; }, 5000);
    raw += socket.readAll();
    return ReadReply(raw, closed);
}

// Puts the target into the request line byte for byte. A QUrl could normalise paths such as
// "/web/../secret.txt" before they were sent. Extra headers must bring their own line ends, since
// the Connection line follows them directly.
QByteArray Get(const QByteArray& target, const QByteArray& method = "GET",
               const QByteArray& headers = "") {
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Connection: close\r\n\r\n";
}

class HttpFront : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        const QDir root(Folder.path());
        ASSERT_TRUE(root.mkdir("page"));
        Write("page/index.html", Index);
        Write("page/app.js", Script);
        Write("page/app.js.gz", "gzipped");
        Write("page/notes.md", "not of the page");
        Write("page/sw.js", Worker);
        Write("page/manifest.webmanifest", "{\"name\": \"Voru\"}");
        Write("page/favicon.ico", "ico");
        Write("page/icon-192.png", "png");
        Write("secret.txt", "SECRET");
        Front = std::make_unique<THttpFront>(
            [this](QTcpSocket* socket) {
                Upgraded = socket->peek(4096);
                socket->abort();
                socket->deleteLater();
            },
            Folder.filePath("page"));
        Front->SetHeadTimeout(200);
        Front->SetProbes([this] { return Healthy; }, [this] { return Metrics; });
        QObject::connect(&Listener, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = Listener.nextPendingConnection())
                Front->Take(socket);
        });
        ASSERT_TRUE(Listener.listen(QHostAddress::LocalHost, 0));
    }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(QDir(Folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    const QByteArray Index = "<!doctype html><title>Voru</title>";
    const QByteArray Script = "document.title = 'Voru';";
    const QByteArray Worker = "self.addEventListener('fetch', () => {});";
    QTemporaryDir Folder;
    std::unique_ptr<THttpFront> Front;
    QTcpServer Listener;
    QByteArray Upgraded;
    bool Healthy = true;
    const QByteArray Metrics = "# TYPE voru_tables gauge\nvoru_tables 3\n";
};

} // namespace

TEST_F(HttpFront, ServesThePageOnlyAndRefusesEverythingElse) {
    const QByteArray html = "text/html; charset=utf-8";
    const QByteArray text = "text/plain; charset=utf-8";
    const struct {
        const char* what;
        QByteArray request;
        int status;
        QByteArray type;
        QByteArray body;
        bool healthy = true; // what the server's store says
    } cases[] = {
        {"the page", Get("/"), 200, html, Index},
        {"a table's page", Get("/t/7WMP-AM31?from=link"), 200, html, Index},
        {"a file of the page", Get("/web/app.js"), 200, "text/javascript; charset=utf-8", Script},
        {"its gzip copy", Get("/web/app.js", "GET", "Accept-Encoding: gzip, br\r\n"), 200,
         "text/javascript; charset=utf-8", "gzipped"},
        {"HEAD without a body", Get("/", "HEAD"), 200, html, ""},
        {"the page's worker, at the root it serves", Get("/sw.js"), 200,
         "text/javascript; charset=utf-8", Worker},
        {"the app's manifest", Get("/web/manifest.webmanifest"), 200, "application/manifest+json",
         "{\"name\": \"Voru\"}"},
        {"an icon", Get("/web/icon-192.png"), 200, "image/png", "png"},
        {"the icon browsers ask for at the root", Get("/favicon.ico"), 200, "image/x-icon", "ico"},
        {"another file at the root", Get("/app.js"), 404, text, "There is no such page here.\n"},
        {"a worker that is no file of the page", Get("/sw2.js"), 404, text,
         "There is no such page here.\n"},
        {"POST", Get("/", "POST"), 405, text, "Only GET and HEAD are answered here.\n"},
        {"PUT", Get("/web/app.js", "PUT"), 405, text, "Only GET and HEAD are answered here.\n"},
        {"DELETE", Get("/t/7WMP-AM31", "DELETE"), 405, text,
         "Only GET and HEAD are answered here.\n"},
        {"a body", "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 400, text,
         "A request to this server has no body.\n"},
        {"a chunked body", "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         text, "A request to this server has no body.\n"},
        {"no HTTP", "hello there\r\n\r\n", 400, text, "This is no HTTP request.\n"},
        {"a target that is no path", Get("*", "OPTIONS"), 400, text, "This is no HTTP request.\n"},
        {"an unknown path", Get("/admin"), 404, text, "There is no such page here.\n"},
        {"a file by its bare name", Get("/index.html"), 404, text, "There is no such page here.\n"},
        {"a file of another type", Get("/web/notes.md"), 404, text,
         "There is no such page here.\n"},
        {"the folder", Get("/web/"), 404, text, "There is no such page here.\n"},
        {"a table without a code", Get("/t/"), 404, text, "There is no such page here.\n"},
        {"../", Get("/web/../secret.txt"), 404, text, "There is no such page here.\n"},
        {"../ from the root", Get("/../secret.txt"), 404, text, "There is no such page here.\n"},
        {"encoded ..", Get("/web/%2e%2e/secret.txt"), 404, text, "There is no such page here.\n"},
        {"encoded /", Get("/web/..%2Fsecret.txt"), 404, text, "There is no such page here.\n"},
        {"encoded ../", Get("/web/%2E%2E%2Fsecret.txt"), 404, text,
         "There is no such page here.\n"},
        {"a table's ../", Get("/t/../web/app.js"), 404, text, "There is no such page here.\n"},
        {"./", Get("/web/./app.js"), 404, text, "There is no such page here.\n"},
        {"//", Get("/web//app.js"), 404, text, "There is no such page here.\n"},
        {"the health check", Get("/healthz"), 200, text, "ok\n"},
        {"the health check by HEAD", Get("/healthz", "HEAD"), 200, text, ""},
        {"the health check of a store that does not answer", Get("/healthz"), 503, text,
         "The server's store does not answer.\n", false},
        {"the counters", Get("/metrics?x=1"), 200, "text/plain; version=0.0.4; charset=utf-8",
         Metrics},
        {"the counters while the store does not answer", Get("/metrics"), 200,
         "text/plain; version=0.0.4; charset=utf-8", Metrics, false},
        {"the health check by POST", Get("/healthz", "POST"), 405, text,
         "Only GET and HEAD are answered here.\n"},
        {"a path beside the health check", Get("/healthz/x"), 404, text,
         "There is no such page here.\n"},
        {"a head too long",
         "GET / HTTP/1.1\r\nX-Long: " + QByteArray(THttpFront::MaxHeadBytes + 100, 'a'), 431, text,
         "The request's head is too long.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Healthy = c.healthy;
        const TReply reply = Ask(Listener.serverPort(), c.request);
        EXPECT_TRUE(reply.Closed);
        EXPECT_EQ(reply.Status, c.status) << reply.Raw.left(200).toStdString();
        EXPECT_EQ(reply.Headers.value("content-type"), c.type);
        EXPECT_EQ(reply.Body, c.body);
        EXPECT_FALSE(reply.Raw.contains("SECRET"));
        // Every answer keeps a page to its own files and scripts.
        const QByteArray policy = reply.Headers.value("content-security-policy");
        for (const char* part :
             {"default-src 'none'", "script-src 'self'", "connect-src 'self'",
              "manifest-src 'self'", "worker-src 'self'", "frame-ancestors 'none'"})
            EXPECT_TRUE(policy.contains(part)) << part;
        EXPECT_FALSE(policy.contains("unsafe")) << policy.toStdString();
        EXPECT_EQ(reply.Headers.value("x-content-type-options"), "nosniff");
        // Every file is asked again (a 304 when unchanged): a new build, its
        // worker above all, is seen at once.
        EXPECT_EQ(reply.Headers.value("cache-control"), "no-cache");
        if (c.status == 405) {
            EXPECT_EQ(reply.Headers.value("allow"), "GET, HEAD");
        }
        if (c.request.startsWith("HEAD /healthz")) {
            EXPECT_EQ(reply.Headers.value("content-length"), "3");
        } else if (c.request.startsWith("HEAD")) {
            EXPECT_EQ(reply.Headers.value("content-length"), QByteArray::number(Index.size()));
        }
        if (c.body == "gzipped") {
            EXPECT_EQ(reply.Headers.value("content-encoding"), "gzip");
        }
    }
    EXPECT_TRUE(WaitForFrames([&] { return Front->Waiting() == 0; }));
}

// Two connections that get no HTTP answer, for opposite reasons: one never completes its head, the
// other is passed on to the handler given in SetUp.
TEST_F(HttpFront, AHeadTooSlowIsClosedAndAnUpgradeGoesOnUnread) {
    // A head sent too slowly: closed unanswered once the (short) wait is over.
    const TReply slow = Ask(Listener.serverPort(), "GET / HTTP/1.1\r\nHost: 127.0");
    EXPECT_TRUE(slow.Closed);
    EXPECT_TRUE(slow.Raw.isEmpty()) << slow.Raw.toStdString();
    EXPECT_TRUE(WaitForFrames([&] { return Front->Waiting() == 0; }));

    // Written by hand because Get would add "Connection: close", which does not fit an upgrade.
    const QByteArray upgrade = "GET /t/7WMP-AM31 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
    const TReply handed = Ask(Listener.serverPort(), upgrade);
    EXPECT_TRUE(handed.Raw.isEmpty());
    // Equal to the last byte: had the front read any of the request instead of peeking, the
    // handler would have found less.
    EXPECT_EQ(Upgraded, upgrade);
    EXPECT_EQ(Front->Waiting(), 0);
}
