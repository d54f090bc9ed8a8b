// The card rules: trumps, strengths, card points, the follow rule and the
// settling of a closed trick.

#include "Voru.h"

namespace {

// Trumps from the highest to the lowest: the queens, the jacks, then the
// ace, ten, king, nine, eight and seven of diamonds.
constexpr uint16_t TrumpsHighFirst[14] = {47, 45, 48, 46, 43, 41, 44, 42, 2, 38, 50, 34, 30, 26};

// The plain groups hold the ace, ten, king and nine of spades, clubs and
// hearts; every diamond of the deck is a trump.
constexpr int GroupSuits[3] = {0, 2, 3};
constexpr int GroupValues[4] = {1, 10, 13, 9}; // ace, ten, king, nine: strongest first

constexpr uint16_t CodeOf(int value, int suit) {
    return uint16_t(4 * (value - 1) + suit + 1);
}

constexpr TArray<bool, 1, 52> MakeTrumpSet() {
    TArray<bool, 1, 52> set{};
    for (uint16_t code : TrumpsHighFirst)
        set.Items[code - 1] = true;
    return set;
}

constexpr TArray<uint16_t, 1, 52> MakeCardStrength() {
    TArray<uint16_t, 1, 52> strength{};
    for (int i = 0; i < 14; ++i)
        strength.Items[TrumpsHighFirst[i] - 1] = uint16_t(14 - i);
    for (int suit : GroupSuits)
        for (int i = 0; i < 4; ++i)
            strength.Items[CodeOf(GroupValues[i], suit) - 1] = uint16_t(4 - i);
    return strength;
}

constexpr TArray<uint16_t, 1, 52> MakeCardPoints() {
    TArray<uint16_t, 1, 52> points{};
    for (int suit = 0; suit < 4; ++suit) {
        points.Items[CodeOf(1, suit) - 1] = 11;  // ace
        points.Items[CodeOf(10, suit) - 1] = 10; // ten
        points.Items[CodeOf(13, suit) - 1] = 4;  // king
        points.Items[CodeOf(12, suit) - 1] = 3;  // queen
        points.Items[CodeOf(11, suit) - 1] = 2;  // jack
    }
    return points;
}

bool IsCode(uint16_t code) {
    return code >= 1 && code <= 52;
}

// A slot of the trick, or 0 when the player number is none of 1..3.
uint16_t TrickCard(const TArray<uint16_t, 0, 3>& trick, uint16_t player) {
    return player >= 1 && player <= 3 ? trick[player] : 0;
}

} // namespace

const TArray<bool, 1, 52> TrumpSet = MakeTrumpSet();
const TArray<uint16_t, 1, 52> CardStrength = MakeCardStrength();
const TArray<uint16_t, 1, 52> CardPoints = MakeCardPoints();

bool IsTrump(uint16_t code) {
    return IsCode(code) && TrumpSet[code];
}

TCardClass ClassOf(uint16_t code) {
    if (IsTrump(code)) return ccTrump;
    if (!IsCode(code) || CardStrength[code] == 0) return ccNone;
    switch ((code - 1) % 4) {
    case 0:
        return ccSpades;
    case 2:
        return ccClubs;
    default:
        return ccHearts;
    }
}

uint16_t StrengthOf(uint16_t code) {
    return IsCode(code) ? CardStrength[code] : 0;
}

uint16_t PointsOf(uint16_t code) {
    return IsCode(code) ? CardPoints[code] : 0;
}

bool TVoru::CanPlay(uint16_t code) const {
    const TCardClass led = ClassOf(TrickCard(Trick, Leader));
    // Nothing led yet, or a led card outside trumps and groups: no obligation.
    if (led == ccNone) return true;
    return ClassOf(code) == led;
}

void TVoru::CloseTrick() {
    uint16_t winner = Leader;
    uint16_t best = TrickCard(Trick, Leader);
    // A best card outside trumps and groups ranks like a heart of strength 0:
    // every trump and every card of the hearts group beats it.
    auto classOfBest = [&best] {
        const TCardClass c = ClassOf(best);
        return c == ccNone ? ccHearts : c;
    };
    TCardClass bestClass = classOfBest();
    for (uint16_t p = 1; p <= 3; ++p) {
        if (p == Leader) continue;
        const uint16_t card = Trick[p];
        const TCardClass cardClass = ClassOf(card);
        bool beats;
        if (bestClass == ccTrump)
            beats = cardClass == ccTrump && StrengthOf(card) > StrengthOf(best);
        else
            beats = cardClass == ccTrump ||
                    (cardClass == bestClass && StrengthOf(card) > StrengthOf(best));
        if (beats) {
            best = card;
            winner = p;
            bestClass = classOfBest();
        }
    }

    const uint16_t points = PointsOf(Trick[1]) + PointsOf(Trick[2]) + PointsOf(Trick[3]);
    if (winner == Taker) {
        uint16_t counted = points;
        if (points != 0) Rec.TakerTrick = 1;
        if (points != 0 && Pool != 0 && !Rec.Solo) {
            counted += 2;
            DefenderPoints -= 1; // below zero it wraps: read it through SignedDefenderPoints
            Pool -= 1;
        }
        TakerPoints += counted;
    } else {
        if (points != 0) Rec.DefenderTrick = 1;
        DefenderPoints += points;
    }
    Trick[0] = points;
    Leader = winner;
    Active = winner;
    Rec.Confirms = 0;

    Rec.Trick[0] = Trick[0];
    Rec.TakerPoints = TakerPoints;
    Rec.DefenderPoints = DefenderPoints;
    Rec.Pool = Pool;
    Rec.Leader = Leader;
    Rec.Active = Active;
    SetActions(actTrickDone);
    WriteMove();
}

void ScoreFor(int workingValue, bool solo, int32_t& takerDelta, int32_t& defenderDelta) {
    struct Row {
        int taker, defender, soloTaker, soloDefender;
    };
    static constexpr Row Lost30 = {-6, 3, -12, 6};
    static constexpr Row Lost60 = {-4, 2, -10, 5};
    static constexpr Row Won90 = {2, -1, 8, -4};
    static constexpr Row Won121 = {4, -2, 10, -5};
    static constexpr Row NoDefenderTrick = {6, -3, 12, -6};
    static constexpr Row NoTakerTrick = {-8, 4, -14, 7};

    const Row* row;
    if (workingValue == 500)
        row = &NoTakerTrick;
    else if (workingValue == 200)
        row = &NoDefenderTrick;
    else if (workingValue <= 30)
        row = &Lost30;
    else if (workingValue <= 60)
        row = &Lost60;
    else if (workingValue <= 90)
        row = &Won90;
    else
        // 91 to 121, and above: only the pool rule's extra points lift a
        // taker past 121, and such a taker has won all the more.
        row = &Won121;
    takerDelta = solo ? row->soloTaker : row->taker;
    defenderDelta = solo ? row->soloDefender : row->defender;
}
