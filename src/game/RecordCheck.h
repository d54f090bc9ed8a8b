#pragma once
// The sanity check of a record read from the shared file. The file carries no
// check of its own, and a damaged file or a misbehaving copy may hold any
// bytes: a record that fails this check never reaches the local copy, the
// window or an array index.

#include "game/GameRecord.h"
#include "platform/Exceptions.h"

// True when the record keeps the invariants that every copy relies on:
// Players 0..3; each action code 0..8; each name length 0..25; every card code
// in Deck and in Trick[1..3] 0..52; Active, Dealer, Leader and Taker 0..3.
// Trick[0] holds points, not a card, and the boolean bytes may hold any value.
bool RecordIsSound(const TGameRecord& rec);

// Why no step can follow the sound record `rec`, in plain words; empty when
// the game can go on. A game that is still filling (fewer than three players)
// or that a leave has ended is never a dead end. Pure: it looks at nothing
// but the record.
QString DeadEnd(const TGameRecord& rec);

// Raised by ReadRecord when the file holds a record that fails RecordIsSound.
class EBrokenRecord : public Exception {
  public:
    EBrokenRecord() : Exception("The game file holds a damaged record") {}

  protected:
    explicit EBrokenRecord(const QString& message) : Exception(message) {}
};

// Raised by ReadRecord when the file holds an earlier state of this copy's
// game than the copy has already seen (a share that serves stale data). Such
// a record is passed over as a damaged one is: it is never written back or
// acted on, and the copy keeps its seat until the file shows the game again.
class EStaleRecord : public EBrokenRecord {
  public:
    EStaleRecord() : EBrokenRecord("The game file went back to an earlier state") {}
};
