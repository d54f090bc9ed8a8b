#pragma once
// The hint a seat may ask the server for: the move the strong computer player
// would make in that seat's place, worked out from the seat's own view (the
// one its state frame is written from) and nothing else. It is only an
// answer to the asking seat; the table does not change.

#include "Table.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class TTableHints {
  public:
    // The searching player's seed: the same state gives the same hint.
    static constexpr uint64_t Seed = 1;

    // The hint frame for seat ({"type":"hint","move":{...}}, the move in the
    // form a client sends it), or an empty frame with why in refusal when
    // the seat has no move now. A search costs time: the answer is kept
    // until the table changes, so asking again costs nothing.
    QByteArray For(const TTable& table, int seat, QString& refusal);

  private:
    struct TKept {
        uint64_t Version = UINT64_MAX;
        QByteArray Frame;
    };
    std::array<TKept, 4> Kept{};
};
