// Any bytes as the game file "Voru.rec": the sanity check, a direct read and
// the poll of a joined copy must take them all without a crash, without an
// exception out of a tick, and without a broken record reaching the copy.
//
// The input is the whole file. When it is longer than the record, byte 164
// (which the game never reads) also picks the copy's side of the game:
//   player number  1 + byte % 3
//   bit 0x08       the poll also looks at the other players' presence
//   bits 0x10..40  players 1..3 whose copies hold their presence locks
// A copy joins as player 1 on a fresh file: with one copy in the process that
// is the only number Join can give without waiting for two more. A copy that
// joined as player 2 or 3 differs from it only in MyNumber, so the target
// sets that public field to the number it wants.
//
// links: voru_game

#include "FuzzSupport.h"
#include "game/RecordCheck.h"
#include "game/Seat.h"
#include "game/Voru.h"
#include "platform/RecordFile.h"

#include <QCoreApplication>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// The one report a poll or a leave may make: a game that cannot go on (a short
// file or a broken record is an outage, told on the status, not reported).
bool IsDeadEndReport(const QString& message) {
    return message.startsWith("The game in ") && message.contains(" cannot go on: ");
}

// The leave a copy of player `player` writes over `rec`: emptied, with the
// OKs counted kept where they are a count of three players' OKs.
TGameRecord LeaveOver(TGameRecord rec, uint16_t player) {
    const uint16_t confirms = RecordIsSound(rec) && rec.Confirms <= 3 ? rec.Confirms : 0;
    rec.Players = rec.Active = rec.Dealer = rec.Leader = rec.Pool = 0;
    rec.TakerPoints = rec.DefenderPoints = 0;
    rec.Confirms = confirms;
    rec.DefenderTrick = rec.TakerTrick = 0;
    for (int n = 0; n <= 3; ++n)
        rec.Trick[n] = 0;
    for (int n = 1; n <= 3; ++n) {
        rec.Names[n].Length = 0;
        rec.Actions[n] = actLeft;
    }
    rec.Active = player;
    return rec;
}

// The record no longer holds the game of the copy that joined as "Fuzz" and
// plays as `player`: it leaves without writing.
bool LostTo(const TGameRecord& rec, uint16_t player) {
    if (rec.Actions[player] == actLeft) return false;
    if (rec.Players < player) return true;
    const TPlayerName& name = rec.Names[player];
    return name.Length != 4 || std::memcmp(name.Chars, "Fuzz", 4) != 0;
}

uint16_t Word(const uint8_t* record, int offset) {
    return uint16_t(record[offset] | record[offset + 1] << 8);
}

// The rules of a sound record once more, read straight from the documented
// byte offsets, so a check that forgets a field or reads the wrong one shows.
bool SoundByLayout(const uint8_t* r) {
    const int players = 0, active = 2, dealer = 86, leader = 88, deck = 90, taker = 152;
    const int actions[] = {4, 5, 6}, nameLengths[] = {7, 33, 59}, trickCards[] = {146, 148, 150};
    if (Word(r, players) > 3) return false;
    for (int offset : actions)
        if (r[offset] > 8) return false;
    for (int offset : nameLengths)
        if (r[offset] > 25) return false;
    for (int i = 0; i < 26; ++i)
        if (Word(r, deck + 2 * i) > 52) return false;
    for (int offset : trickCards)
        if (Word(r, offset) > 52) return false;
    for (int offset : {active, dealer, leader, taker})
        if (Word(r, offset) > 3) return false;
    return true;
}

struct TSide {
    uint16_t Player = 1;
    bool LooksAtPresence = false;
    bool Present[4] = {};
};

TSide SideFrom(const QByteArray& file) {
    TSide side;
    if (file.size() <= qsizetype(GameRecordSize)) return side;
    const uint8_t c = uint8_t(file[GameRecordSize]);
    side.Player = uint16_t(1 + c % 3);
    side.LooksAtPresence = c & 0x08;
    for (int n = 1; n <= 3; ++n)
        side.Present[n] = c & (0x08 << n);
    return side;
}

// The fields of a record that the local copy mirrors; the rest zero.
TGameRecord Mirrored(const TGameRecord& from) {
    TGameRecord rec{};
    rec.Names = from.Names;
    rec.Active = from.Active;
    rec.Dealer = from.Dealer;
    rec.Deck = from.Deck;
    rec.Pool = from.Pool;
    rec.Trick = from.Trick;
    rec.Taker = from.Taker;
    rec.TakerPoints = from.TakerPoints;
    rec.DefenderPoints = from.DefenderPoints;
    rec.Leader = from.Leader;
    return rec;
}

