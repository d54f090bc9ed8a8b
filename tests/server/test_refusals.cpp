// Every request the server must not follow is refused with its reason, and
// the table goes on: moves out of turn or for another seat, cards not held or
// not following, a second lay-away, a fourth joiner, an unknown table, a
// wrong token, oversized, malformed and unknown frames, a card code written
// as a fraction, and a flood; and, written byte by byte, a frame without a
// mask and a path /t/ without a code. A hint
// is refused where the asker has no move, and is otherwise the strong
// player's choice from the asker's own view.

#include "ByteClient.h"
#include "ServerFixture.h"

#include "ai/Hint.h"
#include "rules/Deal.h"
#include "server/TableHint.h"
#include "server/ViewJson.h"

#include <algorithm>

namespace {

// The first deck the test server deals.
TDeck FirstDeck() {
    TShuffleGenerator gen(ServerSeed);
    return ShuffledDeck(gen);
}

bool Holds(const std::vector<uint16_t>& cards, uint16_t card) {
    return std::find(cards.begin(), cards.end(), card) != cards.end();
}

// A card that is in none of the hands of the deck, nor in the talon.
uint16_t CardNotInDeck(const TDeck& deck) {
    for (uint16_t c = 1; c <= MaxCardCode; ++c)
        if (std::find(deck.begin(), deck.end(), c) == deck.end()) return c;
    return 0;
}

} // namespace

