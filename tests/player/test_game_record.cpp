// The record of a played game: its text read back as written, its check
// against the rules, and voru-player --replay on a file of it.

#include "PlayerProgram.h"
#include "RandomGame.h"
#include "record/GameRecordCheck.h"
#include "record/GameRecordText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct TGameShape {
    uint64_t Seed;
    int Deals;
    int Left;
    // Negative plays the last deal to its end; zero or more leaves it unfinished, and that deal
    // still counts in Deals.
    int StopAfter;
};

// Whole games, games left in the bidding, in the lay-away, in a trick and
// while a trick waits for its OKs, and a game that ended without a leave.
const TGameShape Shapes[] = {
    {1, 1, 0, -1}, {2, 6, 3, -1}, {3, 4, 1, 2},   {4, 3, 2, 4},
    {5, 5, 3, 10}, {6, 2, 1, 9},  {7, 12, 0, -1}, {8, 1, 2, 0},
};

TEST(GameRecord, TextReadsBackAsWrittenAndReplaysToItsRows) {
    for (const TGameShape& shape : Shapes) {
        SCOPED_TRACE("seed " + std::to_string(shape.Seed));
        TPlayedGame game = RandomPlayedGame(shape.Seed, shape.Deals, shape.Left, shape.StopAfter);
        game.Id = "0123456789abcdef0123";
        game.Options = R"({"computers":["normal"]})";
        const QByteArray text = GameRecordText(game);
        TPlayedGame read;
        std::string problem;
        ASSERT_TRUE(ReadGameRecord(text, read, problem)) << problem;
        EXPECT_EQ(read, game);
        // Writing the record just read must give the same bytes, so the text has one form for one
        // game.
        EXPECT_EQ(GameRecordText(read), text);
        const TGameCheck check = CheckPlayedGame(read);
        ASSERT_TRUE(check.Ok) << check.Problem;
        EXPECT_EQ(check.Rows, game.Rows);
        EXPECT_EQ(check.Deals, shape.Deals);
        EXPECT_EQ(check.LastDealUnfinished, shape.StopAfter >= 0);
        int total = 0;
        for (int s = 1; s <= 3; ++s)
            total += check.Totals[std::size_t(s)];
        // A row pays its taker once and the two defenders alike, hence the factor 2: deltas of 20
        // and -10 add 20 - 20 = 0 to the sum over the seats.
        int rowsSum = 0;
        for (const TScoreRow& row : game.Rows)
            rowsSum += row.TakerDelta + 2 * row.DefenderDelta;
        EXPECT_EQ(total, rowsSum);
    }
}

TEST(GameRecord, ADealFollowsFromItsDeckAndMoves) {
    const TPlayedGame game = RandomPlayedGame(11, 3);
    std::string problem;
    // The last deal, replayed up to its end, holds what the record's moves made.
    const auto flow = FlowAt(game, 3, int(game.Deals[2].Moves.size()), problem);
    ASSERT_TRUE(flow) << problem;
    EXPECT_EQ(flow->Rows().size(), game.Rows.size());
    // Deals are numbered from 1 here but stored from 0, so deal 2 is Deals[1]. With no moves
    // applied the flow stands right after the dealing, when the hands are still those cut from the
    // deck.
    const auto start = FlowAt(game, 2, 0, problem);
    ASSERT_TRUE(start) << problem;
    EXPECT_EQ(start->CurrentDeal()->Deck(), game.Deals[1].Deck);
    EXPECT_EQ(start->CurrentDeal()->Hand(1), HandOf(game.Deals[1].Deck, 1));
    // The game has three deals, so asking for a fourth gives an empty result.
    EXPECT_FALSE(FlowAt(game, 4, 0, problem));
}

// A record changed one way, and the words its refusal must hold.
struct TBreak {
    const char* Name;
    std::function<void(QJsonObject&)> Change;
    // Matched as a part of the problem text, so the wording around it may change freely.
    const char* Says;
    bool FormFault; // refused on reading; else by the rules
};

