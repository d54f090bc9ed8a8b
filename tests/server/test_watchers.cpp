// Watchers: a watcher's frames hold no card a player's opponent could not
// see at that moment (no hand, no talon, no laid-away cards, and the hands as
// dealt only once the deal is scored), over many random seeded deals; what a
// watcher may not ask is refused with its reason; the players see how many
// watch.

#include "StateFollower.h"
#include "WatchClient.h"
#include "player/NetPlayer.h"
#include "rules/Cards.h"

#include <algorithm>

namespace {

// JSON arrays compare element by element in order, so a hand checked against this list must hold
// the same cards in the same order.
QJsonArray ListOf(const std::vector<uint16_t>& cards) {
    QJsonArray list;
    for (uint16_t c : cards)
        list.append(c);
    return list;
}

// What is wrong with a watcher's whole state, given the seeded decks; "" for nothing.
std::string WatcherStateProblem(const QJsonObject& state, const std::vector<TDeck>& decks) {
    const QByteArray text = QJsonDocument(state).toJson(QJsonDocument::Compact);
    // Searches the whole text, so a name is found at any depth. The quotes belong to the search:
    // the view has a "hand" of its own, which is allowed as long as it is empty, and only the
    // exact name "hands" is caught.
    for (const char* word : {"\"deck\"", "\"seed\"", "\"hands\""})
        if (text.contains(word)) return std::string("the frame names ") + word;
    // The default of -1 makes a missing seat a problem too; a watcher's state has to say 0
    // outright.
    if (state["seat"].toInt(-1) != 0) return "a watcher's state names a seat";
    const QJsonObject moves = state["moves"].toObject();
    if (moves["deal"].toBool() || moves["ok"].toBool() || moves["layAway"].toBool() ||
        !moves["bids"].toArray().isEmpty() || !moves["cards"].toArray().isEmpty())
        return "a watcher is offered a move";
    // Before the first deal there is no view, and the checks above are all that apply.
    if (!state.contains("view")) return {};
    const int n = state["dealNumber"].toInt();
    if (n < 1 || n > int(decks.size())) return "deal number out of range";
    // Deals are numbered from 1, so deal 1 was dealt from decks[0].
    const TDeck& deck = decks[std::size_t(n - 1)];
    const QJsonObject view = state["view"].toObject();
    if (!view["hand"].toArray().isEmpty() || !view["talon"].toArray().isEmpty() ||
        !view["laidAway"].toArray().isEmpty())
        return "a hand, the talon or the laid-away cards shown to a watcher";
    const int taker = view["taker"].toInt();
    // Each card played came from its player's cards: what every player saw.
    auto tricks = view["tricks"].toArray();
    // Adds the trick still on the table to this copy, so its cards are checked like those of
    // finished tricks. The count of points further down reads the view again and so leaves it out.
    tricks.append(QJsonObject{{"cards", view["trick"]}});
    for (const QJsonValue& t : tricks) {
        const QJsonArray cards = t.toObject()["cards"].toArray();
        for (int p = 1; p <= 3; ++p) {
            // Cards stand in a trick by player and not by order of play, and 0 means that the
            // player has not played to it yet.
            const uint16_t c = uint16_t(cards[p - 1].toInt());
            if (c == 0) continue;
            std::vector<uint16_t> from = HandOf(deck, p);
            // The taker may also play what lay in the talon, so those cards are added to the hand
            // as dealt. While there is no taker the number is 0 and no player gets them.
            if (p == taker) {
                const std::vector<uint16_t> talon = TalonOf(deck);
                from.insert(from.end(), talon.begin(), talon.end());
            }
            if (std::find(from.begin(), from.end(), c) == from.end())
                return "a played card that was not in its player's cards";
        }
    }
    const bool scored =
        state["phase"] == "done" && (state["stage"] == "newDeal" || state["stage"] == "over");
    // Compares both ways: hands shown too early are a problem, and so are hands still missing once
    // the deal is scored.
    if (view.contains("dealt") != scored)
        return scored ? "a scored deal without its hands" : "the hands shown before the score";
    if (scored) {
        const QJsonArray dealt = view["dealt"].toArray();
        for (int p = 1; p <= 3; ++p)
            if (dealt[p - 1].toArray() != ListOf(HandOf(deck, p)))
                return "a hand shown otherwise than dealt";
    }
    // A defender's count of the taker's points: the tricks alone until done.
    if (taker != 0 && state["phase"] != "done") {
        // Whatever the points hold beyond the tricks must balance, with the taker's extra twice
        // the defenders' and of opposite sign. With 20 points in tricks and 24 shown, the taker
        // has 4 extra and the defenders must be at 2 below their tricks. Points of laid-away cards
        // added to the taker alone would break this and give away what lies there.
        int takerTricks = 0, defenderTricks = 0;
        for (const QJsonValue& t : view["tricks"].toArray())
            (t.toObject()["winner"].toInt() == taker ? takerTricks : defenderTricks) +=
                t.toObject()["points"].toInt();
        const int takerExtra = view["takerPoints"].toInt() - takerTricks;
        const int defenderExtra = view["defenderPoints"].toInt() - defenderTricks;
        if (takerExtra != -2 * defenderExtra)
            return "the taker's points count more than the tricks";
    }
    return {};
}

} // namespace

