// TVoru: the record, the file, joining, polling and the action protocol.
// The rules and the flow of the game live in VoruRules.cpp and VoruFlow.cpp.

#include "game/Voru.h"

#include "game/RecordCheck.h"
#include "game/StepRecord.h"
#include "platform/ErrorReport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {
const char* const GameFileName = "Voru.rec";

// Runs a cleanup when the scope ends, however it ends.
template <typename F> class TAtExit {
  public:
    explicit TAtExit(F f) : Fn(std::move(f)) {}
    ~TAtExit() { Fn(); }
    TAtExit(const TAtExit&) = delete;
    TAtExit& operator=(const TAtExit&) = delete;

  private:
    F Fn;
};
} // namespace

// -- Names ----------------------------------------------------------------

void StoreName(TPlayerName& target, const QString& name) {
    // One byte per character; a character outside Latin-1 becomes '?'.
    const QByteArray bytes = name.left(MaxNameLength).toLatin1();
    target.Length = uint8_t(bytes.size());
    std::memcpy(target.Chars, bytes.constData(), std::size_t(bytes.size()));
}

QString TVoru::NameText(const TPlayerName& name) {
    // One byte per character. A name comes from another copy's file and is
    // drawn as text: a control character would break the line or vanish, so
    // each is shown as its visible symbol (a newline as U+2424), and the
    // bytes that are no printable character (DEL and 0x80..0x9F) as the
    // replacement character.
    QString text;
    const int length = std::min<int>(name.Length, MaxNameLength);
    for (int i = 0; i < length; ++i) {
        const uint8_t byte = uint8_t(name.Chars[i]);
        if (byte < 0x20)
            text += QChar(0x2400 + byte);
        else if (byte >= 0x7F && byte < 0xA0)
            text += QChar(QChar::ReplacementCharacter);
        else
            text += QChar(byte);
    }
    return text;
}

// -- Construction and leaving ------------------------------------------------

TVoru::TVoru(QObject* owner) : QObject(owner), Rec{}, Known{} {
    ClearRecord();
    if (QCoreApplication::instance()) GameDir = QCoreApplication::applicationDirPath();
    PollTimer = new QTimer(this);
    // Single shot: each tick starts the timer anew when it ends, so the count
    // runs from the end of one tick to the next and ticks never nest.
    PollTimer->setSingleShot(true);
    PollTimer->setInterval(PollInterval);
    connect(PollTimer, &QTimer::timeout, this, [this] { Guarded([this] { TimerTick(); }); });
    Joined = false;
}

TVoru::~TVoru() {
    delete PollTimer;
    PollTimer = nullptr;
    // A destructor must not throw: a failing leave is reported and the
    // component goes anyway.
    Guarded([this] { Leave(); });
}

void TVoru::Leave() {
    if (!Joined) return;
    // Leaving never waits, and drops a posting that still does.
    DropWaiting();
    // The presence lock goes after the leaving write, failed or not: until
    // the record no longer names this player, nobody may think it vanished.
    TAtExit release([this] {
        Joined = false;
        OutageSince.reset();
        Store->CloseQuietly();
        DropPresence();
    });
    WriteLeaveIfMine();
}

// -- The record ----------------------------------------------------------------

void TVoru::ClearRecord() {
    ClearGame(Rec);
}

TVoru::TRecordUpdate::TRecordUpdate(TVoru& voru) : Voru(voru) {
    ++Voru.UpdateDepth;
}

TVoru::TRecordUpdate::~TRecordUpdate() {
    if (--Voru.UpdateDepth == 0) Voru.Store->UnlockQuietly();
}

void TVoru::ReadRecord() {
    ReadFromFile(UpdateDepth > 0);
}