// Returns a copy, as Qt's JSON values do; a change to it reaches the record when SetDeal puts it
// back. The index d counts from 0, while the messages count deals from 1.
QJsonObject Deal(QJsonObject& o, int d) {
    return o["deals"].toArray()[d].toObject();
}
void SetDeal(QJsonObject& o, int d, const QJsonObject& deal) {
    QJsonArray deals = o["deals"].toArray();
    deals[d] = deal;
    o["deals"] = deals;
}
void SetMove(QJsonObject& o, int d, int m, const QJsonObject& move) {
    // Works from the inside out: the move goes into the copied list, the list into the copied
    // deal, and the deal into the record. Leaving out one step would lose the change.
    QJsonObject deal = Deal(o, d);
    QJsonArray moves = deal["moves"].toArray();
    moves[m] = move;
    deal["moves"] = moves;
    SetDeal(o, d, deal);
}
// The index of the first move of deal d with key.
int FirstMove(QJsonObject& o, int d, const char* key) {
    const QJsonArray moves = Deal(o, d)["moves"].toArray();
    for (qsizetype m = 0; m < moves.size(); ++m)
        if (moves[m].toObject().contains(key)) return int(m);
    // Not usable as an index, so callers need a deal that has such a move; the choice of game in
    // the test below sees to that.
    return -1;
}

