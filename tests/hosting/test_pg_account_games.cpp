// The accounts' games and ratings in the PostgreSQL store, against a real
// PostgreSQL server the test starts on 127.0.0.1: a seat taken by an
// account makes its kept game the account's, listed by the account and
// turned into a guest's game when the account goes. Skips when PostgreSQL
// is not installed.

#include "PostgresServer.h"
#include "TestSupport.h"
#include "ai/PlayDeal.h"
#include "ai/Strategy.h"
#include "record/DealRecord.h"
#include "record/GameRecordText.h"
#include "record/Rating.h"
#include "server/GameArchive.h"
#include "server/PgConnection.h"
#include "server/PgTableStore.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plays tables into the store with the writes a running table would queue, then checks the outcome
// through the store's own calls and by SQL on a separate connection. PlayedTable builds a whole
// game, from the table made to the game over, and gives back its id, by which Listed and ReadGame
// find it again. Google Test makes a new fixture for each test, so the server, the store, the
// ordinals and Failed start afresh. The claim in SetUp must come before the first write, and
// Failed gathers the commit reports for a check at the end.
class PgAccountGames : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Server.NotInstalled()) GTEST_SKIP() << Server.Why().toStdString();
        ASSERT_TRUE(Server.Available()) << Server.Why().toStdString();
        QString error;
        Store = TPgTableStore::Open(Server.Url(), error, 100);
        ASSERT_TRUE(Store) << error.toStdString();
        // Failed stays true once a commit has reported an error, so one check at the end of a test
        // covers its writes. The second receiver, for a lost database, does nothing here.
        Store->SetReceiver(
            &Context, [this](const TStoreCommit& c) { Failed = Failed || !c.Ok; },
            [](const QString&) {});
        // The empty prefix stands for every table, so the tests may use whatever codes they like.
        ASSERT_TRUE(Store->Claim(QString(), error)) << error.toStdString();
    }
    // Runs after a skip or a failed SetUp too, when Store may be null; reset() then does nothing.
    void TearDown() override { Store.reset(); }

    // Flush waits for the writer, and processEvents then lets the reports reach the receiver on
    // this thread, so Failed is up to date when this returns.
    void Write(TStoreWrite w) {
        Store->Queue(std::move(w));
        Store->Flush();
        QCoreApplication::processEvents();
    }
    // The caller numbers the steps: the store passes over one that does not follow the table's
    // last.
    void Step(const QString& code, TStoredStep step) {
        TStoreWrite w;
        w.Kind = TStoreWrite::TableStep;
        w.Code = code;
        w.Step = std::move(step);
        Write(std::move(w));
    }
    // A table whose one deal is passed by its first bidder before seat 1
    // leaves (or, played, is played to its end first): account holds seat 1
    // (0: a guest), a computer seat 2, a guest seat 3. Returns the game's id.
    QString PlayedTable(const QString& code, int64_t account, bool played = false) {
        TStoreWrite made;
        made.Kind = TStoreWrite::TableMade;
        made.Code = code;
        made.MadeMs = 1700000000000;
        made.Ordinal = ++Ordinal;
        made.GameId = NewGameId();
        Write(made);
        // One count runs through joins, moves and the leave without a gap: joins take 1 to 3, the
        // deal 4, and in the unplayed game the pass 5 and the leave 6.
        int64_t seq = 0;
        for (int seat = 1; seat <= 3; ++seat) {
            TStoredStep join;
            join.Kind = TStoredStep::Join;
            join.Sequence = ++seq;
            join.Seat = seat;
            join.Name = seat == 2 ? "Computer" : "P" + std::to_string(seat);
            join.ComputerLevel = seat == 2 ? 2 : -1;
            // A person's seat gets 32 equal bytes in place of a real hash: 0xB1 for seat 1, 0xB3
            // for seat 3. A computer has no token.
            if (seat != 2) join.TokenHash = QByteArray(32, char(0xB0 + seat));
            join.Account = seat == 1 ? account : 0;
            Step(code, join);
        }
        TStoredStep move;
        move.Kind = TStoredStep::Move;
        move.Seat = FirstDealer;
        move.Command = {TCommand::Deal};
        if (!played) {
            // One pass, and the game ends unplayed.
            for (std::size_t i = 0; i < move.Deck.size(); ++i)
                move.Deck[i] = uint16_t(52 - i);
            // Step takes its own copy, so move can be changed and used again for the next step.
            move.Sequence = ++seq;
            Step(code, move);
            move.Seat = 3;
            move.Command = {TCommand::Bid, TBid::Pass};
            move.Sequence = ++seq;
            Step(code, move);
        } else {
            // A deal the rule-based computers play to its end.
            TShuffleGenerator gen{uint64_t(Ordinal)};
            // The ordinal is the seed, so a test deals the same cards on each run.
            TDeal deal(ShuffledDeck(gen), FirstDealer, 0);
            // Keeps the strategies alive while players holds plain pointers to them, indexed by
            // seat; players[0] stays null.
            std::vector<std::unique_ptr<TStrategy>> owned;
            std::array<TStrategy*, 4> players{};
            for (int p = 1; p <= 3; ++p) {
                owned.push_back(MakeStrategy(TLevel::Normal, uint64_t(p)));
                players[std::size_t(p)] = owned.back().get();
            }
            // The deal is first played in memory; its record then supplies the deck and the moves
            // that are written as steps.
            PlayDeal(deal, players);
            const TPlayedGame game = PlayedGameOfDeal(deal, {});
            move.Deck = game.Deals[0].Deck;
            move.Sequence = ++seq;
            Step(code, move);
            for (const TRecordMove& m : game.Deals[0].Moves) {
                move.Seat = m.Seat;
                // A record's move becomes the command a player would have sent; what is no bid,
                // lay-away or card becomes Ok.
                move.Command = {m.Kind == TRecordMove::Bid       ? TCommand::Bid
                                : m.Kind == TRecordMove::LayAway ? TCommand::LayAway
                                : m.Kind == TRecordMove::Card    ? TCommand::Card
                                                                 : TCommand::Ok,
                                m.Choice, m.First, m.Second};
                move.Sequence = ++seq;
                Step(code, move);
            }
        }
        TStoredStep leave;
        leave.Kind = TStoredStep::Leave;
        leave.Sequence = ++seq;
        leave.Seat = 1;
        Step(code, leave);
        TStoreWrite over;
        over.Kind = TStoreWrite::GameOver;
        over.Code = code;
        Write(over);
        return made.GameId;
    }
    // The first value of the first row, read on a new connection, so it shows what is committed.
    // Errors, NULL and a missing row come back as text and show up in a failed comparison.
    std::string Sql(const std::string& sql) {
        TPgConnection db;
        std::string error;
        if (!db.Open(Server.Url().toStdString(), error)) return "error: " + error;
        TPgResult r = db.Query(sql, {}, error);
        if (!r) return "error: " + error;
        return PQntuples(r.get()) > 0
                   ? (PQgetisnull(r.get(), 0, 0) ? "NULL" : PgText(r.get(), 0, 0))
                   : "(no row)";
    }
    QStringList Listed(int64_t account) {
        TGameQuery query;
        query.Account = account;
        std::vector<TGameSummary> games;
        QString error;
        EXPECT_TRUE(Store->ListGames(query, games, error)) << error.toStdString();
        QStringList ids;
        for (const TGameSummary& g : games)
            ids << g.Id;
        return ids;
    }

    TPostgresServer Server;
    QObject Context;
    std::unique_ptr<TPgTableStore> Store;
    bool Failed = false;
    int64_t Ordinal = 0;
};

} // namespace