void TVoru::ReadFromFile(bool exclusive) {
    Store->Close();
    Store->Open();
    if (exclusive) {
        // Kept until WriteRecord's close, or until the TRecordUpdate ends.
        Store->LockExclusive();
    } else {
        Store->LockShared();
    }
    // A shared lock only keeps writers out while the bytes are read.
    TAtExit release([this, exclusive] {
        if (!exclusive) Store->UnlockQuietly();
    });
    TGameRecord fresh = Rec;
    try {
        Store->Read(fresh);
    } catch (...) {
        Rec = fresh; // a short read leaves the bytes that did arrive
        throw;
    }
    if (!RecordIsSound(fresh)) throw EBrokenRecord();
    if (WentBack(fresh)) throw EStaleRecord();
    Rec = fresh;
    LastSeen = fresh;
    CopyToLocal();
}

bool TVoru::ReadSoundRecord() {
    try {
        ReadRecord();
        return true;
    } catch (const EBrokenRecord&) {
        return false;
    }
}

void TVoru::CopyToLocal() {
    Known = Rec;
}

void TVoru::WriteRecord() {
    const bool ownLock = UpdateDepth == 0;
    // A write without a read of its own still keeps every other copy out
    // while the bytes go to the file.
    TAtExit release([this, ownLock] {
        if (ownLock) Store->UnlockQuietly();
    });
    if (!Store->HoldsExclusive()) Store->LockExclusive();
    Store->Write(Rec);
    LastSeen = Rec;
    ++WriteCount;
    Store->Close(); // releases the lock
    Store->Open();
}

// -- Joining ---------------------------------------------------------------------

void TVoru::SetActions(TAction action) {
    for (int n = 1; n <= 3; ++n)
        Rec.Actions[n] = action;
}

void TVoru::Join(const QString& name) {
    const QString cut = name.left(MaxNameLength);
    const QString dir = GameDir.isEmpty() ? QCoreApplication::applicationDirPath() : GameDir;
    GamePath = QDir(dir).filePath(GameFileName);
    Store->Bind(GamePath);
    Store->SetLockWait(LockWait);
    // A copy that joins again gives up the number it had.
    DropPresence();
    DropWaiting();
    OutageSince.reset();
    // The seat this copy would take may still be held by a copy of the game
    // before, which has not yet polled since that game ended (it is paused,
    // or polls slowly). It hears the end at its next poll and lets go; until
    // then the seat is not free, so the joiner waits a little, events flowing.
    const TClock::time_point until = TClock::now() + std::chrono::milliseconds(SeatWait);
    for (;;) {
        const int held = TryJoin(cut);
        if (held == 0) break;
        if (TClock::now() >= until) {
            Store->CloseQuietly();
            throw TVoruError(QString("Player %1 of the last game in %2 has not yet noticed that "
                                     "the game ended, so that seat is not free. Try again in a "
                                     "moment")
                                 .arg(held)
                                 .arg(GamePath));
        }
        PauseWithEvents(WaitPause);
    }
    ++Joins;
    TickFailure.clear();
    LastPresenceCheck = TClock::now();
    GraceUntil = {};
    PollTimer->start(PollInterval);
    Joined = true;
    if (Number == 3) PostFirstDeal();
}

int TVoru::TryJoin(const QString& cut) {
    // Two copies joining at once must not both become the same player: the
    // read and the write below are one step for the other copies.
    TRecordUpdate update(*this);
    // The file is opened, or made, without truncating it, and truncated only
    // under the lock: truncating on open would wipe a record that another
    // copy is writing at that very moment.
    Store->OpenOrCreate();
    Store->LockExclusive();
    TGameRecord found{};
    bool game = false;
    try {
        Store->Read(found);
        game = RecordIsSound(found);
    } catch (const EInOutError&) {
        game = false; // too short: no game
    }
    // A record whose players have all vanished without leaving (killed,
    // crashed) is a game that nobody plays any more.
    if (game && found.Players > 0 && NobodyPresent(found.Players)) game = false;
    if (game && found.Players == 3) {
        Store->Close();
        throw TVoruError("To many player");
    }
    const uint16_t seat = game ? uint16_t(found.Players + 1) : uint16_t(1);
    if (PlayerPresent(seat)) {
        // Let go of the lock while waiting, so that the old holder can take
        // up the end of its game.
        Store->CloseQuietly();
        return seat;
    }
    // The presence lock is taken before the record names this player, so no
    // other copy can find the player named but absent; it is dropped again
    // when the write fails.
    bool written = false;
    TAtExit dropUnlessWritten([this, &written] {
        if (!written) DropPresence();
    });
    if (!game) {
        // A new game in a new file starts from a record of zeros, so no
        // remains of a damaged file reach the new one.
        Rec = TGameRecord{};
        ClearRecord();
        Store->Truncate();
        Known.Names = Rec.Names;
        Rec.Players = 1;
    } else {
        Rec = found;
        Rec.Players = seat;
        Known.Names = Rec.Names;
    }
    Number = seat;
    Rec.Dealer = uint16_t(FirstDealer);
    StoreName(Known.Names[Number], cut);
    StoreName(Rec.Names[Number], cut);
    OwnName = Known.Names[Number];
    SetActions(actJoined);
    TakePresence();
    WriteRecord();
    written = true;
    JoinDeck = Rec.Deck;
    return 0;
}