// Each break starts from one sound record and takes one of two routes: a fault of form must stop
// the reading, while a fault against the rules must read well and then fail the check.
TEST(GameRecord, ABrokenRecordIsRefusedNamingWhereItBreaks) {
    const TBreak breaks[] = {
        {"another format", [](QJsonObject& o) { o["format"] = "chess"; }, "no game record", true},
        {"a later version", [](QJsonObject& o) { o["version"] = 2; }, "version 2", true},
        {"two players",
         [](QJsonObject& o) {
             QJsonArray p = o["players"].toArray();
             p.removeLast();
             o["players"] = p;
         },
         "three players", true},
        {"a computer of no level",
         [](QJsonObject& o) {
             QJsonArray p = o["players"].toArray();
             QJsonObject c = p[1].toObject();
             c["level"] = "Genius <b>";
             p[1] = c;
             o["players"] = p;
         },
         "player 2", true},
        {"a short deck",
         [](QJsonObject& o) {
             QJsonObject d = Deal(o, 1);
             QJsonArray deck = d["deck"].toArray();
             deck.removeLast();
             d["deck"] = deck;
             SetDeal(o, 1, d);
         },
         "deal 2: \"deck\" is a list of 26 cards", true},
        {"a card that is none",
         [](QJsonObject& o) {
             SetMove(o, 0, FirstMove(o, 0, "card"), QJsonObject{{"seat", 1}, {"card", 53}});
         },
         "deal 1, move", true},
        {"a move of two kinds",
         [](QJsonObject& o) {
             SetMove(o, 0, 0, QJsonObject{{"seat", 3}, {"bid", "pass"}, {"ok", true}});
         },
         "one of", true},
        {"a card twice in a deck",
         [](QJsonObject& o) {
             // The deck keeps its 26 entries, so reading accepts it and the repeated card is left
             // for the check to find.
             QJsonObject d = Deal(o, 0);
             QJsonArray deck = d["deck"].toArray();
             deck[1] = deck[0];
             d["deck"] = deck;
             SetDeal(o, 0, d);
         },
         "deal 1: the deck holds card", false},
        {"the wrong dealer",
         [](QJsonObject& o) {
             QJsonObject d = Deal(o, 1);
             // Steps to the next seat, 1 to 2, 2 to 3 and 3 to 1, so the dealer is still a valid
             // seat and just the wrong one.
             d["dealer"] = d["dealer"].toInt() % 3 + 1;
             SetDeal(o, 1, d);
         },
         "deal 2: seat", false},
        {"a bid out of turn",
         [](QJsonObject& o) {
             SetMove(o, 0, 0, QJsonObject{{"seat", 2}, {"bid", "pass"}});
         },
         "deal 1, move 1 (seat 2, bid pass)", false},
        {"a card played twice",
         [](QJsonObject& o) {
             const int m = FirstMove(o, 2, "card");
             const QJsonArray moves = Deal(o, 2)["moves"].toArray();
             // The second move keeps its own seat and takes over the card of the first, so the
             // turn is right and the card is what breaks the rules.
             QJsonObject second = moves[m + 1].toObject();
             second["card"] = moves[m].toObject()["card"];
             SetMove(o, 2, m + 1, second);
         },
         "deal 3, move", false},
        {"a deal missing its OKs",
         [](QJsonObject& o) {
             // Deal 1 alone would pass as unfinished; the fault shows once deal 2 follows it,
             // which is why the message names deal 2.
             QJsonObject d = Deal(o, 0);
             QJsonArray moves = d["moves"].toArray();
             moves.removeLast();
             d["moves"] = moves;
             SetDeal(o, 0, d);
         },
         "deal 2: the deal before it is not finished", false},
        {"a row the rules do not post",
         [](QJsonObject& o) {
             QJsonArray rows = o["rows"].toArray();
             QJsonObject row = rows[0].toObject();
             // The moves stay legal, so this is caught by comparing the recorded row with the one
             // the replay posts.
             row["takerDelta"] = row["takerDelta"].toInt() + 10;
             rows[0] = row;
             o["rows"] = rows;
         },
         "row 1: the record says", false},
    };
    // Seed 21 takes a deal in each of its first three deals.
    TPlayedGame game;
    // Goes up from 21 until a game fits, so a change in the random play moves on to another seed
    // instead of leaving the breaks without a card to alter.
    for (uint64_t seed = 21;; ++seed) {
        game = RandomPlayedGame(seed, 4, 2);
        bool taken = true;
        // Three moves are what three passes make; more than that means play went on. The breaks
        // touch deals 1 to 3, so those are the ones tested.
        for (int d = 0; d < 3; ++d)
            taken = taken && game.Deals[std::size_t(d)].Moves.size() > 3;
        if (taken) break;
    }
    const QJsonObject original = QJsonDocument::fromJson(GameRecordText(game)).object();
    for (const TBreak& b : breaks) {
        SCOPED_TRACE(b.Name);
        // A fresh copy for each break, so that changes do not pile up.
        QJsonObject o = original;
        b.Change(o);
        TPlayedGame read;
        std::string problem;
        const bool readOk =
            ReadGameRecord(QJsonDocument(o).toJson(QJsonDocument::Compact), read, problem);
        if (b.FormFault) {
            EXPECT_FALSE(readOk);
        } else {
            ASSERT_TRUE(readOk) << problem;
            const TGameCheck check = CheckPlayedGame(read);
            EXPECT_FALSE(check.Ok);
            // Takes the place of the reader's text, so the one search below serves both routes.
            problem = check.Problem;
        }
        EXPECT_NE(problem.find(b.Says), std::string::npos) << problem;
    }
    // Empty text, a list, cut-off JSON, a bare format name and null: each must be refused with a
    // reason given.
    for (const char* text : {"", "[]", "{", "{\"format\":\"voru-game\"}", "null"}) {
        TPlayedGame read;
        std::string problem;
        EXPECT_FALSE(ReadGameRecord(text, read, problem)) << text;
        EXPECT_FALSE(problem.empty());
    }
}

struct TRun {
    // Stays -1 when the player did not finish, which matches none of the exit codes expected
    // below.
    int Exit = -1;
    QString Out, Err;
};

TRun Replay(const QString& path) {
    QProcess p;
    p.start(PlayerPath(), {"--replay", path});
    TRun run;
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Waits for the killed process to end, so that p is not destroyed while it still runs.
        p.waitForFinished();
        return run;
    }
    run.Exit = p.exitCode();
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