TEST(ServerWatchers, AWatchersFramesHoldNoCardAPlayersOpponentCouldNotSee) {
    TServerProcess local;
    constexpr int Games = 40;
    std::unique_ptr<TNetPlayer> players[4];
    int done[4] = {-1, -1, -1, -1};
    QString code;
    for (int p = 1; p <= 3; ++p) {
        players[p] = std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Random, 20 + p), Games);
        // The seat is captured by value because the loop variable is gone by the time the callback
        // runs. Entry 0 of both arrays stays unused.
        players[p]->OnDone = [&done, p](int c) { done[p] = c; };
    }
    players[1]->OnTableCreated = [&code](const QString& c, const QString&) { code = c; };
    players[1]->Start(local.Url, "P1", QString());
    ASSERT_TRUE(WaitForFrames([&] { return players[1]->Seat() == 1; }));
    // Watching from before the first deal, every frame of every deal.
    std::unique_ptr<TRawClient> watcher = Watcher(local.Url, code);
    for (int p = 2; p <= 3; ++p) {
        players[p]->Start(local.Url, QString("P%1").arg(p), code);
        // Each player is seated before the next one starts, so that player p gets seat p.
        ASSERT_TRUE(WaitForFrames([&] { return players[p]->Seat() == p; }));
    }
    ASSERT_TRUE(WaitForFrames([&] { return done[1] >= 0 && done[2] >= 0 && done[3] >= 0; }, 60000));

    // The same seed as the server's gives the same decks in the same order, which lets the test
    // know every hidden card. With 40 games there are 180 decks; a deal number beyond that is
    // reported as a problem and not read past the end.
    TShuffleGenerator gen(ServerSeed);
    std::vector<TDeck> decks;
    for (int i = 0; i < 4 * Games + 20; ++i)
        decks.push_back(ShuffledDeck(gen));
    TStateFollower follower;
    std::size_t states = 0, scored = 0;
    for (const QJsonObject& frame : watcher->Frames) {
        // Frames carry either a whole state or a change to the last one, so they must be taken in
        // order and without a gap. The state is checked after each, because a card shown in a
        // single frame and gone in the next would already be seen.
        const TStateFollower::TTaken taken = follower.Take(frame);
        ASSERT_NE(taken, TStateFollower::Gap) << "a change that does not fit the state";
        if (taken != TStateFollower::Whole && taken != TStateFollower::Changed) continue;
        ++states;
        const std::string problem = WatcherStateProblem(follower.State, decks);
        ASSERT_EQ(problem, "") << QJsonDocument(follower.State).toJson().toStdString();
        // Adds one for each state that shows the dealt hands, so it counts states and not deals.
        scored += follower.State.value("view").toObject().contains("dealt");
    }
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(done[p], 0);
    // Keeps the test from passing on nothing: more than 320 states must have been checked, and
    // more than 20 of them with the hands shown.
    EXPECT_GT(states, std::size_t(Games * 8));
    EXPECT_GT(scored, std::size_t(Games / 2));
}

