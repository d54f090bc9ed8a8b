#include "server/GameArchive.h"

#include "ai/Strategy.h"
#include "record/GameRecordCheck.h"
#include "record/GameRecordText.h"

#include <QRandomGenerator>

QString NewGameId() {
    std::array<quint32, 3> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), GameIdBits / 8);
    return QString::fromLatin1(bytes.toHex());
}

bool IsGameId(const QString& text) {
    // Ours are 20 digits; a database migrated from before keeping games gave
    // its unfinished tables ids of up to 32.
    if (text.size() < 16 || text.size() > 32) return false;
    for (QChar c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool KeptGameOf(const TStoredTable& table, int64_t endedMs, TKeptGame& kept, std::string& why) {
    kept = {};
    TPlayedGame& game = kept.Game;
    game.Id = table.GameId.toStdString();
    game.StartedMs = table.MadeMs;
    game.EndedMs = endedMs;
    game.Options = table.Options.toStdString();
    std::array<int, 4> levels{-1, -1, -1, -1};
    int seated = 0;
    bool begun = false;
    for (const TStoredStep& step : table.Steps) {
        // A line said at the table is no part of the game (a watcher's has
        // no seat).
        if (step.Kind == TStoredStep::Talk) continue;
        if (step.Seat < 1 || step.Seat > 3) {
            why = "a step names no seat";
            return false;
        }
        const std::size_t seat = std::size_t(step.Seat);
        switch (step.Kind) {
        case TStoredStep::Join:
            game.Players[seat] = {step.Name, step.ComputerLevel < 0
                                                 ? std::string()
                                                 : LevelName(TLevel(step.ComputerLevel))};
            levels[seat] = step.ComputerLevel;
            kept.TokenHashes[seat] = step.TokenHash;
            begun = begun || ++seated == 3;
            break;
        case TStoredStep::Leave:
            // Before the game a seat is simply free again; once it runs, the
            // first leave ends it.
            if (!begun) {
                --seated;
                game.Players[seat] = {};
                kept.TokenHashes[seat].clear();
            } else if (game.LeftSeat == 0) {
                game.LeftSeat = step.Seat;
            }
            break;
        case TStoredStep::Talk:
        // A computer standing in for an away person, and the person's
        // return, change who makes the seat's moves, not the moves.
        case TStoredStep::StandIn:
        case TStoredStep::Back:
            break;
        case TStoredStep::Move: {
            if (game.LeftSeat != 0) break;
            const TCommand& c = step.Command;
            if (c.Kind == TCommand::Deal) {
                game.Deals.push_back({step.Seat, step.Deck, {}});
                break;
            }
            if (game.Deals.empty()) {
                why = "a move before the first deal";
                return false;
            }
            TRecordMove move;
            move.Seat = step.Seat;
            move.Kind = c.Kind == TCommand::Bid       ? TRecordMove::Bid
                        : c.Kind == TCommand::LayAway ? TRecordMove::LayAway
                        : c.Kind == TCommand::Card    ? TRecordMove::Card
                                                      : TRecordMove::Ok;
            move.Choice = move.Kind == TRecordMove::Bid ? c.Choice : TBid::None;
            move.First =
                move.Kind == TRecordMove::LayAway || move.Kind == TRecordMove::Card ? c.First : 0;
            move.Second = move.Kind == TRecordMove::LayAway ? c.Second : 0;
            game.Deals.back().Moves.push_back(move);
            break;
        }
        }
    }
    if (game.Deals.empty()) {
        why = "no deal was dealt";
        return false;
    }
    TGameCheck check = CheckPlayedGame(game);
    if (!check.Ok) {
        // The rows are the rules' own; only the moves can be wrong.
        game.Rows = check.Rows;
        check = CheckPlayedGame(game);
    }
    if (!check.Ok) {
        why = "the rules refuse the log: " + check.Problem;
        return false;
    }
    game.Rows = check.Rows;
    kept.Text = GameRecordText(game);
    TGameSummary& s = kept.Summary;
    s.Id = table.GameId;
    s.StartedMs = game.StartedMs;
    s.EndedMs = endedMs;
    s.Deals = check.Deals;
    s.LeftSeat = game.LeftSeat;
    for (std::size_t i = 1; i <= 3; ++i)
        s.Players[i] = {game.Players[i].Name, levels[i], check.Totals[i]};
    return true;
}

int64_t GuestGamesKeptFrom(int64_t nowMs, int keepDays) {
    return nowMs - int64_t(keepDays) * 24 * 3600 * 1000;
}
