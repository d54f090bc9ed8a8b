// Several servers behind one proxy: each server's codes begin with its own
// sign, a connection names its table in its path (/t/CODE) so the proxy can
// route it, and the network player opens that path.

#include "ServerFixture.h"
#include "player/NetPlayer.h"
#include "server/Secrets.h"
#include "server/ServerOptions.h"

#include <QRegularExpression>
#include <QWebSocketServer>

TEST(ServerRouting, CodesAreReadAsTypedWithOrWithoutAServersSign) {
    const struct {
        const char* typed;
        const char* code; // empty: no code
    } cases[] = {
        {"7wmp-am31", "7WMP-AM31"},
        {"7WMPAM31", "7WMP-AM31"},
        {"7wm o-am3l", "7WM0-AM31"},
        {"b7w-mpa-m31", "B7W-MPA-M31"},
        {"B7WMPAM31", "B7W-MPA-M31"},
        {"7WMPAM3", ""},
        {"B7WMPAM31X", ""},
        {"7WMP-AM3U", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalTableCode(c.typed), c.code) << c.typed;

    const QRegularExpression shape("^B[0-9A-HJKMNP-TV-Z]{2}(-[0-9A-HJKMNP-TV-Z]{3}){2}$");
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(shape.match(NewTableCode('b')).hasMatch());
    EXPECT_TRUE(NormalTableCode(NewTableCode()).size() == 9);

    for (const char* sign : {"O", "I", "l", "u", "BB", "-", "é"})
        EXPECT_EQ(ParseServerOptions({"voru-server", "--code-prefix", sign}).ExitCode, 64) << sign;
    const auto parsed =
        ParseServerOptions({"voru-server", "--code-prefix", "k", "--public-port", "443"});
    ASSERT_TRUE(parsed.Options);
    EXPECT_EQ(parsed.Options->Config.CodePrefix, QChar('K'));
    EXPECT_EQ(parsed.Options->Config.PublicPort, 443);
}

TEST(ServerRouting, AConnectionOnATablesPathJoinsThatTableOnly) {
    TServerConfig config = TestConfig();
    config.CodePrefix = 'K';
    config.PublicPort = 443;
    TLocalServer local(config);
    TRawClient maker(local.Url);
    maker.Send({{"type", "newTable"}});
    const QJsonObject created = maker.WaitForType("tableCreated");
    const QString code = created["code"].toString();
    ASSERT_TRUE(code.startsWith('K')) << code.toStdString();
    EXPECT_EQ(created["link"].toString(), "voru://127.0.0.1:443/" + code);

    // Under a path of a proxy's own, and in the case a person typed it.
    QUrl path = local.Url;
    path.setPath("/voru/t/" + code.toLower());
    TRawClient ann(path);
    ann.Send({{"type", "newTable"}});
    EXPECT_TRUE(
        ann.WaitForError("newTable").startsWith("this connection was opened for table " + code));
    ann.Send({{"type", "join"}, {"code", "0000-0000"}, {"name", "Ann"}});
    EXPECT_TRUE(ann.WaitForError("join").startsWith("this connection was opened for table"));
    ann.Send({{"type", "join"}, {"code", code}, {"name", "Ann"}});
    EXPECT_EQ(ann.WaitForType("joined")["seat"].toInt(), 1);

    // Any other path is a server's own, as before.
    QUrl other = local.Url;
    other.setPath("/play");
    TRawClient bert(other);
    bert.Send({{"type", "join"}, {"code", code}, {"name", "Bert"}});
    EXPECT_EQ(bert.WaitForType("joined")["seat"].toInt(), 2);

    QUrl bad = local.Url;
    bad.setPath("/t/7WMP-AM3U");
    TRawClient lost(bad, false);
    EXPECT_EQ(lost.WaitForType("refused")["reason"].toString(),
              "the path names no table: /t/ must be followed by a table code");
    EXPECT_TRUE(WaitForFrames([&] { return lost.Closed; }));
}

TEST(ServerRouting, TheNetworkPlayerOpensItsTablesPath) {
    QWebSocketServer server("paths", QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QStringList paths;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        while (QWebSocket* socket = server.nextPendingConnection()) {
            paths << socket->requestUrl().path();
            socket->setParent(&server);
            socket->close();
        }
    });
    const QString base = QString("ws://127.0.0.1:%1").arg(server.serverPort());
    const struct {
        QString url;
        QString code;
        QString path;
    } cases[] = {
        {base, "7WMP-AM31", "/t/7WMP-AM31"},
        {base + "/voru/", "K7W-MPA-M31", "/voru/t/K7W-MPA-M31"},
        {base + "/voru", "", "/voru"},
    };
    for (const auto& c : cases) {
        TNetPlayer player(MakeStrategy(TLevel::Easy, 1), 1);
        paths.clear();
        player.Start(QUrl(c.url), "Ann", c.code);
        ASSERT_TRUE(WaitForFrames([&] { return !paths.isEmpty(); })) << c.url.toStdString();
        EXPECT_EQ(paths.first(), c.path);
        player.Stop(0);
    }
}
