#pragma once
// The hint a seat may ask the server for: the move the strong computer player
// would make in that seat's place, worked out from the seat's own view (the
// one its state frame is written from) and nothing else. It is only an
// answer to the asking seat; the table does not change.
//
// A search costs time, so it runs apart from the table (on a worker of the
// server): Ask gives what to search, Search works from that copy alone, and
// Answer takes the result back at the table, which keeps it until the table
// changes, so asking again costs nothing. A result for a state the table
// has left is dropped.

#include "server/Table.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class TTableHints {
  public:
    // The searching player's seed: the same state gives the same hint.
    static constexpr uint64_t Seed = 1;

    // What a search works from.
    struct TQuestion {
        int Seat = 0;
        uint64_t Version = 0; // of the table when asked
        TPlayerView View;
        TDealPhase Phase = TDealPhase::Bidding;
    };
    struct TReply {
        enum TKind { Frame, Refused, Search, Searching };
        // Frame: the hint frame is ready ({"type":"hint","move":{...}}, the
        // move in the form a client sends it). Refused: the seat has no move
        // now, why in Refusal. Search: Question is to be searched.
        // Searching: the same search runs already; its answer serves this
        // ask as well.
        TKind Kind = Refused;
        QByteArray HintFrame;
        QString Refusal;
        TQuestion Question;
    };

    TReply Ask(const TTable& table, int seat);
    // The hint frame for the question; on any thread.
    static QByteArray Search(const TQuestion& question);
    // Takes the frame a search found: how many asks it answers, 0 when the
    // table has changed since the question (the frame is dropped).
    int Answer(const TTable& table, const TQuestion& question, const QByteArray& frame);
    // The search for question ended without a frame.
    void Failed(const TQuestion& question);

  private:
    struct TKept {
        uint64_t Version = UINT64_MAX;
        QByteArray Frame;
        uint64_t Searching = UINT64_MAX; // the version a search runs for
        int Asks = 0;                    // asks that wait for it
    };
    std::array<TKept, 4> Kept{};
};
