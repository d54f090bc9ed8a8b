/*
 * Rebuilds a table by feeding stored steps, one at a time and in sequence, to a real TTable, and
 * keeps the seat rows in step with it. Apply checks the order and the seat, then passes the step
 * to the method for its kind, which checks the stored data before it touches the table. An empty
 * string means accepted, and only then does the step count move on. Decks reach the table through
 * the shared TDeckFeed: a replayed deal puts its stored deck there just before the command that
 * draws it.
 */
#include "server/TableReplay.h"

#include "ai/Strategy.h"

// Dealt counts replayed decks too, so numbering runs on after a replay: after three stored deals
// the next new deck is Fresh(4).
TDeck TDeckFeed::Draw() {
    ++Dealt;
    if (Next) {
        const TDeck deck = *Next;
        Next.reset();
        return deck;
    }
    return Fresh(Dealt);
}

// The table's deck source holds its own shared pointer to the feed, so a table handed over by
// TakeTable can go on drawing after this object is gone.
TReplayedTable::TReplayedTable(TDeckFeed::TFresh fresh)
    : DeckFeed(std::make_shared<TDeckFeed>(std::move(fresh))),
      LiveTable(std::make_unique<TTable>([feed = DeckFeed] { return feed->Draw(); })) {}

std::string TReplayedTable::Apply(const TStoredStep& step) {
    if (!LiveTable) return "the table was handed over";
    // With StepCount at 4 only step 5 is taken, so a gap, a repeat or a swapped pair in the log
    // stops the replay.
    if (step.Sequence != StepCount + 1)
        return "step " + std::to_string(step.Sequence) + " where step " +
               std::to_string(StepCount + 1) + " comes next";
    // A watcher's line is said from no seat.
    if (step.Kind == TStoredStep::Talk) {
        TSaid said;
        // The seat is stored twice, in the step and inside the line, and both must agree.
        if (!SaidFromStored(step.Name, said) || said.Seat != step.Seat)
            return "a line of talk that this server could not have said";
        Said.Add(said);
        ++StepCount;
        return {};
    }
    if (step.Seat < 1 || step.Seat > 3) return "no such seat at this table";
    std::string refusal;
    switch (step.Kind) {
    case TStoredStep::Join:
        refusal = ApplyJoin(step);
        break;
    case TStoredStep::Leave:
        refusal = ApplyLeave(step);
        break;
    case TStoredStep::Move:
        refusal = ApplyMove(step);
        break;
    case TStoredStep::StandIn:
        refusal = ApplyStandIn(step, true);
        break;
    case TStoredStep::Back:
        refusal = ApplyStandIn(step, false);
        break;
    default:
        refusal = "no such step";
        break;
    }
    if (refusal.empty()) ++StepCount;
    return refusal;
}

std::string TReplayedTable::ApplyJoin(const TStoredStep& step) {
    const bool computer = step.ComputerLevel != -1;
    if (computer &&
        (step.ComputerLevel < int(TLevel::Easy) || step.ComputerLevel > int(TLevel::Strong)))
        return "a computer's level is easy, normal or strong";
    if (computer ? !step.TokenHash.isEmpty() : step.TokenHash.size() != 32)
        return "a person's seat has a token hash of 32 bytes, a computer's none";
    // The size is in bytes and UTF-8 needs at most four for a sign, so this is a coarse bound
    // rather than a count of signs.
    if (step.Name.empty() || step.Name.size() > 4 * std::size_t(TTable::MaxNameLength))
        return "a seat's name has 1 to 25 signs";
    const TTableSeat& taken = LiveTable->Seat(step.Seat);
    // Only a person may join a taken seat, and only a computer's; any other join of a taken seat
    // is refused below.
    if (taken.Taken && taken.Computer && !computer) {
        // A person takes a computer's seat over, with its totals.
        if (!LiveTable->TakeComputerSeat(step.Seat, step.Name))
            return "a computer's seat is taken over only between deals";
        SeatRows[std::size_t(step.Seat)] = {true, step.Name, -1, 0, step.TokenHash};
        return {};
    }
    if (taken.Taken) return "the seat is taken";
    // The table takes the first free seat; a log that says otherwise is not
    // this table's.
    for (int s = 1; s < step.Seat; ++s)
        if (!LiveTable->Seat(s).Taken) return "the seat taken is not the first free one";
    std::string refusal;
    const int seat = LiveTable->Join(step.Name, computer, refusal);
    if (seat == 0) return refusal;
    // Written after the table has accepted the join, so a refused one leaves the rows as they
    // were.
    SeatRows[std::size_t(seat)] = {true, step.Name, step.ComputerLevel, step.ComputerSeed,
                                   step.TokenHash};
    return {};
}

std::string TReplayedTable::ApplyLeave(const TStoredStep& step) {
    if (!LiveTable->Seat(step.Seat).Taken) return "the seat is free";
    // Asked before Leave, which changes the table the answer depends on. When the seat becomes
    // free its row is emptied; otherwise the row keeps its name and loses just the token hash,
    // which ApplyStandIn reads as a seat given up.
    const bool waiting = LiveTable->LeaveFrees();
    LiveTable->Leave(step.Seat);
    if (waiting)
        SeatRows[std::size_t(step.Seat)] = {};
    else
        SeatRows[std::size_t(step.Seat)].TokenHash.clear();
    return {};
}

std::string TReplayedTable::ApplyStandIn(const TStoredStep& step, bool standIn) {
    const TTableSeat& seat = LiveTable->Seat(step.Seat);
    if (!seat.Taken || seat.Computer) return "a computer stands in only for a person's seat";
    if (seat.StandIn == standIn)
        return standIn ? "a computer plays that seat already" : "no computer plays that seat";
    if (SeatRows[std::size_t(step.Seat)].TokenHash.isEmpty()) return "the seat was given up";
    LiveTable->SetStandIn(step.Seat, standIn);
    // A stand-in plays for a person away; the person back is there.
    LiveTable->SetAway(step.Seat, standIn);
    return {};
}

std::string TReplayedTable::ApplyMove(const TStoredStep& step) {
    const TCommand& command = step.Command;
    // These bounds are checked here because the values come from storage and may lie beyond the
    // enumerators.
    if (command.Kind > TCommand::Ok) return "no such command";
    if (command.Choice > TBid::Solo) return "no such bid";
    if (command.Kind == TCommand::Deal) {
        const std::string problem = DeckProblem(step.Deck, StandardCardSet());
        if (!problem.empty()) return "the stored deck is not a deck: " + problem;
        DeckFeed->Give(step.Deck);
    }
    const std::string refusal = LiveTable->Command(step.Seat, command);
    // If the table refused the deal before drawing, the stored deck would still be waiting and
    // would turn up in a later deal.
    DeckFeed->Forget();
    return refusal;
}

std::unique_ptr<TReplayedTable> ReplayTable(const std::vector<TStoredStep>& steps,
                                            std::size_t count, TDeckFeed::TFresh fresh,
                                            std::string& problem) {
    auto replayed = std::make_unique<TReplayedTable>(std::move(fresh));
    // A count beyond the end of steps replays them all; problem is written only on a refusal.
    for (std::size_t i = 0; i < count && i < steps.size(); ++i) {
        const std::string refusal = replayed->Apply(steps[i]);
        if (!refusal.empty()) {
            problem = "step " + std::to_string(i + 1) + ": " + refusal;
            return nullptr;
        }
    }
    return replayed;
}
