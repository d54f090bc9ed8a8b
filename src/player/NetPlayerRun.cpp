/*
 * Runs one network player from its options to a process exit code. The options are first turned
 * into a server address, a seeded strategy, TLS and login settings and the table request; all of
 * that and the callbacks are in place before Start opens the connection. From then on the event
 * loop drives the game, until OnDone stores the exit code and ends the loop. Problems and the
 * summary are printed after that, from what the player gathered.
 */
#include "player/NetPlayerRun.h"

#include "platform/ErrorReport.h"
#include "platform/ExitCodes.h"
#include "platform/Random.h"
#include "player/NetPlayer.h"
#include "player/RunOutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <random>

namespace {

// A signal handler may do very little, so it only sets this flag, and a timer on the event loop
// reads it and stops the player there.
volatile std::sig_atomic_t StopRequested = 0;
extern "C" void OnNetStopSignal(int) {
    StopRequested = 1;
}
} // namespace

// The same base and name give the same seed, so a run with a fixed seed can be repeated, while
// players sharing a base differ by name.
uint64_t NetStrategySeed(uint32_t base, const QString& name) {
    std::seed_seq seq{base, NameHash(name), 2u};
    return std::mt19937_64(seq)();
}

QUrl ServerUrlOf(const QString& server, QString& code) {
    QUrl url(server);
    if (url.scheme() != "voru") return url;
    if (code.isEmpty()) code = url.path().mid(1);
    const QHostAddress host(url.host());
    url.setScheme(!host.isNull() && host.isLoopback() ? "ws" : "wss");
    url.setPath(QString());
    return url;
}

int RunNetPlayer(const TPlayerOptions& options) {
    QString code = options.Table;
    const QUrl url = ServerUrlOf(options.Server, code);
    const uint32_t base = options.Seed ? *options.Seed : uint32_t(ClockSeededGenerator()());
    TNetPlayer player(MakeStrategy(options.Level, NetStrategySeed(base, options.Name)),
                      options.Games);
    player.SetThinkMs(options.ThinkMs);
    player.SetComputers(options.Computers);
    if (!options.CaCert.isEmpty()) {
        const QList<QSslCertificate> trusted = QSslCertificate::fromPath(options.CaCert, QSsl::Pem);
        if (trusted.isEmpty()) {
            PrintLine(stderr, "No certificate in " + options.CaCert);
            return ExitFailure;
        }
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(trusted);
        player.SetSslConfiguration(ssl);
    }
    if (!options.Account.isEmpty()) {
        QFile file(options.PasswordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            PrintLine(stderr, "Cannot read the password file " + options.PasswordFile);
            return ExitFailure;
        }
        // Only the first line counts; its line ending goes, but spaces stay part of the password.
        const QString password = QString::fromUtf8(file.readLine()).remove('\n').remove('\r');
        player.SetLogin({{"type", "logIn"}, {"name", options.Account}, {"password", password}},
                        [](const QString& account, const QString& why) {
                            if (account.isEmpty())
                                PrintLine(stderr,
                                          "Not logged in (" + why + "); playing as a guest");
                            else
                                PrintLine(stdout, "logged in as " + account);
                        });
    }
    player.OnSeated = [](const QString& tableCode, int seat) {
        PrintLine(stdout, QString("seat %1 at table %2").arg(seat).arg(tableCode));
    };
    player.OnTableCreated = [](const QString& tableCode, const QString& link) {
        PrintLine(stdout, QString("table %1 %2").arg(tableCode, link));
    };
    player.OnConnectionLost = [](bool lost, bool restarting) {
        if (lost)
            PrintLine(stderr, restarting ? QString(ServerRestartingText)
                                         : QString("The connection was lost; reconnecting..."));
    };
    int exitCode = 0;
    player.OnDone = [&exitCode](int code) {
        exitCode = code;
        ExitLoopWith(code);
    };
    StopOnReportedError(player);
    std::signal(SIGINT, OnNetStopSignal);
    std::signal(SIGTERM, OnNetStopSignal);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [&] {
        // The flag stays set, so later ticks call Stop again, which does nothing once the player
        // is done. Without a number of games to reach, a signal is the normal end and gives 0.
        if (StopRequested) player.Stop(options.Games > 0 ? ExitStopped : 0);
    });
    stopWatch.start(50);

    const QString level = options.TableLevel.isEmpty() ? QString("normal") : options.TableLevel;
    const QString whenAway = options.KeepWarm ? "computer" : "end";
    if (options.PlayNow) {
        QJsonObject fields{{"level", level}, {"whenAway", whenAway}};
        fields["computers"] = options.FillAfter > 0;
        if (options.FillAfter > 0) fields["wait"] = options.FillAfter;
        player.SetPlayNow(fields);
    } else if (options.NewTable) {
        player.SetTableOptions({{"open", options.Open}, {"whenAway", whenAway}, {"level", level}});
    }
    // A new table or Play now discards the code, even one taken from the address.
    player.Start(url, options.Name, options.NewTable || options.PlayNow ? QString() : code);
    QCoreApplication::exec();
    player.Leave();
    if (exitCode == ExitFailure && player.LastError() == TableGoneText)
        PrintLine(stderr, TableGoneText);
    else if (exitCode == ExitFailure && !player.LastError().isEmpty())
        PrintLine(stderr, "The server refused: " + ReportText(player.LastError()));
    PrintProblems(player.Problems(), exitCode);
    PrintLine(stdout, player.Summary());
    return exitCode;
}