TEST(ServerWatchers, WhatAWatcherMayNotAskIsRefusedWithItsReason) {
    TLocalServer local;
    TRawTable t(local.Url);
    // A second table, whose players allow no watchers.
    TRawClient maker(local.Url);
    maker.Send({{"type", "newTable"}, {"watchers", false}});
    const QString closed = maker.WaitForType("tableCreated")["code"].toString();
    std::unique_ptr<TRawClient> watcher = Watcher(local.Url, t.Code);
    TRawClient other(local.Url);

    struct TCase {
        TRawClient* Client;
        QJsonObject Message;
        QString Request;
        QString Reason;
    };
    // As with talk, an empty Request stands for a message of the wrong shape and a named one for a
    // sound message that is turned down. The client "other" gets neither a table nor a seat from
    // its refusals, so each of its cases starts from the same position.
    const std::vector<TCase> cases = {
        {&other,
         {{"type", "watch"}, {"code", closed}},
         "watch",
         "the players of this table do not allow watchers"},
        {&other,
         {{"type", "watch"}, {"code", "ZZZZ-ZZZZ"}},
         "watch",
         "there is no table with that code"},
        {&other, {{"type", "watch"}, {"code", 7}}, "", "the field \"code\" must be text"},
        {&other,
         {{"type", "watch"}, {"code", t.Code}, {"name", QString(101, 'a')}},
         "",
         "the field \"name\" is longer than 100 characters"},
        {&other,
         {{"type", "newTable"}, {"watchers", "no"}},
         "",
         "the field \"watchers\" is true or false"},
        {&t[1],
         {{"type", "watch"}, {"code", t.Code}},
         "watch",
         "this connection has a seat already"},
        {watcher.get(),
         {{"type", "watch"}, {"code", t.Code}},
         "watch",
         "this connection watches a table already"},
        {watcher.get(),
         {{"type", "join"}, {"code", t.Code}, {"name", "W"}},
         "join",
         "this connection watches a table; leave it before taking a seat"},
        {watcher.get(), {{"type", "deal"}}, "deal", "a watcher makes no moves"},
        {watcher.get(), {{"type", "play"}, {"card", 5}}, "play", "a watcher makes no moves"},
        {watcher.get(), {{"type", "hint"}}, "hint", "a watcher makes no moves"},
        {watcher.get(),
         {{"type", "addComputer"}, {"level", "easy"}},
         "addComputer",
         "a watcher seats no computer"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.Message).toJson(QJsonDocument::Compact).toStdString());
        c.Client->Send(c.Message);
        EXPECT_EQ(c.Client->WaitForError(c.Request).toStdString(), c.Reason.toStdString());
    }
    // The table went on: the dealer deals, and the watcher sees it.
    t[2].Send({{"type", "deal"}});
    // Each call starts a new follower, as it goes through all frames from the first; one kept
    // between calls would be given the old changes a second time.
    ASSERT_TRUE(WaitForFrames([&] {
        TStateFollower follower;
        for (const QJsonObject& f : watcher->Frames)
            follower.Take(f);
        return follower.State["phase"] == "bidding";
    }));
}

TEST(ServerWatchers, PlayersAndWatchersSeeHowManyWatch) {
    TLocalServer local;
    TRawTable t(local.Url);
    // The count the client was told last, once it has been told n.
    auto count = [](TRawClient& c, int n = -1) {
        int last = -1;
        WaitForFrames(
            [&] {
                // All frames are gone through and the last count wins. That matters when a number
                // returns: seat 1 hears 1, then 2, then 1 again, and the first 1 must not pass for
                // the third.
                for (const QJsonObject& f : c.Frames)
                    if (f["type"] == "watchers") last = f["count"].toInt();
                return last == n;
            },
            2000);
        // If n does not come in time, this is the number heard last, or -1 for none, and the
        // failed comparison prints it.
        return last;
    };
    // Every seat is told of each change; the newcomer first of all.
    std::unique_ptr<TRawClient> first = Watcher(local.Url, t.Code);
    EXPECT_EQ(count(*first, 1), 1);
    for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(count(t[s], 1), 1);
    std::unique_ptr<TRawClient> second = Watcher(local.Url, t.Code, "");
    // The watcher gave an empty name and is named after its number. Seen stands just past the
    // frame that was waited for last, so this is the server's answer to the request to watch.
    EXPECT_EQ(second->Frames[second->Seen - 1]["name"].toString(), "Watcher 2");
    EXPECT_EQ(second->Frames[second->Seen - 1]["watcher"].toInt(), 2);
    EXPECT_EQ(count(*second, 2), 2);
    EXPECT_EQ(count(t[1], 2), 2);
    EXPECT_EQ(count(*first, 2), 2);
    // A watcher who leaves, and one whose connection goes.
    second->Send({{"type", "leave"}});
    EXPECT_EQ(second->WaitForType("left")["table"].toString(), t.Code);
    EXPECT_EQ(count(t[1], 1), 1);
    EXPECT_EQ(count(*first, 1), 1);
    // No "leave" is sent this time; the server has to drop the watcher on its own once the
    // connection closes, and the players are told even when the count falls to 0.
    first->Socket.close();
    EXPECT_EQ(count(t[1], 0), 0);
    EXPECT_EQ(count(t[3], 0), 0);
}
