// Outages and the end of a game that cannot go on.
//
// A game file on a shared folder does not always answer: another program may
// hold its lock for a while, the folder may be renamed away and back, a
// network share may hiccup. None of that should cost a player the deal, so a
// copy keeps its seat through such an outage, asks again at a slower pace,
// and says what is going on; only when it lasts past OutageLimit does the
// copy give up, and then it says so clearly. A refusal (a link in the file's
// place, a write the system will not take) is no outage: it is reported at
// once, as before.

#include "game/Voru.h"

#include "game/RecordCheck.h"
#include "game/StepRecord.h"
#include "platform/ErrorReport.h"

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
const char* const OutageStatus = "The game file does not answer; retrying...";

// What failed, in words a player can act on.
QString OutageCause(const std::exception& e) {
    if (dynamic_cast<const EStaleRecord*>(&e)) return "the game file went back to an earlier state";
    if (dynamic_cast<const EBrokenRecord*>(&e)) return "it held a damaged record";
    const QString what = QString::fromStdString(e.what());
    if (const auto* io = dynamic_cast<const EInOutError*>(&e)) {
        switch (io->ErrorCode) {
        case EInOutError::SystemCode(EAGAIN):
            return QString("another program kept it locked (%1)").arg(what);
        case 2:
            return QString("it was not there (%1)").arg(what);
        case 100:
            return QString("it held less than a whole record (%1)").arg(what);
        default:
            break;
        }
    }
    return what;
}
} // namespace

bool TVoru::IsOutage(const std::exception& e) {
    if (dynamic_cast<const EBrokenRecord*>(&e)) return true;
    if (dynamic_cast<const ENotRegularFile*>(&e)) return false;
    const auto* io = dynamic_cast<const EInOutError*>(&e);
    if (!io) return false;
    using E = EInOutError;
    switch (io->ErrorCode) {
    case 2:                     // the file, or its folder, is gone for the moment
    case 100:                   // the file is being made again and is not whole yet
    case 103:                   // a re-open failed, so the handle is closed
    case E::SystemCode(EAGAIN): // the lock stayed taken for longer than LockWait
    case E::SystemCode(EBUSY):
    case E::SystemCode(ENOLCK): // a network file system's lock service is away
    case E::SystemCode(ESTALE):
    case E::SystemCode(EIO): // a soft network mount that timed out
    case E::SystemCode(ETIMEDOUT):
    case E::SystemCode(ENOTCONN):
    case E::SystemCode(ECONNRESET):
    case E::SystemCode(EHOSTDOWN):
    case E::SystemCode(EHOSTUNREACH):
    case E::SystemCode(ENETUNREACH):
    case E::SystemCode(ENETDOWN):
        return true;
    default:
        return false;
    }
}

void TVoru::BeginOutage() {
    if (OutageSince) return;
    OutageSince = TClock::now();
    if (OnStatus) OnStatus(OutageStatus);
}

void TVoru::OutageOver() {
    if (!OutageSince) return;
    OutageSince.reset();
    // The others were cut off as long as this copy: a posting that waited
    // through the outage gives them their time to take up the step before.
    if (Waiting) Waiting->Until = TClock::now() + std::chrono::milliseconds(PostWait);
    if (OnStatus) OnStatus(QString());
}

bool TVoru::TickFailed(const std::exception& e, int& next) {
    if (!IsOutage(e)) {
        ReportTickFailure(e, next);
        return true;
    }
    BeginOutage();
    // A damaged record is most likely one being written at this moment: it
    // is looked at again at the usual pace. Otherwise the file is spared.
    const bool damaged =
        dynamic_cast<const EBrokenRecord*>(&e) && !dynamic_cast<const EStaleRecord*>(&e);
    next = damaged ? PollInterval : RetryInterval;
    if (TClock::now() - *OutageSince < std::chrono::milliseconds(OutageLimit)) return true;
    // A file that went back takes no leave: it would be written over a state
    // the game has left behind. The others find this player gone through its
    // presence once the file shows the game again.
    EndGame(QString("The game file %1 did not answer for %2 seconds: %3. This copy has left "
                    "the game")
                .arg(GamePath)
                .arg(OutageLimit / 1000.0)
                .arg(OutageCause(e)),
            !dynamic_cast<const EStaleRecord*>(&e));
    return false;
}

