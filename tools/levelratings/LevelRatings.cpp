// voru-level-ratings counts, in the game records the match runner wrote
// (voru-match --records DIR), every duel (Rating.h) of one computer level
// with another, and prints them with the fixed ratings they fit, normal
// anchored at GuestRating:
//
//   duels random easy WON LOST     one line per pair of levels
//   rating easy 1234.5             one line per level
//
// The committed run (bench/level-ratings.txt) is the source of
// LevelRatings.h; docs/rating.md says how to make it again.

#include "record/GameRecordText.h"
#include "record/Rating.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: voru-level-ratings RECORDS-DIR\n");
        return 2;
    }
    const std::vector<std::string> levels = {"random", "easy", "normal", "strong"};
    const auto order = [&](const std::string& level) {
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (levels[i] == level) return int(i);
        return -1;
    };
    std::map<std::pair<int, int>, std::pair<long long, long long>> tally;
    QDir dir(QString::fromLocal8Bit(argv[1]));
    const QStringList files = dir.entryList({"*.json"}, QDir::Files, QDir::Name);
    int read = 0;
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        TPlayedGame game;
        std::string problem;
        if (!file.open(QIODevice::ReadOnly) || !ReadGameRecord(file.readAll(), game, problem)) {
            std::fprintf(stderr, "voru-level-ratings: %s: %s\n", qPrintable(name),
                         problem.empty() ? "cannot be read" : problem.c_str());
            return 1;
        }
        ++read;
        for (const TScoreRow& row : game.Rows)
            for (int seat = 1; seat <= 3; ++seat)
                for (int other = seat + 1; other <= 3; ++other) {
                    const double result = DuelResult(row, seat, other);
                    int a = order(game.Players[std::size_t(seat)].Level);
                    int b = order(game.Players[std::size_t(other)].Level);
                    if (result < 0 || a < 0 || b < 0 || a == b) continue;
                    bool firstWon = result > 0.5;
                    if (a > b) {
                        std::swap(a, b);
                        firstWon = !firstWon;
                    }
                    auto& t = tally[{a, b}];
                    ++(firstWon ? t.first : t.second);
                }
    }
    std::printf("records %d\n", read);
    std::vector<TLevelDuels> duels;
    for (const auto& [pair, t] : tally) {
        duels.push_back(
            {levels[std::size_t(pair.first)], levels[std::size_t(pair.second)], t.first, t.second});
        std::printf("duels %s %s %lld %lld\n", levels[std::size_t(pair.first)].c_str(),
                    levels[std::size_t(pair.second)].c_str(), t.first, t.second);
    }
    const std::vector<double> ratings = FitLevelRatings(levels, duels, "normal", GuestRating);
    for (std::size_t i = 0; i < levels.size(); ++i)
        std::printf("rating %s %.1f\n", levels[i].c_str(), ratings[i]);
    return 0;
}