TGameRecord Mirrored(const TVoru& from) {
    TGameRecord rec{};
    rec.Names = from.Names();
    rec.Active = from.Active();
    rec.Dealer = from.Dealer();
    rec.Deck = from.Deck();
    rec.Pool = from.Pool();
    rec.Trick = from.Trick();
    rec.Taker = from.Taker();
    rec.TakerPoints = from.TakerPoints();
    rec.DefenderPoints = from.DefenderPoints();
    rec.Leader = from.Leader();
    return rec;
}

bool Same(const TGameRecord& a, const TGameRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The local copy, compared with the record it came from.
bool LocalCopyIs(const TVoru& voru, const TGameRecord& rec) {
    return Same(Mirrored(voru), Mirrored(rec));
}

// What a handler may rely on when an action reaches it: player numbers,
// names and cards in range, and the rules answer for every card.
void CheckLocalCopyIsSound(const TVoru& voru) {
    for (uint16_t player : {voru.Active(), voru.Dealer(), voru.Leader(), voru.Taker()})
        Check(player <= 3, "a player number out of range reached the local copy");
    for (const TPlayerName& name : voru.Names())
        Check(name.Length <= MaxNameLength, "a name too long reached the local copy");
    for (uint16_t code : voru.Deck())
        Check(code <= 52, "a card code reached the local copy");
    for (int p = 1; p <= 3; ++p)
        Check(voru.Trick()[p] <= 52, "a trick card reached the local copy");
    for (int p = 1; p <= 3; ++p)
        voru.NameOf(p);
}

// A seat that hears every action on this record, as a peer might have written
// it: it follows what it can, stops the game on a step that breaks the rules,
// and never shows its player a card of another hand.
void CheckSeat(const TGameRecord& rec, int player) {
    TVoru copy;
    copy.HoldForTest(rec, uint16_t(player));
    TReportCapture reports;
    TSeat seat(copy, StandardCardSet());
    for (TAction a :
         {actDealt, actNextChoice, actTaken, actTurn, actTrickDone, actTurn, actNewDeal}) {
        seat.Hear(a);
        if (seat.Stopped()) {
            Check(!seat.StopMessage().isEmpty(), "a stop without a message");
            return;
        }
        const std::vector<uint16_t> own = HandOf(DeckOfRecord(rec.Deck), player);
        const std::vector<uint16_t> talon = TalonOf(DeckOfRecord(rec.Deck));
        for (uint16_t card : seat.View().Hand)
            Check(std::find(own.begin(), own.end(), card) != own.end() ||
                      std::find(talon.begin(), talon.end(), card) != talon.end(),
                  "a seat's view holds a card of another hand");
    }
}

// A copy joined to a fresh game file in the fuzz folder, polling only when
// the target calls its tick.
std::unique_ptr<TVoru> JoinedCopy(const TSide& side, std::vector<TAction>& heard) {
    QFile::remove(FuzzPath("Voru.rec"));
    auto voru = std::make_unique<TVoru>();
    voru->GameDir = FuzzFolder().path();
    // Presence looks happen at every tick or never, whatever the clock says.
    voru->PresenceInterval = side.LooksAtPresence ? 0 : INT_MAX;
    voru->PresenceGrace = 0;
    voru->Join("Fuzz");
    Check(voru->MyNumber() == 1 && voru->Connected(), "the first copy did not join as player 1");
    voru->HoldForTest(voru->Record(), side.Player);
    TVoru* raw = voru.get();
    voru->OnAction = [raw, &heard](QObject* sender, TAction action) {
        Check(sender == raw, "an action came from another sender");
        heard.push_back(action);
        CheckLocalCopyIsSound(*raw);
    };
    return voru;
}

// One read straight through ReadRecord: a short file raises code 100, a
// broken record raises EBrokenRecord and changes nothing, a sound one lands
// in Rec and the local copy byte for byte.
void CheckDirectRead(TVoru& voru, const QByteArray& file, bool sound) {
    const TGameRecord before = voru.Record();
    const TGameRecord localBefore = Mirrored(voru);
    try {
        voru.ReadRecord();
    } catch (const EInOutError& e) {
        Check(file.size() < qsizetype(GameRecordSize), "a whole record raised", e.Message());
        Check(e.ErrorCode == 100, "a short file raised the wrong code", e.Message());
        Check(Same(Mirrored(voru), localBefore), "a short read changed the local copy");
        return;
    } catch (const EBrokenRecord&) {
        Check(file.size() >= qsizetype(GameRecordSize) && !sound, "a sound record was refused");
        Check(Same(voru.Record(), before), "a broken record reached Rec");
        Check(Same(Mirrored(voru), localBefore), "a broken record reached the local copy");
        return;
    } catch (const std::exception& e) {
        Fail("ReadRecord raised something unexpected", e.what());
    }
    Check(file.size() >= qsizetype(GameRecordSize) && sound, "a broken record was read");
    Check(std::memcmp(&voru.Record(), file.constData(), GameRecordSize) == 0,
          "Rec is not the record in the file");
    Check(LocalCopyIs(voru, voru.Record()), "the local copy is not the record read");
}

void Tick(TVoru& voru) {
    try {
        voru.TimerTick();
    } catch (const std::exception& e) {
        Fail("an exception left the tick", e.what());
    } catch (...) {
        Fail("an unknown exception left the tick");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv); // lives as long as the process
    FuzzFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file = Bytes(data, size);
    const QString path = FuzzPath("Voru.rec");

    // The check alone, on the first 164 bytes (zeros behind a short file).
    TGameRecord prefix{};
    std::memcpy(&prefix, data, std::min(size, GameRecordSize));
    const bool sound = RecordIsSound(prefix);
    Check(sound == SoundByLayout(reinterpret_cast<const uint8_t*>(&prefix)),
          "RecordIsSound disagrees with the documented layout");
    const bool whole = size >= GameRecordSize;

    const TSide side = SideFrom(file);
    TReportCapture reports;
    std::vector<TAction> heard;
    std::unique_ptr<TVoru> voru = JoinedCopy(side, heard);
    RecordFile others(GameRecordSize);
    others.Assign(path);
    others.Open();
    for (int n = 1; n <= 3; ++n)
        if (side.Present[n] && n != side.Player)
            others.LockRange(RecordFile::TLock::Shared, TVoru::PresenceByte(n), 1);

    WriteWholeFile(path, file);
    CheckDirectRead(*voru, file, sound);

    // Two polls: the first takes up what is pending, the second finds it
    // taken up (or the same failure, which is not reported again).
    Tick(*voru);
    Tick(*voru);

    const QByteArray after = ReadWholeFile(path);
    for (const QString& message : reports.Messages)
        Check(IsDeadEndReport(message), "the poll reported a fault", message);
    if (!whole || !sound) {
        Check(heard.empty(), "an action was raised from a record that is not sound");
        Check(after == file, "the poll wrote over a file that holds no sound record");
        Check(reports.Messages.isEmpty(), "a short or broken record is an outage, not a report");
    } else {
        const bool deadEnd = !DeadEnd(prefix).isEmpty();
        Check(reports.Messages.size() <= (deadEnd ? 1 : 0), "a game that can go on was reported",
              QString::number(reports.Messages.size()));
        Check(after.size() >= qsizetype(GameRecordSize), "the poll shortened the file");
        TGameRecord written;
        std::memcpy(&written, after.constData(), sizeof written);
        Check(RecordIsSound(written), "the poll wrote a record that is not sound");
        Check(after.mid(GameRecordSize) == file.mid(GameRecordSize),
              "the poll changed bytes behind the record");
        const TAction own = prefix.Actions[side.Player];
        if (!side.LooksAtPresence && deadEnd) {
            // A dead end is said and left: the leave goes only into a record
            // that names this player in a running game.
            Check(reports.Messages.size() == 1, "a dead end was not said");
            QByteArray expected = file;
            if (prefix.Players >= side.Player) {
                const TGameRecord leave = LeaveOver(prefix, side.Player);
                std::memcpy(expected.data(), &leave, sizeof leave);
            }
            Check(after == expected, "the leave after a dead end is not as a leaving copy's");
            Check(heard == std::vector<TAction>{actLeft}, "a dead end did not end the game");
        } else if (!side.LooksAtPresence && LostTo(prefix, side.Player)) {
            Check(after == file, "a copy wrote into a game that is not its own");
            Check(heard == std::vector<TAction>{actLeft}, "a lost game did not end the copy's");
        } else if (!side.LooksAtPresence) {
            // Without presence looks the poll's work is fixed: take the own
            // action up once, write it back idle, change nothing else.
            QByteArray expected = file;
            if (own != actIdle) expected[3 + side.Player] = char(actIdle);
            Check(after == expected, "the poll's write is not the acknowledgement alone");
            Check(heard == (own == actIdle ? std::vector<TAction>{} : std::vector<TAction>{own}),
                  "the poll raised other actions than the one pending");
        }
        for (TAction a : heard)
            Check(a != actIdle && a < ActionCount, "a bad action was raised");
        Check(heard.size() <= 2, "more actions than polls");
        const bool left = !heard.empty() && heard.back() == actLeft;
        Check(voru->Connected() != left, "a copy that heard actLeft must stop, and only then");
    }

    if (whole && sound) CheckSeat(prefix, side.Player);

    voru.reset(); // leaves the game when still joined
    for (const QString& message : reports.Messages)
        Check(IsDeadEndReport(message), "leaving reported a fault", message);
    return 0;
}