bool TVoru::WentBack(const TGameRecord& rec) const {
    if (!Joined || Number == 0 || LeaveWasPosted(rec)) return false;
    // Players only grow while a game fills, and a leave is the one way back.
    // A record with fewer that still names this game's players, and holds
    // the deck every record of the filling game held, is one from before the
    // last join. (A new game begun in the file after a leave holds the deck
    // of the game that was left.)
    if (rec.Players >= 1 && rec.Players < LastSeen.Players &&
        std::memcmp(&rec.Deck, &JoinDeck, sizeof JoinDeck) == 0) {
        bool sameNames = true;
        for (int n = 1; n <= rec.Players; ++n) {
            const TPlayerName& a = rec.Names[n];
            const TPlayerName& b = LastSeen.Names[n];
            sameNames =
                sameNames && a.Length == b.Length &&
                std::memcmp(a.Chars, b.Chars, std::min<std::size_t>(a.Length, MaxNameLength)) == 0;
        }
        if (sameNames) return true;
    }
    if (rec.Players < 3) return false;
    return EarlierCheck && EarlierCheck(rec, LastSeen);
}

void TVoru::StopGame(const QString& why) {
    EndGame(why, true);
}

void TVoru::EndGame(const QString& why, bool writeLeave) {
    if (!Joined) return;
    PollTimer->stop();
    DropWaiting();
    try {
        if (writeLeave) WriteLeaveIfMine();
    } catch (const std::exception&) {
        // The file does not take the leave: the others find this player gone
        // through its presence lock, which goes with Forget.
    }
    Forget();
    if (OnStatus) OnStatus(why);
    ReportError(why);
    RaiseLeft();
}

void TVoru::WriteLeaveIfMine() {
    TRecordUpdate update(*this);
    Store->Open();
    Store->LockExclusive();
    TGameRecord now{};
    bool mine = true;
    try {
        Store->Read(now);
        // A damaged record is written over, as a leave always was; a sound one
        // gets the leave only while it names this player in a running game.
        mine = !RecordIsSound(now) || (now.Players >= Number && !LeaveWasPosted(now));
    } catch (const EInOutError& e) {
        if (e.ErrorCode != 100) throw; // a short file holds no game: the leave makes it whole
    }
    // A file gone back holds the game as this copy last saw it, as far as
    // the leave is concerned: its OKs counted are those kept.
    if (RecordIsSound(now) && WentBack(now)) {
        now = LastSeen;
        mine = true;
    }
    if (!mine) return;
    PostLeave(Number, now);
}

void TVoru::PostLeave(int seat, const TGameRecord& found) {
    // The OKs counted stay: they tell the others whether all three had
    // confirmed the last deal, so every copy scores it or none does. A count
    // above three is no seat's OK, and a damaged record counts none.
    const bool counted = RecordIsSound(found) && found.Confirms <= 3;
    TTableFlow flow;
    flow.Resume(TTableStage::TrickDone, found.Dealer, found.Pool);
    flow.OksCounted(counted ? found.Confirms : 0);
    flow.Leave(seat);
    SetActions(WriteLeave(Rec, flow, seat));
    WriteRecord();
}

void TVoru::LeaveLostGame() {
    Forget();
    if (OnStatus)
        OnStatus("This copy's game ended while it was not polling; another game has begun");
    RaiseLeft();
}

void TVoru::RaiseLeft() {
    if (OnAction) Guarded([&] { OnAction(this, actLeft); });
}