TEST(GameRecord, PlayerReplayChecksAFileAndPrintsItsRows) {
    QTemporaryDir dir;
    const TPlayedGame game = RandomPlayedGame(31, 5, 1);
    // The file is closed when f goes out of scope, so the text is on disk before the player is
    // started on the returned path.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return dir.filePath(name);
    };
    const TRun good = Replay(write("good.json", GameRecordText(game)));
    EXPECT_EQ(good.Exit, 0) << good.Err.toStdString();
    const QStringList lines = good.Out.trimmed().split('\n');
    // One line for each row and a closing line with the totals.
    ASSERT_EQ(lines.size(), qsizetype(game.Rows.size()) + 1) << good.Out.toStdString();
    std::array<int, 4> totals{};
    for (std::size_t i = 0; i < game.Rows.size(); ++i) {
        const TScoreRow& row = game.Rows[i];
        // Rebuilds the totals from the rows alone: with taker 2, seat 2 gets TakerDelta and seats
        // 1 and 3 get DefenderDelta.
        for (int s = 1; s <= 3; ++s)
            totals[std::size_t(s)] += row.Taker == s ? row.TakerDelta : row.DefenderDelta;
        EXPECT_TRUE(
            lines[qsizetype(i)].startsWith(QString("row %1 taker=%2 ").arg(i + 1).arg(row.Taker)));
    }
    EXPECT_EQ(lines.last(), QString("deals=5 rows=%1 totals=%2,%3,%4")
                                .arg(game.Rows.size())
                                .arg(totals[1])
                                .arg(totals[2])
                                .arg(totals[3]));

    TPlayedGame broken = game;
    broken.Deals[1].Dealer = broken.Deals[1].Dealer % 3 + 1;
    const TRun refused = Replay(write("broken.json", GameRecordText(broken)));
    // Exit code 4 tells a well-formed record that breaks the rules from a file that cannot be read
    // as a record, which gives 2.
    EXPECT_EQ(refused.Exit, 4);
    EXPECT_TRUE(refused.Err.contains("breaks the rules at deal 2")) << refused.Err.toStdString();

    const TRun garbage = Replay(write("garbage.json", "not a record"));
    EXPECT_EQ(garbage.Exit, 2);
    EXPECT_TRUE(garbage.Err.contains("no game record")) << garbage.Err.toStdString();
    const TRun missing = Replay(dir.filePath("missing.json"));
    EXPECT_EQ(missing.Exit, 2);
    EXPECT_TRUE(missing.Err.contains("Cannot read")) << missing.Err.toStdString();
}

} // namespace

#include "ai/PlayDeal.h"
#include "record/DealRecord.h"

namespace {

// The match runner's deals, each with its own dealer and pool, kept as
// games of one deal: they replay to the deal's own row.
TEST(GameRecord, ADealPlayedApartIsAGameOfOneDeal) {
    for (int d = 0; d < 6; ++d) {
        SCOPED_TRACE("deal " + std::to_string(d));
        TShuffleGenerator gen(uint64_t(100 + d));
        // Dealer and pool move together: d = 4 gives dealer 2 and pool 1. The six deals thus cover
        // each dealer twice, with pools from 0 to 2.
        TDeal deal(ShuffledDeck(gen), d % 3 + 1, d % 3);
        // Owns the strategies while players holds plain pointers to them, so it must outlive
        // PlayDeal. Slot 0 stays null, since seats count from 1.
        std::array<std::unique_ptr<TStrategy>, 4> owned;
        std::array<TStrategy*, 4> players{};
        for (int p = 1; p <= 3; ++p) {
            // The seeds run from 1 to 18 without repeats, as d * 3 + p differs for each deal and
            // seat.
            owned[std::size_t(p)] =
                MakeStrategy(p == 1 ? TLevel::Normal : TLevel::Easy, uint64_t(d * 3 + p));
            players[std::size_t(p)] = owned[std::size_t(p)].get();
        }
        PlayDeal(deal, players);
        const TPlayedGame game = PlayedGameOfDeal(
            deal, {TGamePlayer{}, {"normal", "normal"}, {"easy", "easy"}, {"easy", "easy"}});
        TPlayedGame read;
        std::string problem;
        ASSERT_TRUE(ReadGameRecord(GameRecordText(game), read, problem)) << problem;
        EXPECT_EQ(read, game);
        const TGameCheck check = CheckPlayedGame(read);
        ASSERT_TRUE(check.Ok) << check.Problem;
        // With a single deal in the game, the totals of the replay must equal what the deal itself
        // paid each seat.
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(check.Totals[std::size_t(p)], deal.ScoreChange(p));
    }
}

} // namespace