TEST_F(PgAccountGames, AnAccountsSeatMakesItsGameTheAccountsUntilTheAccountGoes) {
    const QString held = PlayedTable("A00000001", 7);
    const QString guests = PlayedTable("A00000002", 0);
    EXPECT_EQ(Sql("SELECT account FROM voru.game_players WHERE game_id = '" + held.toStdString() +
                  "' AND seat = 1"),
              "7");
    // Two games are kept, yet one seat has an account: account 0 is stored as NULL.
    EXPECT_EQ(Sql("SELECT count(*) FROM voru.game_players WHERE account IS NOT NULL"), "1");
    EXPECT_EQ(Listed(7), QStringList{held});
    EXPECT_TRUE(Listed(8).isEmpty());
    EXPECT_FALSE(Listed(7).contains(guests));

    TStoreWrite forget;
    // The account is given as text here, though the join carried it as the number 7.
    forget.Kind = TStoreWrite::ForgetAccount;
    forget.Account = "7";
    Write(forget);
    EXPECT_TRUE(Listed(7).isEmpty());
    EXPECT_EQ(Sql("SELECT count(*) FROM voru.game_players WHERE account IS NOT NULL"), "0");
    EXPECT_FALSE(Failed);
}

TEST_F(PgAccountGames, AGamePlayedRatesItsAccountAsItsRecordSays) {
    const QString unplayed = PlayedTable("A00000003", 9);
    EXPECT_EQ(Sql("SELECT count(*) FROM voru.ratings"), "0"); // no finished deal, no rating
    const QString id = PlayedTable("A00000004", 9, true);
    QByteArray text;
    bool found = false;
    QString error;
    ASSERT_TRUE(Store->ReadGame(id, text, found, error) && found) << error.toStdString();
    TPlayedGame game;
    std::string problem;
    ASSERT_TRUE(ReadGameRecord(text, game, problem)) << problem;
    ASSERT_EQ(game.Rows.size(), 1u) << "the deal was played";
    // The expected rating is worked out from the record read back. Index 0 is no seat; seat 1
    // starts as a guest would, seat 2 has the rating of its level, and [1] picks the account's
    // seat.
    const double rating = RatingsAfter({0, GuestRating, LevelRating("normal"), GuestRating},
                                       {false, true, false, false}, game.Rows)[1];
    EXPECT_NEAR(std::stod(Sql("SELECT rating FROM voru.ratings WHERE account = '9'")), rating,
                1e-9);
    // One game and one deal: the unplayed game before it added nothing.
    EXPECT_EQ(Sql("SELECT games || ' ' || deals || ' ' || name FROM voru.ratings"), "1 1 P1");
    std::array<TSeatFigures, 4> figures;
    ASSERT_TRUE(FiguresOf(game, figures, problem));
    EXPECT_EQ(Sql("SELECT taken || ' ' || points FROM voru.rating_course WHERE game_id = '" +
                  id.toStdString() + "'"),
              std::to_string(figures[1].Taken) + " " + std::to_string(figures[1].Points));
    // This is the account's first rated game, so its course starts from GuestRating and holds the
    // whole change.
    EXPECT_NEAR(std::stod(Sql("SELECT after - before FROM voru.rating_course")),
                rating - GuestRating, 1e-9);

    TStoreWrite forget;
    forget.Kind = TStoreWrite::ForgetAccount;
    forget.Account = "9";
    Write(forget);
    EXPECT_EQ(Sql("SELECT count(*) FROM voru.ratings"), "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM voru.rating_course"), "0");
    EXPECT_FALSE(Failed);
    (void)unplayed;
}
