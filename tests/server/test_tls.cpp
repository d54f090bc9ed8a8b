// TLS: a server given a certificate made here speaks only wss://, and a
// client that trusts the certificate plays at it; plain WebSocket is refused
// on an address other than loopback unless asked for.

#include "ServerFixture.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace {

// A self-signed certificate for 127.0.0.1 and its key, made by openssl.
struct TTestCertificate {
    QTemporaryDir Dir;
    QString Cert = Dir.filePath("cert.pem");
    QString Key = Dir.filePath("key.pem");
    bool Made = false;
    TTestCertificate() {
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Key,
                                  "-out", Cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1"});
        Made = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    }
};

} // namespace

TEST(ServerTls, AClientThatTrustsTheCertificatePlaysOverWss) {
    TTestCertificate cert;
    ASSERT_TRUE(cert.Made);
    TServerProcess server({"--tls-cert", cert.Cert, "--tls-key", cert.Key});
    ASSERT_EQ(server.Url.scheme(), "wss");

    // A raw client that trusts the certificate is greeted.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(cert.Cert));
    QWebSocket socket;
    socket.setSslConfiguration(ssl);
    QString welcome;
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [&](const QString& text) { welcome = text; });
    QObject::connect(&socket, &QWebSocket::connected,
                     [&] { socket.sendTextMessage(R"({"type":"hello","version":1})"); });
    socket.open(server.Url);
    ASSERT_TRUE(WaitForFrames([&] { return !welcome.isEmpty(); }));
    EXPECT_TRUE(welcome.contains("\"welcome\""));

    // voru-player with the certificate plays a whole game beside two
    // computers of the server.
    QProcess player;
    player.start(QCoreApplication::applicationDirPath() + "/voru-player",
                 {"--server", server.Url.toString(), "--new-table", "--name", "Tess", "--level",
                  "easy", "--games", "1", "--add-computer", "easy", "--add-computer", "normal",
                  "--ca-cert", cert.Cert});
    ASSERT_TRUE(player.waitForFinished(60000));
    const QString out = QString::fromUtf8(player.readAllStandardOutput());
    EXPECT_EQ(player.exitCode(), 0)
        << out.toStdString() << player.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("games=1 ")) << out.toStdString();
}

TEST(ServerTls, AClientThatDoesNotTrustTheCertificateIsNotConnected) {
    TTestCertificate cert;
    ASSERT_TRUE(cert.Made);
    TServerProcess server({"--tls-cert", cert.Cert, "--tls-key", cert.Key});
    QProcess player;
    player.start(QCoreApplication::applicationDirPath() + "/voru-player",
                 {"--server", server.Url.toString(), "--new-table", "--name", "Tess"});
    ASSERT_TRUE(player.waitForFinished(60000));
    EXPECT_EQ(player.exitCode(), 2);
}

TEST(ServerTls, PlainWebSocketOnAnAddressOtherThanLoopbackIsRefusedUnlessAskedFor) {
    QProcess server;
    server.start(QCoreApplication::applicationDirPath() + "/voru-server",
                 {"--listen", "0.0.0.0", "--port", "0"});
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 64);
    EXPECT_TRUE(
        server.readAllStandardError().contains("Plain WebSocket is only for a loopback address"));
}
