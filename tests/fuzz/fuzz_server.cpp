// Any sequence of frames at a server table: the message reader takes every
// frame without a crash, and the table (the server's referee) takes every
// message it reads, from any seat, in any order, without a crash and without
// ever letting a seat's state show a card that seat may not see, nor a
// watcher's state a card a player's opponent could not see. A line of table
// talk (a say from a seat) comes out cleaned: no control character, no more
// than its length, the same when cleaned again, and read back whole from its
// talk frame and from the store's text of it.
//
// The input is lines. "1{...}" to "3{...}" is a frame from that seat; "c2"
// lets a computer choose seat 2's move (so the input reaches deep into a
// game); "l2" is seat 2 leaving, "a2" its connection lost or back; "s2" a
// computer standing in for seat 2's person (or giving the seat back), "j2" a
// computer taking the first free seat, "T2" a person taking seat 2 from its
// computer; "t..." is the rest of the line said as table talk; a first line
// "open" makes the table an open one (for its lobby entry). Any other line
// is a frame from a connection without a seat, for the reader alone; the
// lobby's entry of the table is written after every line.
// An account message from a seat has its name cleaned as the server cleans
// an account's: never a control character, never past the name length, and
// no guest (nor computer) ever goes by a name that is an account's.
//
// links: voru_server_lib

#include "FuzzSupport.h"
#include "server/Accounts.h"
#include "server/ComputerSeat.h"
#include "server/OpenTables.h"
#include "server/PlayerName.h"
#include "server/Protocol.h"
#include "server/TableState.h"
#include "server/TableTalk.h"
#include "server/ViewJson.h"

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

// A watcher's state: no move, no hand, no talon, no laid-away cards, only
// cards played, and the hands as dealt once the deal is scored.
void CheckWatcherState(const TTable& table) {
    const QByteArray frame = StateFrame(table, "TEST-CODE", 0);
    Check(frame ==
              QJsonDocument(TableStateFor(table, "TEST-CODE", 0)).toJson(QJsonDocument::Compact),
          "a watcher's state frame that is not the compact JSON of its state");
    const QJsonObject state = QJsonDocument::fromJson(frame).object();
    Check(state["seat"].toInt(-1) == 0, "a watcher's state names a seat");
    const QJsonObject moves = state["moves"].toObject();
    Check(!moves["deal"].toBool() && !moves["ok"].toBool() && !moves["layAway"].toBool() &&
              moves["bids"].toArray().isEmpty() && moves["cards"].toArray().isEmpty(),
          "a watcher is offered a move");
    const TDeal* deal = table.Deal();
    if (!deal) return;
    const QJsonObject view = state["view"].toObject();
    Check(view["hand"].toArray().isEmpty() && view["talon"].toArray().isEmpty() &&
              view["laidAway"].toArray().isEmpty(),
          "a hand, the talon or the laid-away cards in a watcher's state");
    std::set<int> played, shown;
    for (const TSeenTrick& t : deal->ViewFor(1).Tricks)
        for (int p = 1; p <= 3; ++p)
            played.insert(t.Cards[std::size_t(p)]);
    for (int p = 1; p <= 3; ++p)
        played.insert(deal->ViewFor(1).CurrentTrick[std::size_t(p)]);
    for (const QJsonValue& t : view["tricks"].toArray())
        AddCards(t.toObject()["cards"], shown);
    AddCards(view["trick"], shown);
    for (int c : shown)
        Check(played.count(c) == 1, "a card in a watcher's state that was not played",
              QString::number(c));
    const bool scored =
        deal->Phase() == TDealPhase::Done &&
        (table.Stage() == TTableStage::NewDeal || table.Stage() == TTableStage::Over);
    Check(view.contains("dealt") == scored, "the hands as dealt shown before the deal is scored");
    if (scored)
        for (int p = 1; p <= 3; ++p) {
            std::vector<uint16_t> hand;
            Check(CardsFromJson(view["dealt"].toArray()[p - 1], hand) &&
                      hand == HandOf(deal->Deck(), p),
                  "a hand shown otherwise than dealt");
        }
}

