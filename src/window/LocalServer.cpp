#include "window/LocalServer.h"

#include "online/TableLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <csignal>
#include <sys/prctl.h>

TLocalServer::~TLocalServer() {
    if (!Process) return;
    Process->terminate();
    if (!Process->waitForFinished(3000)) Process->kill();
    Process->waitForFinished(1000);
}

QString TLocalServer::LocalNetworkAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() &&
            SchemeForHost(a.toString()) == "ws")
            return a.toString();
    return QString();
}

QUrl TLocalServer::Start(const QString& listen, QString& error) {
    QString address = listen.isEmpty() ? LocalNetworkAddress() : listen;
    if (address.isEmpty()) address = "127.0.0.1";
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("voru-server");
    if (!QFileInfo(program).isExecutable()) {
        error = "The game server program is missing: " + program;
        return {};
    }
    for (const QString& port : {QString("7350"), QString("0")}) {
        auto* process = new QProcess(this);
        process->setProgram(program);
        // Plain WebSocket on a network address: this server is for a home
        // network, and the dialog says that it does not encrypt. It keeps no
        // store: its tables live and end with this window, and two windows
        // may each host one.
        process->setArguments(
            {"--listen", address, "--port", port, "--allow-plain", "--quiet", "--no-store"});
        process->setProcessChannelMode(QProcess::SeparateChannels);
        // The server ends with this window's process however it ends (a
        // signal or a crash runs no destructor).
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process->start();
        // It says where it listens at once, or fails at once; bounded all the same.
        QString line;
        QElapsedTimer clock;
        clock.start();
        while (!line.contains('\n') && clock.elapsed() < 10000 &&
               (process->state() != QProcess::NotRunning || process->bytesAvailable() > 0)) {
            process->waitForReadyRead(1000);
            line += QString::fromUtf8(process->readAllStandardOutput());
        }
        const QString prefix = "listening on ";
        if (line.startsWith(prefix)) {
            Process = process;
            return QUrl(line.mid(prefix.size()).trimmed());
        }
        error = "The game server could not start: " +
                QString::fromUtf8(process->readAllStandardError()).trimmed();
        process->kill();
        process->waitForFinished(2000);
        delete process;
    }
    return {};
}
