#include "window/ComputerPlayers.h"

#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/ExitCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
constexpr int StartMs = 5000;
constexpr int LeaveMs = 3000;
} // namespace

QString LevelCaption(TLevel level) {
    const QString name = LevelName(level);
    return name.left(1).toUpper() + name.mid(1);
}

TComputerPlayers::TComputerPlayers(QObject* owner)
    : QObject(owner),
      Program(QDir(QCoreApplication::applicationDirPath()).filePath("voru-player")) {}

TComputerPlayers::~TComputerPlayers() {
    EndAll();
}

void TComputerPlayers::Add(const QString& gameDir, TLevel level, const QString& name) {
    const QFileInfo program(Program);
    if (!program.isFile() || !program.isExecutable())
        throw Exception(QString("The computer player cannot be started: the program %1 is missing")
                            .arg(QDir::toNativeSeparators(Program)));
    auto* process = new QProcess(this);
    process->setProgram(Program);
    process->setArguments({"--dir", gameDir, "--name", name, "--level", LevelName(level), "--games",
                           "0", "--think-ms", QString::number(ThinkMs)});
    // Its report on standard error is kept for the message when it fails.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    // When this process dies without ending its children (a crash, a kill),
    // the system sends the child SIGTERM, on which it leaves the game. A
    // parent that died before the request took hold is caught at once.
    const pid_t parent = getpid();
    process->setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(0);
    });
    // The window does not wait for the start: it goes on at once, and a
    // program that cannot be run is reported when the system says so.
    Players.push_back({process, name});
    connect(process, &QProcess::finished, this,
            [this, process, name](int, QProcess::ExitStatus) { Finished(process, name); });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, name](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart) NotStarted(process, name);
            });
    process->start();
}

void TComputerPlayers::NotStarted(QProcess* process, const QString& name) {
    const auto it = std::find_if(Players.begin(), Players.end(),
                                 [process](const TPlayer& p) { return p.Process == process; });
    if (it == Players.end()) return;
    Players.erase(it);
    const QString reason = process->errorString();
    process->deleteLater();
    ReportError(QString("The computer player %1 cannot be started: %2").arg(name, reason));
    emit SeatFreed();
}

QStringList TComputerPlayers::Names() const {
    QStringList names;
    for (const TPlayer& player : Players)
        names << player.Name;
    return names;
}

QList<qint64> TComputerPlayers::ProcessIds() const {
    QList<qint64> ids;
    for (const TPlayer& player : Players)
        ids << player.Process->processId();
    return ids;
}

void TComputerPlayers::Finished(QProcess* process, const QString& name) {
    const auto it = std::find_if(Players.begin(), Players.end(),
                                 [process](const TPlayer& p) { return p.Process == process; });
    if (it == Players.end()) return;
    Players.erase(it);
    // The exits of voru-player that end a game normally: done, or the game
    // ended because a player left.
    const bool normal = process->exitStatus() == QProcess::NormalExit &&
                        (process->exitCode() == ExitDone || process->exitCode() == ExitLeft);
    const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    process->deleteLater();
    if (normal) return;
    ReportError(QString("The computer player %1 stopped%2")
                    .arg(name, said.isEmpty() ? QString() : ": " + said));
}

void TComputerPlayers::EndAll() {
    // Ended here on purpose: nothing is reported.
    std::vector<TPlayer> players;
    players.swap(Players);
    for (const TPlayer& player : players) {
        player.Process->disconnect(this);
        // One still starting is asked once it runs.
        if (player.Process->state() == QProcess::Starting) player.Process->waitForStarted(StartMs);
        player.Process->terminate();
    }
    for (const TPlayer& player : players) {
        const bool running = player.Process->state() != QProcess::NotRunning;
        if (running && !player.Process->waitForFinished(LeaveMs)) {
            player.Process->kill();
            player.Process->waitForFinished();
        }
        delete player.Process;
    }
}
