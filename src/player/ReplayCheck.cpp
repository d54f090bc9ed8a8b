/*
 * Checks a game record in three stages, each with its own error: the file is read, its text is
 * parsed into a played game, and that game is held against the rules. Only a record that passes
 * all three gets score rows, so a failed report has an error and no output lines. The checking
 * builds a report without printing, and a thin wrapper writes it out.
 */
#include "player/ReplayCheck.h"

#include "record/GameRecordCheck.h"
#include "record/GameRecordText.h"

#include <QFile>
#include <cstdio>

namespace {
constexpr int ExitUnreadable = 2;
constexpr int ExitBroken = 4;

// Seats count from 1, so entry 0 is unused and skipped: {0, 5, -2, -3} gives "5,-2,-3".
QString Three(const std::array<int, 4>& values) {
    return QString("%1,%2,%3").arg(values[1]).arg(values[2]).arg(values[3]);
}
} // namespace

TReplayReport CheckRecordFile(const QString& path) {
    TReplayReport report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.ExitCode = ExitUnreadable;
        // Both texts go in with one arg call, so a "%2" inside the path is not mistaken for a
        // placeholder.
        report.Error = QString("Cannot read %1: %2").arg(path, file.errorString());
        return report;
    }
    // One byte more than the reader takes, so a longer file is told as such.
    const QByteArray text = file.read(MaxGameRecordBytes + 1);
    TPlayedGame game;
    std::string problem;
    if (!ReadGameRecord(text, game, problem)) {
        report.ExitCode = ExitUnreadable;
        report.Error = QString("%1 is no game record this program reads: %2")
                           .arg(path, QString::fromStdString(problem));
        return report;
    }
    const TGameCheck check = CheckPlayedGame(game);
    if (!check.Ok) {
        report.ExitCode = ExitBroken;
        report.Error =
            QString("%1 breaks the rules at %2").arg(path, QString::fromStdString(check.Problem));
        return report;
    }
    std::array<int, 4> totals{};
    for (std::size_t i = 0; i < check.Rows.size(); ++i) {
        const TScoreRow& row = check.Rows[i];
        std::array<int, 4> changes{};
        for (int s = 1; s <= 3; ++s) {
            // Each defender gets the full DefenderDelta. With Taker 2, TakerDelta 6 and
            // DefenderDelta -3 the changes are -3,6,-3.
            changes[std::size_t(s)] = row.Taker == s ? row.TakerDelta : row.DefenderDelta;
            totals[std::size_t(s)] += changes[std::size_t(s)];
        }
        report.Out << QString("row %1 taker=%2 changes=%3 totals=%4")
                          .arg(i + 1)
                          .arg(row.Taker)
                          .arg(Three(changes), Three(totals));
    }
    // These totals come from the check itself, not from the sums built up for the rows.
    report.Out << QString("deals=%1 rows=%2 totals=%3")
                      .arg(check.Deals)
                      .arg(check.Rows.size())
                      .arg(Three(check.Totals));
    return report;
}

int RunReplayCheck(const QString& path) {
    const TReplayReport report = CheckRecordFile(path);
    for (const QString& line : report.Out)
        std::fprintf(stdout, "%s\n", qPrintable(line));
    if (!report.Error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(report.Error));
    std::fflush(stdout);
    std::fflush(stderr);
    return report.ExitCode;
}