// What a seat says, as the server would show it.
void CheckTalk(const QString& text, int seat) {
    const QString clean = CleanTalk(text);
    const QList<uint> signs = clean.toUcs4();
    Check(signs.size() <= MaxTalkLength, "a line of talk longer than its length");
    for (uint c : signs)
        Check(c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0), "a control character in talk");
    Check(CleanTalk(clean) == clean, "a line of talk that changes when cleaned again");
    if (clean.isEmpty() || HoldsMarkup(text)) return;
    TSaid said;
    said.Seat = seat;
    said.Name = "P" + QString::number(seat);
    said.Text = clean;
    const QJsonObject frame = QJsonDocument::fromJson(TalkFrame("TEST-CODE", said)).object();
    Check(frame["type"] == "talk" && frame["text"].toString() == clean,
          "a talk frame that does not read back as the line");
    TSaid back;
    Check(SaidFromStored(SaidToStored(said), back) && back.Text == clean && back.Seat == seat,
          "a line of talk that does not read back from the store's text");
}

bool PrintableAndShort(const QString& name) {
    const QList<uint> chars = name.toUcs4();
    return chars.size() <= TTable::MaxNameLength &&
           std::all_of(chars.begin(), chars.end(), [](uint c) { return QChar::isPrint(c); });
}

void CheckAccount(TAccountGuard& accounts, const TClientMessage& m) {
    Check(m.Password.size() <= MaxPasswordLength && m.NewPassword.size() <= MaxPasswordLength,
          "a password past its cap");
    if (m.Type == TClientMessage::MakeAccount) {
        QString why;
        const QString name = AccountName(m.Name, why);
        if (name.isEmpty()) {
            Check(!why.isEmpty(), "an account's name refused without a reason");
            return;
        }
        Check(PrintableAndShort(name), "an account's name not cleaned", name);
        accounts.AddKey(NameKey(name));
    }
    if (m.Type == TClientMessage::Join || m.Type == TClientMessage::AddComputer ||
        m.Type == TClientMessage::MakeAccount) {
        const QString guest = accounts.GuestName(CleanName(m.Name, "Player"));
        Check(!accounts.IsAccountName(guest), "a guest goes by an account's name", guest);
        Check(PrintableAndShort(guest), "a guest's name not cleaned", guest);
    }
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
    TAccountGuard accounts;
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
                CheckAccount(accounts, m);
                if (m.Type >= TClientMessage::MakeAccount) {
                    // Not the table's: the server answers them apart.
                } else if (m.Type == TClientMessage::Leave)
                    table.Leave(mover);
                else if (m.Type == TClientMessage::Hint) {
                    // An answer to the asker alone: the table does not change.
                } else if (m.Type == TClientMessage::Say) {
                    CheckTalk(m.SaysPhrase ? m.Phrase : m.Text, mover);
                } else if (m.Type == TClientMessage::Watch) {
                    Check(CleanName(m.Name, "W").size() <= 2 * TTable::MaxNameLength,
                          "a name longer than a name may be");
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
        } else if (first == 't') {
            CheckTalk(QString::fromUtf8(line.mid(1)), 1);
        } else if (first == 's' && seat) {
            const bool standIn = !table.Seat(seat).StandIn;
            table.SetStandIn(seat, standIn);
            table.SetAway(seat, standIn);
        } else if (first == 'j' && seat) {
            const int joined = table.Join("Computer", true, refusal);
            Check(joined == 0 || table.Seat(joined).Computer, "a computer's join seated a person");
        } else if (first == 'T' && seat) {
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
        CheckWatcherState(table);
    }
    for (int s = 1; s <= 3; ++s)
        CheckState(table, s);
    CheckWatcherState(table);
    return 0;
}
