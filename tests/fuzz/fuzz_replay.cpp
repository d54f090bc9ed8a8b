// Any stored log fed to the replay of a table (TableReplay.h), as a damaged
// or hostile database could hold it: every step is taken or refused without
// a crash; a refused step changes nothing a seat sees; and the steps taken,
// replayed again from the start, make the same table.
//
// The input is steps of 8 bytes (a shorter tail is left out):
//   0  kind: bits 0-2 the step's kind (0 join, 1 leave, 2 move; more is none);
//      with bits 3-4 both set, the step's number is off by bits 5-7
//   1  seat: the byte % 5 (0 and 4 are no seat)
//   2  join: the computer's level as a signed byte (-1 a person);
//      move: bit 7 set picks one of the moves the seat may make now (by byte
//      3), else bits 0-2 are the command's kind (more than 4 is none)
//   3  join: the name's length; move: the bid, or which allowed move
//   4  join: bit 0 a token hash of 32 bytes, bit 1 one of 31; deal: bit 7 a
//      deck with one card twice
//   4-5 move: the first card; deal: the seed of its deck
//   6-7 move: the second card
//
// links: voru_server_lib

#include "FuzzSupport.h"
#include "server/StateFrames.h"
#include "server/TableReplay.h"

#include <random>

namespace {

constexpr std::size_t StepBytes = 8;

TDeck NoFreshDeck(int) {
    Fail("a replayed table asked for a new deck");
}

std::vector<QByteArray> Frames(const TTable& table) {
    TSheetJson sheet;
    const TStateFrames frames(table, "ABCD1234", sheet);
    return {frames.For(1), frames.For(2), frames.For(3)};
}

uint16_t Word(const uint8_t* b) {
    return uint16_t(b[0] | (b[1] << 8));
}

// The command of one of the moves seat may make now.
TCommand AllowedCommand(const TTable& table, int seat, uint8_t which) {
    const TAllowedMoves allowed = table.AllowedFor(seat);
    if (allowed.Deal) return {TCommand::Deal};
    if (allowed.Ok) return {TCommand::Ok};
    if (!allowed.Bids.empty()) return {TCommand::Bid, allowed.Bids[which % allowed.Bids.size()]};
    if (!allowed.Cards.empty())
        return {TCommand::Card, TBid::None, allowed.Cards[which % allowed.Cards.size()]};
    if (allowed.LayAway && table.Deal()) {
        const TPlayerView view = table.Deal()->ViewFor(seat);
        std::vector<uint16_t> ten = view.Hand;
        ten.insert(ten.end(), view.Talon.begin(), view.Talon.end());
        if (ten.size() >= 2) {
            const std::size_t a = which % ten.size(), b = (a + 1 + which / 16) % ten.size();
            return {TCommand::LayAway, TBid::None, ten[a], ten[b]};
        }
    }
    return {TCommand::Ok};
}

TStoredStep StepOf(const uint8_t* b, int64_t next, const TTable& table) {
    TStoredStep step;
    step.Kind = TStoredStep::TKind(b[0] & 7);
    step.Sequence = (b[0] & 0x18) == 0x18 ? next + (b[0] >> 5) - 3 : next;
    step.Seat = b[1] % 5;
    if (step.Kind == TStoredStep::Join) {
        step.ComputerLevel = int(int8_t(b[2]));
        step.Name = std::string(b[3], 'n');
        if (b[4] & 1) step.TokenHash = QByteArray(32, char(b[5]));
        if (b[4] & 2) step.TokenHash = QByteArray(31, char(b[5]));
        step.ComputerSeed = Word(b + 6);
    } else if (step.Kind == TStoredStep::Move) {
        if (b[2] & 0x80)
            step.Command = AllowedCommand(table, step.Seat, b[3]);
        else
            step.Command = {TCommand::TKind(b[2] & 7), TBid(b[3] % 6), Word(b + 4), Word(b + 6)};
        if (step.Command.Kind == TCommand::Deal) {
            TShuffleGenerator gen(Word(b + 4));
            step.Deck = ShuffledDeck(gen);
            if (b[4] & 0x80) step.Deck[b[5] % step.Deck.size()] = step.Deck[0];
        }
    }
    return step;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TReplayedTable replayed(NoFreshDeck);
    std::vector<TStoredStep> taken;
    for (std::size_t at = 0; at + StepBytes <= size; at += StepBytes) {
        const TStoredStep step = StepOf(data + at, replayed.Steps() + 1, replayed.Table());
        const std::vector<QByteArray> before = Frames(replayed.Table());
        const uint64_t version = replayed.Table().Version();
        const std::string refusal = replayed.Apply(step);
        if (refusal.empty()) {
            Check(replayed.Steps() == int64_t(taken.size()) + 1, "a step taken is not counted");
            taken.push_back(step);
        } else {
            Check(replayed.Steps() == int64_t(taken.size()), "a refused step is counted");
            Check(replayed.Table().Version() == version, "a refused step changed the table",
                  QString::fromStdString(refusal));
            Check(Frames(replayed.Table()) == before, "a refused step changed a seat's frame",
                  QString::fromStdString(refusal));
        }
    }
    std::string problem;
    const std::unique_ptr<TReplayedTable> again =
        ReplayTable(taken, taken.size(), NoFreshDeck, problem);
    Check(again != nullptr, "the steps taken are refused when replayed again",
          QString::fromStdString(problem));
    Check(Frames(again->Table()) == Frames(replayed.Table()),
          "the steps taken make another table when replayed again");
    Check(again->Seats()[1].TokenHash == replayed.Seats()[1].TokenHash &&
              again->Seats()[2].TokenHash == replayed.Seats()[2].TokenHash &&
              again->Seats()[3].TokenHash == replayed.Seats()[3].TokenHash,
          "the steps taken seat other tokens when replayed again");
    return 0;
}
