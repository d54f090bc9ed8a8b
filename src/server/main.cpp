// voru-server: hosts games of Voru over WebSocket until it is stopped by a
// signal.

#include "platform/ErrorReport.h"
#include "platform/ExitCodes.h"
#include "server/Descriptors.h"
#include "server/EpollDispatcher.h"
#include "server/GameServer.h"
#include "server/ServerOptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM reach the event loop through a pipe: the handler
// writes one byte, and a socket notifier wakes the loop at once.
int StopPipe[2] = {-1, -1};
extern "C" void OnStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(StopPipe[1], &byte, 1);
    errno = saved;
}

void PrintLine(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", qPrintable(text));
    // Output to a pipe or file is buffered, so without the flush a waiting reader might not see
    // the line while the server runs.
    std::fflush(stream);
}

// The server's certificate and key; false with why.
bool LoadTls(const QString& certFile, const QString& keyFile, QSslConfiguration& ssl,
             QString& error) {
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certFile, QSsl::Pem);
    if (chain.isEmpty()) {
        error = "no certificate in " + certFile;
        return false;
    }
    QFile keyIn(keyFile);
    if (!keyIn.open(QIODevice::ReadOnly)) {
        error = "cannot read " + keyFile;
        return false;
    }
    const QByteArray pem = keyIn.readAll();
    // The key's algorithm must be named when it is read. A PEM that is not RSA gives a null key,
    // and EC is tried next on the same bytes.
    QSslKey key(pem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) {
        error = "no RSA or EC private key in " + keyFile;
        return false;
    }
    ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificateChain(chain);
    ssl.setPrivateKey(key);
    // Clients are not asked for a certificate; TLS here proves only the server's identity.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    return true;
}
} // namespace

int main(int argc, char** argv) {
    // Every connection is a descriptor; the server keeps its connections
    // below the limit (ServerConnections.h), so the limit is raised as far as it goes.
    RaiseDescriptorLimit();
    QCoreApplication::setEventDispatcher(new TEpollDispatcher);
    QCoreApplication app(argc, argv);
    const TParsedServerOptions parsed = ParseServerOptions(app.arguments());
    if (!parsed.Options) {
        PrintLine(parsed.ExitCode == 0 ? stdout : stderr, parsed.Text);
        return parsed.ExitCode;
    }
    const TServerOptions& options = *parsed.Options;
    SetErrorReporter(
        [](const QString& message) { PrintLine(stderr, "voru-server: error: " + message); });

    const bool secure = !options.CertFile.isEmpty();
    TGameServer server(options.Config, secure);
    if (secure) {
        QSslConfiguration ssl;
        QString error;
        if (!LoadTls(options.CertFile, options.KeyFile, ssl, error)) {
            PrintLine(stderr, "voru-server: " + error);
            return ExitFailure;
        }
        server.SetSslConfiguration(ssl);
    }
    QString error;
    if (!options.NoStore) {
        // The tables come back before the port opens, so a client that
        // reconnects at once finds its table.
        std::unique_ptr<TTableStore> store =
            OpenTableStore(options.StateDir, options.StoreUrl, error);
        const QString prefix =
            options.Config.CodePrefix.isNull() ? QString() : QString(options.Config.CodePrefix);
        if (!store || !store->Claim(prefix, error)) {
            PrintLine(stderr, "voru-server: cannot open the store: " + error);
            return ExitFailure;
        }
        if (options.Config.Log)
            PrintLine(stderr, "voru-server: tables kept in " + store->Describe());
        server.SetStore(std::move(store));
        if (!server.Restore(error)) {
            PrintLine(stderr, "voru-server: cannot restore the tables: " + error);
            return ExitFailure;
        }
    }
    if (!server.Listen(options.Address, options.Port, error)) {
        PrintLine(stderr, "voru-server: cannot listen: " + error);
        return ExitFailure;
    }
    const QString host = options.Address.protocol() == QAbstractSocket::IPv6Protocol
                             ? "[" + options.Address.toString() + "]"
                             : options.Address.toString();
    PrintLine(stdout,
              QString("listening on %1://%2:%3").arg(server.Scheme(), host).arg(server.Port()));

    if (::pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) < 0) {
        PrintLine(stderr, "voru-server: cannot set up the stop signals");
        return ExitFailure;
    }
    // The first signal stops the server as a restart wants it (Shutdown:
    // what is pending committed, every client told 1012 and its close
    // written); a second one, while it waits for the clients, ends at once.
    QSocketNotifier stopNotifier(StopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&server] {
        char drained[16];
        while (::read(StopPipe[0], drained, sizeof drained) > 0) {
        }
        if (server.ShuttingDown()) {
            QCoreApplication::quit();
            return;
        }
        server.Shutdown([] { QCoreApplication::quit(); });
    });
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // A server of a sign that lost its store serves nothing more (its backup
    // takes its tables over): once its connections are closed (2 s at most)
    // it stops, with exit code 2, so that its service starts it again.
    QTimer lostWatch;
    QElapsedTimer lostFor;
    if (!options.Config.CodePrefix.isNull()) {
        QObject::connect(&lostWatch, &QTimer::timeout, [&server, &lostFor] {
            if (!server.Store() || !server.Store()->Lost()) return;
            if (!lostFor.isValid()) lostFor.start();
            if (server.ConnectionCount() == 0 || lostFor.elapsed() > 2000)
                QCoreApplication::exit(ExitFailure);
        });
        lostWatch.start(100);
    }
    return app.exec();
}