void TVoru::PostFirstDeal() {
    // The others get as long to take actJoined up as they get for any later
    // step (PostWait): a paused copy does not hold the joiner, and hears the
    // first deal when it polls again. A file that does not answer meanwhile
    // keeps the seat as it does at every other moment of the game.
    TClock::time_point until = TClock::now() + std::chrono::milliseconds(PostWait);
    for (;;) {
        WaitForAll(until);
        if (GameGone()) return;
        try {
            // All three took actJoined up. Look again under the lock, so that
            // a leave that came in meanwhile is not overwritten by the new deal.
            TRecordUpdate update(*this);
            if (ReadSoundRecord()) {
                OutageOver();
                if (GameGone()) return;
                if (AllIdle() || TClock::now() >= until) {
                    SetActions(actNewDeal);
                    WriteRecord();
                    return;
                }
            }
        } catch (const std::exception& e) {
            if (!IsOutage(e)) throw;
            int next = RetryInterval;
            // Past OutageLimit this copy has left the game and said why.
            if (!TickFailed(e, next)) return;
            PauseWithEvents(next);
            // The others were cut off as long as this copy.
            until = TClock::now() + std::chrono::milliseconds(PostWait);
        }
    }
}

bool TVoru::AllIdle() const {
    return Rec.Actions[1] == actIdle && Rec.Actions[2] == actIdle && Rec.Actions[3] == actIdle;
}

bool TVoru::GameGone() const {
    return !Joined || GameHasEnded(Rec);
}

void TVoru::WaitForAll() {
    WaitForAll(TClock::now() + std::chrono::milliseconds(PostWait));
}

void TVoru::WaitForAll(TClock::time_point until) {
    for (;;) {
        QCoreApplication::processEvents();
        // The own poll, running in there, may have heard that the game ended.
        if (!Joined) return;
        try {
            if (ReadSoundRecord() && (AllIdle() || GameGone())) return;
        } catch (const std::exception& e) {
            // Asked again after the pause; the caller's own look says more.
            if (!IsOutage(e)) throw;
        }
        if (TClock::now() >= until) return;
        PauseWithEvents(WaitPause);
    }
}