TEST(ServerRefusals, EveryMoveThatIsNotDueOrNotLegalIsRefusedWithItsReasonAndTheTableGoesOn) {
    TServerProcess local({"--max-messages-per-second", "20"});
    TRawTable t(local.Url);
    const TDeck deck = FirstDeck();
    // The model of the same deal, to find cards for the cases.
    TDeal model(deck, 2, 0);

    struct TCase {
        int Seat;
        QJsonObject Message;
        QString Reason;
    };
    auto check = [&](const std::vector<TCase>& cases) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(QJsonDocument(c.Message).toJson(QJsonDocument::Compact).toStdString());
            t[c.Seat].Send(c.Message);
            EXPECT_EQ(t[c.Seat].WaitForError(c.Message["type"].toString()).toStdString(),
                      c.Reason.toStdString());
        }
    };
    // The hint the asker gets, and the one the strong player chooses from
    // the model's view of the asker's seat.
    auto hint = [&](int seat) {
        t[seat].Send({{"type", "hint"}});
        return t[seat].WaitForType("hint")["move"].toObject();
    };
    auto strong = [&](int seat) {
        return HintFor(model.ViewFor(seat), model.Phase(), TTableHints::Seed);
    };
    check({
        {1, {{"type", "deal"}}, "player 2 deals, not player 1"},
        {1, {{"type", "hint"}}, "it is player 2's move, not player 1's"},
        {3, {{"type", "bid"}, {"bid", "take"}}, "the cards are not dealt yet"},
        {1, {{"type", "ok"}}, "there is no finished trick to confirm"},
    });
    EXPECT_EQ(hint(2), QJsonObject({{"type", "deal"}}));
    t[2].Send({{"type", "deal"}});
    ASSERT_TRUE(t[3].WaitForState([](const QJsonObject& s) { return s["phase"] == "bidding"; }));
    check({
        {2, {{"type", "deal"}}, "the cards are dealt already"},
        {1, {{"type", "bid"}, {"bid", "take"}}, "it is player 3's move, not player 1's"},
        // A seat named in a move is not believed: the move is seat 1's.
        {1,
         {{"type", "bid"}, {"bid", "take"}, {"seat", 3}},
         "it is player 3's move, not player 1's"},
        {3, {{"type", "play"}, {"card", deck[16]}}, "the bidding is not over"},
        {1, {{"type", "hint"}}, "it is player 3's move, not player 1's"},
        {3,
         {{"type", "layAway"}, {"cards", QJsonArray{deck[16], deck[17]}}},
         "nobody has taken the talon yet"},
    });
    EXPECT_EQ(hint(3), QJsonObject({{"type", "bid"}, {"bid", BidName(strong(3).Bid)}}));
    t[3].Send({{"type", "bid"}, {"bid", "take"}});
    ASSERT_EQ(model.Apply(TMove::MakeBid(3, TBid::Take)), "");
    ASSERT_TRUE(t[3].WaitForState([](const QJsonObject& s) { return s["phase"] == "layAway"; }));
    const uint16_t stranger = CardNotInDeck(deck);
    const uint16_t own = deck[16];
    const uint16_t talon = deck[24];
    check({
        {3,
         {{"type", "layAway"}, {"cards", QJsonArray{own, stranger}}},
         "the taker lays away two different cards of the hand and the talon"},
        {3,
         {{"type", "layAway"}, {"cards", QJsonArray{own, own}}},
         "the taker lays away two different cards of the hand and the talon"},
        {3,
         {{"type", "layAway"}, {"cards", QJsonArray{own, deck[0]}}},
         "the taker lays away two different cards of the hand and the talon"},
        {1,
         {{"type", "layAway"}, {"cards", QJsonArray{deck[0], deck[1]}}},
         "it is player 3's move, not player 1's"},
    });
    const THint layAway = strong(3);
    EXPECT_EQ(hint(3), QJsonObject({{"type", "layAway"},
                                    {"cards", QJsonArray{layAway.First, layAway.Second}}}));
    t[3].Send({{"type", "layAway"}, {"cards", QJsonArray{own, talon}}});
    ASSERT_EQ(model.Apply(TMove::MakeLayAway(3, own, talon)), "");
    ASSERT_TRUE(t[1].WaitForState([](const QJsonObject& s) { return s["phase"] == "play"; }));

    // Seat 3 leads (the player after the dealer); it leads a card that seat 1
    // can follow and can also not follow, when its hand allows such a card.
    const std::vector<uint16_t> hand1 = model.Hand(1);
    uint16_t lead = model.LegalCards().front();
    for (uint16_t c : model.LegalCards()) {
        const std::vector<uint16_t> legal1 = LegalCards(hand1, c);
        if (legal1.size() < hand1.size()) lead = c;
    }
    check({
        {3,
         {{"type", "layAway"}, {"cards", QJsonArray{deck[17], deck[25]}}},
         "the two cards have been laid away already"},
        {3, {{"type", "play"}, {"card", own}}, "player 3 does not hold that card"},
        {3, {{"type", "play"}, {"card", stranger}}, "player 3 does not hold that card"},
        {1, {{"type", "play"}, {"card", hand1.front()}}, "it is player 3's move, not player 1's"},
        {2, {{"type", "hint"}}, "it is player 3's move, not player 2's"},
    });
    EXPECT_EQ(hint(3), QJsonObject({{"type", "play"}, {"card", strong(3).Card}}));
    t[3].Send({{"type", "play"}, {"card", lead}});
    ASSERT_EQ(model.Apply(TMove::MakeCard(3, lead)), "");
    ASSERT_TRUE(t[1].WaitForState([](const QJsonObject& s) { return s["toMove"] == 1; }));
    const std::vector<uint16_t> legal1 = model.LegalCards();
    const auto notFollowing =
        std::find_if(hand1.begin(), hand1.end(), [&](uint16_t c) { return !Holds(legal1, c); });
    ASSERT_NE(notFollowing, hand1.end())
        << "the seeded deal gives seat 1 no card that does not follow";
    check({{1, {{"type", "play"}, {"card", *notFollowing}}, "player 1 must follow the card led"}});
    check({{1, {{"type", "play"}, {"card", deck[8]}}, "player 1 does not hold that card"}});

    // Requests about seats and tables.
    TRawClient fourth(local.Url);
    fourth.Send({{"type", "join"}, {"code", t.Code}, {"name", "Four"}});
    EXPECT_EQ(fourth.WaitForError("join"), "To many player.");
    fourth.Send({{"type", "join"}, {"code", "ZZZZ-ZZZZ"}, {"name", "Four"}});
    EXPECT_EQ(fourth.WaitForError("join"), "there is no table with that code");
    fourth.Send({{"type", "resume"}, {"code", t.Code}, {"token", QString(64, 'a')}});
    EXPECT_EQ(fourth.WaitForError("resume"), "no seat at a table with that code has that token");
    fourth.Send({{"type", "play"}, {"card", 1}});
    EXPECT_EQ(fourth.WaitForError("play"), "this connection has no seat at a table");
    fourth.Send({{"type", "hint"}});
    EXPECT_EQ(fourth.WaitForError("hint"), "this connection has no seat at a table");
    fourth.Send({{"type", "addComputer"}, {"level", "strong"}});
    EXPECT_EQ(fourth.WaitForError("addComputer"), "join a table before seating a computer at it");
    t[1].Send({{"type", "addComputer"}, {"level", "strong"}});
    EXPECT_EQ(t[1].WaitForError("addComputer"), "To many player.");
    t[1].Send({{"type", "join"}, {"code", t.Code}, {"name", "Again"}});
    EXPECT_EQ(t[1].WaitForError("join"), "this connection has a seat already");

    // Frames that are no message: each an error frame, the connection stays
    // until too many.
    const std::vector<std::pair<QByteArray, QString>> frames = {
        {QByteArray(5000, ' '), "a message may hold at most 4096 bytes"},
        {"{not json", "a message is one JSON object"},
        {"[1,2]", "a message is one JSON object"},
        {"{}", "a message names its type"},
        {R"({"type":"shuffle"})", "unknown message type \"shuffle\""},
        {R"({"type":"play","card":"7"})", "a card is a card code from 1 to 52"},
        {R"({"type":"play","card":53})", "a card is a card code from 1 to 52"},
        {R"({"type":"bid","bid":"none"})", "a bid is \"pass\", \"take\" or \"solo\""},
        {R"({"type":"join","code":7,"name":"x"})", "the field \"code\" must be text"},
    };
    for (const auto& [frame, reason] : frames) {
        SCOPED_TRACE(frame.left(40).toStdString());
        fourth.SendText(frame);
        EXPECT_EQ(fourth.WaitForError(""), reason);
    }
    EXPECT_FALSE(fourth.Closed);
    // A card code is a whole number as JSON writes one (from a connection
    // of its own: the faults above are nearly as many as are allowed).
    TRawClient fifth(local.Url);
    const std::vector<std::pair<QByteArray, QString>> fractions = {
        {R"({"type":"play","card":45.0})", "a card is a card code from 1 to 52"},
        {R"({"type":"play","card":4.5e1})", "a card is a card code from 1 to 52"},
        {R"({"type":"layAway","cards":[3,4.0]})", "a lay-away names two card codes from 1 to 52"},
    };
    for (const auto& [frame, reason] : fractions) {
        SCOPED_TRACE(frame.toStdString());
        fifth.SendText(frame);
        EXPECT_EQ(fifth.WaitForError(""), reason);
    }

    // A flood: refused beyond the rate, and the connection closed after too
    // many faults.
    TRawClient flood(local.Url);
    for (int i = 0; i < 200; ++i)
        flood.Send({{"type", "leave"}});
    EXPECT_EQ(flood.WaitForError(""), "too many messages; slow down");
    EXPECT_TRUE(WaitForFrames([&] { return flood.Closed; }));

    // The table goes on; a hint went to its asker alone.
    t[1].Send({{"type", "play"}, {"card", legal1.front()}});
    EXPECT_TRUE(t[2].WaitForState([](const QJsonObject& s) { return s["toMove"] == 2; }));
    for (const QJsonObject& f : t[1].Frames)
        EXPECT_NE(f["type"].toString(), "hint");
}

