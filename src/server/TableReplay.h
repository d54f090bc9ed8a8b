#pragma once
// A table rebuilt from its log (TableStore.h): every stored step given to
// the deal model again, so the rebuilt table is the live one, decided by the
// same rules. The server keeps its live tables this way too, so a table that
// could not be recorded goes back to its last recorded step.

#include "server/TableStore.h"
#include "server/TableTalk.h"

#include <functional>
#include <memory>
#include <optional>

// The deck source of a table: the deck a replayed deal carries, else a new
// one of the dealer's own.
class TDeckFeed {
  public:
    // fresh(n) is the deck of the table's deal number n (from 1).
    using TFresh = std::function<TDeck(int deal)>;
    explicit TDeckFeed(TFresh fresh) : Fresh(std::move(fresh)) {}

    TDeck Draw();
    // The deck the next deal deals.
    void Give(const TDeck& deck) { Next = deck; }
    void Forget() { Next.reset(); }

  private:
    TFresh Fresh;
    std::optional<TDeck> Next;
    int Dealt = 0;
};

// A table as its steps left it, with the seats the server keeps beside it.
class TReplayedTable {
  public:
    explicit TReplayedTable(TDeckFeed::TFresh fresh);

    // Takes one more step; the reason when the table refuses it (bad data,
    // or a step the rules do not allow now), and then nothing has changed.
    std::string Apply(const TStoredStep& step);

    TTable& Table() { return *LiveTable; }
    const TTable& Table() const { return *LiveTable; }
    const std::array<TStoredSeat, 4>& Seats() const { return SeatRows; }
    int64_t Steps() const { return StepCount; }
    // Hands the table over (with its deck source), for the server to play on.
    std::unique_ptr<TTable> TakeTable() { return std::move(LiveTable); }
    std::shared_ptr<TDeckFeed> Feed() const { return DeckFeed; }
    // The last lines said at the table.
    const TTableTalk& Talk() const { return Said; }

  private:
    std::string ApplyJoin(const TStoredStep& step);
    std::string ApplyLeave(const TStoredStep& step);
    std::string ApplyMove(const TStoredStep& step);
    std::string ApplyStandIn(const TStoredStep& step, bool standIn);

    std::shared_ptr<TDeckFeed> DeckFeed;
    std::unique_ptr<TTable> LiveTable;
    std::array<TStoredSeat, 4> SeatRows{};
    int64_t StepCount = 0;
    TTableTalk Said;
};

// The table steps[0..count) make; null with why when one is refused.
std::unique_ptr<TReplayedTable> ReplayTable(const std::vector<TStoredStep>& steps,
                                            std::size_t count, TDeckFeed::TFresh fresh,
                                            std::string& problem);