void TVoru::PauseWithEvents(int ms) {
    // Sleeps in the event dispatcher, not in a spin: the wake-up timer ends
    // the wait, and every event that comes meanwhile is handled.
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// -- Polling -------------------------------------------------------------------

void TVoru::TimerTick() {
    PollTimer->stop();
    if (!Joined) return;
    ++TickCount;
    TAction action = actIdle;
    TPollResult found = TPollResult::Nothing;
    QString why;
    int next = PollInterval;
    try {
        found = PollOnce(action, why);
        TickFailure.clear();
        OutageOver();
    } catch (const std::exception& e) {
        if (!TickFailed(e, next)) return;
    }
    if (found == TPollResult::LostGame) {
        LeaveLostGame();
        return;
    }
    if (found == TPollResult::DeadEnd) {
        StopGame(
            QString("The game in %1 cannot go on: %2. This copy has left it").arg(GamePath, why));
        return;
    }
    if (found == TPollResult::Action) {
        const unsigned long joins = Joins;
        const QPointer<TVoru> alive(this);
        // The handler's failure is reported; the poll goes on all the same.
        if (OnAction) Guarded([&] { OnAction(this, action); });
        if (!alive) return; // the handler closed this copy
        // A player left: the game is over for this copy too. It forgets its
        // number without writing, so a new Join may follow; unless the
        // handler has joined a new game already.
        if (action == actLeft && Joins == joins) {
            Forget();
            return;
        }
    }
    if (Joined && ConfirmationWaits() && !InOutage()) {
        // An OK given while the file did not answer.
        try {
            CountWaitingConfirmation();
        } catch (const std::exception& e) {
            if (!TickFailed(e, next)) return;
        }
    }
    if (Joined && Waiting) {
        // The own posting, once the others have taken up the step before.
        try {
            WriteMove();
        } catch (const std::exception& e) {
            if (!TickFailed(e, next)) return;
        }
    }
    if (Joined) PollTimer->start(next);
}

void TVoru::ReportTickFailure(const std::exception& e, int& next) {
    // The file refuses this copy (a write refused, a link in its place): say
    // so once, and keep asking at a slower pace until it answers.
    const QString message = QString::fromStdString(e.what());
    if (message != TickFailure) {
        TickFailure = message;
        ReportError(message);
    }
    next = RetryInterval;
}

TVoru::TPollResult TVoru::PollOnce(TAction& action, QString& why) {
    // A failed re-open leaves the handle closed; opening it here lets the
    // poll go on once the file is back.
    if (!Store->IsOpen()) Store->Open();
    // Before the read, so that a leave written on behalf of a vanished player
    // is heard by this very tick.
    CheckPresenceWhenDue();
    // A damaged record raises EBrokenRecord: passed over for this tick, and
    // an outage if it stays.
    ReadRecord();
    // A state from which no step can follow is said, not waited on.
    why = DeadEnd(Rec);
    if (!why.isEmpty()) return TPollResult::DeadEnd;
    if (LostGame(Rec)) return TPollResult::LostGame;
    if (Rec.Actions[Number] == actIdle) return TPollResult::Nothing;
    // Something is pending: read again, now holding the record until the
    // acknowledgement is written, so no other copy's change is lost.
    TRecordUpdate update(*this);
    if (!ReadSoundRecord()) return TPollResult::Nothing;
    if (LostGame(Rec)) return TPollResult::LostGame;
    action = Rec.Actions[Number];
    if (action == actIdle) return TPollResult::Nothing;
    Rec.Actions[Number] = actIdle;
    WriteRecord();
    return TPollResult::Action;
}

bool TVoru::LostGame(const TGameRecord& rec) const {
    // A leave waits for this copy: it hears it as usual.
    if (rec.Actions[Number] == actLeft) return false;
    // The record no longer names this player: its game ended while it was
    // not polling, and another has begun (no joiner takes a seat whose holder
    // is still present).
    if (rec.Players < Number) return true;
    // Another name in this seat: the file was made anew and another game
    // begun in it while this copy's lock was on the old file.
    const TPlayerName& named = rec.Names[Number];
    return named.Length != OwnName.Length ||
           std::memcmp(named.Chars, OwnName.Chars, OwnName.Length) != 0;
}

void TVoru::DropWaiting() {
    Waiting.reset();
    WaitingConfirmation = TConfirmation::None;
}

void TVoru::LetGo() noexcept {
    PollTimer->stop();
    DropWaiting();
    Joined = false;
    Store->CloseQuietly();
    DropPresence();
}

void TVoru::Forget() {
    LetGo();
    Number = 0;
    TickFailure.clear();
    OutageSince.reset();
}

void TVoru::HoldForTest(const TGameRecord& rec, uint16_t player) {
    Rec = rec;
    Known = rec;
    Number = player;
}

void TVoru::UseStore(std::unique_ptr<TRecordStore> store) {
    if (Joined) throw TVoruError("The store of a joined copy cannot change");
    Store = std::move(store);
}