TEST(ServerRefusals, AFirstMessageOtherThanHelloOrAnUnknownVersionIsRefusedAndClosed) {
    TServerProcess local;
    const std::vector<std::pair<QJsonObject, QString>> cases = {
        {{{"type", "hello"}, {"version", 3}},
         "this server speaks protocol versions 1 and 2, not 3"},
        {{{"type", "newTable"}}, "the first message is hello with the protocol version"},
    };
    // A version written with a fraction is no whole number.
    {
        TRawClient client(local.Url, false);
        ASSERT_TRUE(client.Opened);
        client.SendText(R"({"type":"hello","version":1.0})");
        EXPECT_EQ(client.WaitForError(""), "hello names the protocol version as a whole number");
    }
    for (const auto& [message, reason] : cases) {
        TRawClient client(local.Url, false);
        ASSERT_TRUE(client.Opened);
        client.Send(message);
        EXPECT_EQ(client.WaitForType("refused")["reason"].toString(), reason);
        EXPECT_TRUE(WaitForFrames([&] { return client.Closed; }));
    }
}

// What only a client written byte by byte sends. Each case: the path, the
// bytes written with the request and after the upgrade, and what the client
// must read before the end of the stream: the reasons of the error frames
// (the last ones, and the one all before them give), a refusal, and the
// close code. The stream ends with the server's close, never with a reset,
// so nothing the server wrote before it is lost.
TEST(ServerRefusals, FramesNoLibrarySendsAreRefusedAndTheCloseComesAfterEveryFrame) {
    TServerProcess local({"--max-messages-per-second", "20"});
    const QByteArray hello = TByteClient::Text({{"type", "hello"}, {"version", 1}});
    const QByteArray leave = TByteClient::Text({{"type", "leave"}});
    // A flood written at once: the burst is answered, then every message is
    // a fault until the tenth closes the connection.
    QByteArray flood = hello;
    for (int i = 0; i < 400; ++i)
        flood += leave;
    const QStringList faults(10, "too many messages; slow down");
    struct TCase {
        const char* Name;
        QByteArray Path;
        QByteArray WithRequest;
        QByteArray Bytes;
        QStringList LastErrors;
        QString EarlierErrors;
        QString Refused;
        int Close;
    };
    const std::vector<TCase> cases = {
        {"unmasked hello",
         "/",
         {},
         TByteClient::Text({{"type", "hello"}, {"version", 1}}, false),
         {},
         {},
         {},
         1002},
        {"unmasked behind the request",
         "/",
         TByteClient::Text({{"type", "hello"}, {"version", 1}}, false),
         {},
         {},
         {},
         {},
         1002},
        {"unmasked after masked frames",
         "/",
         {},
         hello + TByteClient::Text({{"type", "newTable"}}) +
             TByteClient::Text({{"type", "leave"}}, false),
         {},
         {},
         {},
         1002},
        {"unmasked ping", "/", {}, hello + TByteClient::Frame("x", false, 0x9), {}, {}, {}, 1002},
        {"no code after /t/",
         "/t/",
         {},
         hello,
         {},
         {},
         "the path names no table: /t/ must be followed by a table code",
         1008},
        {"a flood", "/", {}, flood, faults, "this connection has no seat at a table", {}, 1008},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TByteClient client(quint16(local.Url.port()));
        ASSERT_TRUE(client.Upgrade(c.Path, c.WithRequest));
        client.Write(c.Bytes);
        EXPECT_TRUE(client.WaitForEnd());
        EXPECT_FALSE(client.Reset);
        QStringList errors = client.Errors();
        if (!c.LastErrors.isEmpty()) {
            ASSERT_GE(errors.size(), c.LastErrors.size());
            EXPECT_EQ(errors.mid(errors.size() - c.LastErrors.size()), c.LastErrors);
            for (const QString& e : errors.mid(0, errors.size() - c.LastErrors.size()))
                EXPECT_EQ(e, c.EarlierErrors);
        }
        QString refused;
        for (const TByteClient::TFrame& f : client.Frames()) {
            const QJsonObject json = QJsonDocument::fromJson(f.Payload).object();
            if (json["type"] == "refused") refused = json["reason"].toString();
        }
        EXPECT_EQ(refused, c.Refused);
        EXPECT_EQ(client.CloseCode(), c.Close);
    }
}

