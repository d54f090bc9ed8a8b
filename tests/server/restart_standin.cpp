// voru-restart-standin: a game server that restarts on request while
// keeping its tables in memory, for tests of what clients do through a
// restart (the page's, and the window's under Xvfb). It takes voru-server's
// options and prints the same "listening on" line; on standard input,
// "stop" stops it as SIGTERM stops voru-server (every client closed with
// 1012; it writes "stopped" to standard error), and "start" serves again on
// the same address and port with the tables it kept ("serving again").

#include "server/EpollDispatcher.h"
#include "server/GameServer.h"
#include "server/ServerOptions.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {
void PrintLine(const QString& text, std::FILE* stream = stdout) {
    std::fprintf(stream, "%s\n", qPrintable(text));
    std::fflush(stream);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setEventDispatcher(new TEpollDispatcher);
    QCoreApplication app(argc, argv);
    const TParsedServerOptions parsed = ParseServerOptions(app.arguments());
    if (!parsed.Options) {
        PrintLine(parsed.Text);
        return parsed.ExitCode;
    }
    const TServerOptions& options = *parsed.Options;
    TGameServer server(options.Config, false);
    QString error;
    if (!server.Listen(options.Address, options.Port, error)) {
        PrintLine("cannot listen: " + error);
        return 2;
    }
    const QHostAddress address = server.Address();
    const quint16 port = server.Port();
    PrintLine(QString("listening on ws://%1:%2").arg(address.toString()).arg(port));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "stop") {
                server.Shutdown([] { PrintLine("stopped", stderr); });
            } else if (command == "start") {
                QString why;
                PrintLine(server.Reopen(address, port, why) ? QString("serving again")
                                                            : "cannot serve again: " + why,
                          stderr);
            }
        }
    });
    return app.exec();
}
