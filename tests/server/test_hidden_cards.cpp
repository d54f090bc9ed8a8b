// No frame to a client holds a card its seat may not see: over many seeded
// deals, every card in every frame a network player receives is in its own
// hand as dealt, in the talon when it took the deal, or played to a trick;
// every played card came from its player's hand; no frame names the deck or
// the seed; and no seat's points count cards it may not see: until the deal
// is done, a defender's count of the taker's points holds only the tricks.

#include "NetTable.h"
#include "ServerFixture.h"
#include "StateFollower.h"
#include "player/NetPlayer.h"
#include "rules/Cards.h"

#include <algorithm>
#include <set>

namespace {

using TCardSet = std::set<uint16_t>;

void AddCards(const QJsonValue& list, TCardSet& cards) {
    for (const QJsonValue& c : list.toArray())
        if (c.toInt() != 0) cards.insert(uint16_t(c.toInt()));
}

TCardSet SetOf(const std::vector<uint16_t>& cards) {
    return {cards.begin(), cards.end()};
}

bool Within(const TCardSet& cards, const TCardSet& allowed) {
    return std::includes(allowed.begin(), allowed.end(), cards.begin(), cards.end());
}

// Checks one state frame of seat against the seeded decks; "" when it holds
// nothing the seat may not see.
std::string FrameProblem(const QByteArray& text, const std::vector<TDeck>& decks) {
    for (const char* word : {"\"deck\"", "\"seed\"", "\"hands\""})
        if (text.contains(word)) return std::string("the frame names ") + word;
    const QJsonObject state = QJsonDocument::fromJson(text).object();
    if (state["type"] != "state" || !state.contains("view")) return {};
    const int seat = state["seat"].toInt();
    const int n = state["dealNumber"].toInt();
    if (n < 1 || n > int(decks.size())) return "deal number out of range";
    const TDeck& deck = decks[std::size_t(n - 1)];
    const QJsonObject view = state["view"].toObject();
    const int taker = view["taker"].toInt();
    const TCardSet talon = SetOf(TalonOf(deck));

    TCardSet played;
    for (const QJsonValue& t : view["tricks"].toArray())
        AddCards(t.toObject()["cards"], played);
    AddCards(view["trick"], played);
    // Each card played came from the hand of the player it is shown for.
    auto checkTrick = [&](const QJsonArray& cards) -> std::string {
        for (int p = 1; p <= 3; ++p) {
            const uint16_t c = uint16_t(cards[p - 1].toInt());
            if (c == 0) continue;
            TCardSet from = SetOf(HandOf(deck, p));
            if (p == taker) from.insert(talon.begin(), talon.end());
            if (!from.count(c)) return "a played card that was not in its player's cards";
        }
        return {};
    };
    for (const QJsonValue& t : view["tricks"].toArray())
        if (std::string p = checkTrick(t.toObject()["cards"].toArray()); !p.empty()) return p;
    if (std::string p = checkTrick(view["trick"].toArray()); !p.empty()) return p;

    TCardSet own = SetOf(HandOf(deck, seat));
    if (seat == taker) own.insert(talon.begin(), talon.end());
    TCardSet allowed = own;
    allowed.insert(played.begin(), played.end());

    TCardSet seen;
    AddCards(view["hand"], seen);
    AddCards(view["talon"], seen);
    AddCards(view["laidAway"], seen);
    AddCards(state["moves"].toObject()["cards"], seen);
    if (!Within(seen, own)) return "a card of another seat, or the talon, in the seat's own cards";
    if (!Within(played, allowed)) return "a card outside the allowed ones";
    if (seat != taker &&
        (!view["talon"].toArray().isEmpty() || !view["laidAway"].toArray().isEmpty()))
        return "the talon or the laid-away cards shown to a seat that did not take";

    // The points: each side's are its tricks' points, and a trick the taker
    // takes with the pool's help moves 2 to the taker and 1 from the
    // defenders; the taker's own count adds the two cards it laid away, which
    // the defenders see only in the score.
    if (taker != 0 && (seat == taker || state["phase"] != "done")) {
        int takerTricks = 0, defenderTricks = 0;
        for (const QJsonValue& t : view["tricks"].toArray()) {
            const QJsonObject trick = t.toObject();
            (trick["winner"].toInt() == taker ? takerTricks : defenderTricks) +=
                trick["points"].toInt();
        }
        int laidAway = 0;
        for (const QJsonValue& c : view["laidAway"].toArray())
            laidAway += PointsOf(c.toInt());
        const int takerExtra = view["takerPoints"].toInt() - takerTricks - laidAway;
        const int defenderExtra = view["defenderPoints"].toInt() - defenderTricks;
        if (takerExtra != -2 * defenderExtra)
            return "the taker's points count more than the tricks and the seat's own cards";
    }
    return {};
}

} // namespace

TEST(ServerHiddenCards, NoFrameHoldsACardTheSeatMayNotSee) {
    TServerProcess local;
    constexpr int Games = 40;
    std::unique_ptr<TNetPlayer> players[4];
    // Under protocol version 2, what each frame makes of the seat's state.
    std::vector<QByteArray> frames[4];
    TStateFollower followers[4];
    int done[4] = {-1, -1, -1, -1};
    for (int p = 1; p <= 3; ++p) {
        players[p] = std::make_unique<TNetPlayer>(MakeStrategy(TLevel::Random, 10 + p), Games);
        players[p]->OnDone = [&done, p](int code) { done[p] = code; };
        players[p]->OnFrame = [&, p](const QByteArray& f) {
            frames[p].push_back(followers[p].Whole1(f));
        };
    }
    ASSERT_NO_FATAL_FAILURE(PlayAtOneTable(players, local.Url, done));

    // Enough seeded decks for every deal dealt.
    TShuffleGenerator gen(ServerSeed);
    std::vector<TDeck> decks;
    for (int i = 0; i < 4 * Games + 20; ++i)
        decks.push_back(ShuffledDeck(gen));
    std::size_t states = 0;
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(done[p], 0);
        for (const QByteArray& f : frames[p]) {
            const std::string problem = FrameProblem(f, decks);
            ASSERT_EQ(problem, "") << f.toStdString();
            states += f.contains("\"state\"");
        }
    }
    EXPECT_GT(states, std::size_t(3 * Games * 8));
}
