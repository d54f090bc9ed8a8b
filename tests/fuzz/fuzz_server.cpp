// Any sequence of frames at a server table: the message reader takes every
// frame without a crash, and the table (the server's referee) takes every
// message it reads, from any seat, in any order, without a crash and without
// ever letting a seat's state show a card that seat may not see.
//
// The input is lines. "1{...}" to "3{...}" is a frame from that seat; "c2"
// lets a computer choose seat 2's move (so the input reaches deep into a
// game); "l2" is seat 2 leaving, "a2" its connection lost or back; "s2" a
// computer standing in for seat 2's person (or giving the seat back), "j2" a
// computer taking the first free seat, "t2" a person taking seat 2 from its
// computer; a first line "open" makes the table an open one (for its lobby
// entry). Any other line is a frame from a
// connection without a seat, for the reader alone; the lobby's entry of the
// table is written after every line.
//
// links: voru_server_lib

#include "ComputerSeat.h"
#include "FuzzSupport.h"
#include "OpenTables.h"
#include "Protocol.h"
#include "TableState.h"
#include "ViewJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <set>

namespace {

TCommand CommandOf(const TClientMessage& m) {
    switch (m.Type) {
    case TClientMessage::Deal:
        return {TCommand::Deal};
    case TClientMessage::Bid:
        return {TCommand::Bid, m.Choice};
    case TClientMessage::LayAway:
        return {TCommand::LayAway, TBid::None, m.First, m.Second};
    case TClientMessage::Play:
        return {TCommand::Card, TBid::None, m.First};
    default:
        return {TCommand::Ok};
    }
}

void AddCards(const QJsonValue& list, std::set<int>& cards) {
    for (const QJsonValue& c : list.toArray())
        if (c.toInt() != 0) cards.insert(c.toInt());
}

// The state of seat shows only its own cards, the talon when it took, and
// cards played; and its view reads back as the model's view.
void CheckState(const TTable& table, int seat) {
    const QByteArray frame = StateFrame(table, "TEST-CODE", seat);
    Check(frame ==
              QJsonDocument(TableStateFor(table, "TEST-CODE", seat)).toJson(QJsonDocument::Compact),
          "a state frame that is not the compact JSON of the state");
    const QJsonObject state = QJsonDocument::fromJson(frame).object();
    Check(state["seat"].toInt() == seat, "a state for another seat");
    const TDeal* deal = table.Deal();
    if (!deal) return;
    const QJsonObject view = state["view"].toObject();
    TPlayerView read;
    Check(ViewFromJson(view, read), "a view that cannot be read back");
    Check(read == deal->ViewFor(seat), "a view that differs from the model's");
    std::set<int> own;
    for (uint16_t c : HandOf(deal->Deck(), seat))
        own.insert(c);
    if (deal->Taker() == seat)
        for (uint16_t c : deal->Talon())
            own.insert(c);
    std::set<int> played;
    for (const QJsonValue& t : view["tricks"].toArray())
        AddCards(t.toObject()["cards"], played);
    AddCards(view["trick"], played);
    std::set<int> seen;
    AddCards(view["hand"], seen);
    AddCards(view["talon"], seen);
    AddCards(view["laidAway"], seen);
    AddCards(state["moves"].toObject()["cards"], seen);
    for (int c : seen)
        Check(own.count(c) == 1, "a card of another seat in a seat's own cards",
              QString::number(c));
    for (int c : played)
        Check(own.count(c) == 1 ||
                  deal->Deck().end() != std::find(deal->Deck().begin(), deal->Deck().end(), c),
              "a played card that is not in the deck");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TShuffleGenerator gen(size);
    TTable table([&gen] { return ShuffledDeck(gen); });
    std::string refusal;
    for (int s = 1; s <= 3; ++s)
        Check(table.Join("P" + std::to_string(s), false, refusal) == s, "three seats");
    TComputerSeat computers[4] = {{1, TLevel::Random, 1},
                                  {1, TLevel::Random, 1},
                                  {2, TLevel::Random, 2},
                                  {3, TLevel::Random, 3}};
    const QList<QByteArray> lines = Bytes(data, size).split('\n');
    TOpenSeats open;
    if (!lines.isEmpty() && lines[0] == "open") open.Options.Open = true;
    uint64_t checked = ~uint64_t(0);
    int checksLeft = 40;
    for (const QByteArray& line : lines) {
        const char first = line.isEmpty() ? 0 : line[0];
        const int seat = line.size() >= 2 && line[1] >= '1' && line[1] <= '3' ? line[1] - '0' : 0;
        if (first >= '1' && first <= '3') {
            TClientMessage m;
            QString error;
            if (ParseClientMessage(line.mid(1), m, error)) {
                const int mover = first - '0';
                if (m.Type == TClientMessage::Leave)
                    table.Leave(mover);
                else if (m.Type == TClientMessage::Hint) {
                    // An answer to the asker alone: the table does not change.
                } else
                    table.Command(mover, CommandOf(m));
            } else {
                Check(!error.isEmpty(), "a refused frame without a reason");
            }
        } else if (first == 'c' && seat) {
            if (const auto command = computers[seat].Choose(table))
                Check(table.Command(seat, *command).empty(), "a computer's move was refused");
        } else if (first == 'l' && seat) {
            table.Leave(seat);
        } else if (first == 'a' && seat) {
            table.SetAway(seat, !table.Seat(seat).Away);
        } else if (first == 's' && seat) {
            const bool standIn = !table.Seat(seat).StandIn;
            table.SetStandIn(seat, standIn);
            table.SetAway(seat, standIn);
        } else if (first == 'j' && seat) {
            const int joined = table.Join("Computer", true, refusal);
            Check(joined == 0 || table.Seat(joined).Computer, "a computer's join seated a person");
        } else if (first == 't' && seat) {
            const bool computer = table.Seat(seat).Computer;
            const bool between = table.BetweenDeals();
            const bool taken = table.TakeComputerSeat(seat, "Taker");
            Check(taken == (computer && between), "a computer's seat taken over in a deal");
        } else {
            TClientMessage m;
            QString error;
            ParseClientMessage(line, m, error);
        }
        // Each new state, once (a line that changed nothing shows nothing
        // new), and a bounded number of them, so the fuzzer stays quick on
        // long inputs; the last state is always checked.
        const QJsonObject entry = LobbyEntry("TEST-CODE", table, open);
        Check(entry["free"].toInt() == 3 - table.SeatsTaken(),
              "a lobby entry with the wrong free seats");
        if (table.Version() == checked || checksLeft == 0) continue;
        checked = table.Version();
        --checksLeft;
        for (int s = 1; s <= 3; ++s)
            CheckState(table, s);
    }
    for (int s = 1; s <= 3; ++s)
        CheckState(table, s);
    return 0;
}