// Masked frames of every size, cut at any byte and written piece by piece,
// are all read as messages: the check of the masks keeps its place in the
// stream; and an unmasked frame after them is still found.
TEST(ServerRefusals, MaskedFramesCutAnywhereAreReadAndAnUnmaskedOneAfterThemIsFound) {
    TServerProcess local;
    TByteClient client(quint16(local.Url.port()));
    ASSERT_TRUE(client.Upgrade("/"));
    QByteArray stream = TByteClient::Text({{"type", "hello"}, {"version", 1}});
    constexpr int Messages = 120;
    for (int i = 0; i < Messages; ++i)
        // Padding of 0 to about 3,000 bytes: short lengths and 16-bit ones.
        stream += TByteClient::Text({{"type", "leave"}, {"pad", QString((i * 97) % 3000, 'p')}});
    uint32_t random = 12345;
    for (qsizetype at = 0; at < stream.size();) {
        random = random * 1103515245 + 12345;
        const qsizetype piece = 1 + (random >> 16) % 400;
        client.Write(stream.mid(at, piece));
        at += piece;
        // Now and then the server reads what has come before the rest.
        if (random % 3 == 0) WaitForFrames([&] { return client.Pump(), true; });
    }
    EXPECT_TRUE(WaitForFrames([&] { return client.Pump(), client.Errors().size() == Messages; }))
        << client.Errors().size();
    EXPECT_EQ(client.CloseCode(), 0);
    client.Write(TByteClient::Text({{"type", "leave"}}, false));
    EXPECT_TRUE(client.WaitForEnd());
    EXPECT_EQ(client.CloseCode(), 1002);
}

// A name keeps every printable character as typed (accents, emoji, which
// are two UTF-16 units each), loses control characters, is cut at 25
// characters and has no blank left at its ends.
TEST(ServerNames, ANameKeepsWhatCanBeShownAndNothingElse) {
    TLocalServer local(TestConfig());
    const struct {
        QString typed;
        QString shown;
    } cases[] = {
        {QString::fromUtf8("Zoë 🂡"), QString::fromUtf8("Zoë 🂡")},
        {QString::fromUtf8(" Ann \x01"), "Ann"},
        {QString::fromUtf8("Bob \u200b\x7f"), "Bob"},
        {QString(30, QChar('x')), QString(25, QChar('x'))},
        {QString::fromUtf8("😀").repeated(30), QString::fromUtf8("😀").repeated(25)},
        {"\t\n", "Player"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        TRawClient creator(local.Url);
        creator.Send({{"type", "newTable"}});
        const QString code = creator.WaitForType("tableCreated")["code"].toString();
        creator.Send({{"type", "join"}, {"code", code}, {"name", k.typed}});
        ASSERT_FALSE(creator.WaitForType("joined").isEmpty());
        ASSERT_TRUE(creator.WaitForState([](const QJsonObject&) { return true; }));
        EXPECT_EQ(creator.LastState()["players"].toArray()[0].toObject()["name"].toString(),
                  k.shown);
    }
}
