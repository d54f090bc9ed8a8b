/*
 * Keeps the taker's ten cards in one fixed list and notes which two lie in the talon places. The
 * hand is worked out from these as the list less the two placed cards, so a swap only changes a
 * place.
 */
#include "rules/TalonExchange.h"

#include <algorithm>

void TTalonExchange::Begin(const std::vector<uint16_t>& hand, const std::vector<uint16_t>& talon) {
    Ten = hand;
    Ten.insert(Ten.end(), talon.begin(), talon.end());
    Places = {talon.size() > 0 ? talon[0] : uint16_t(0), talon.size() > 1 ? talon[1] : uint16_t(0)};
    // With other than two talon cards no exchange starts, and Swap and Place refuse.
    IsRunning = talon.size() == 2;
}

void TTalonExchange::End() {
    IsRunning = false;
    Ten.clear();
    Places = {};
}

bool TTalonExchange::Holds(const std::vector<uint16_t>& hand,
                           const std::vector<uint16_t>& talon) const {
    if (!IsRunning) return false;
    std::vector<uint16_t> ten = hand;
    ten.insert(ten.end(), talon.begin(), talon.end());
    std::vector<uint16_t> mine = Ten;
    // Sorted copies are compared, so swaps and the order of the cards do not matter.
    std::sort(ten.begin(), ten.end());
    std::sort(mine.begin(), mine.end());
    return ten == mine;
}

bool TTalonExchange::Swap(uint16_t card, int place) {
    if (!IsRunning || place < 0 || place > 1) return false;
    const std::vector<uint16_t> hand = Hand();
    if (std::find(hand.begin(), hand.end(), card) == hand.end()) return false;
    // The card that lay here returns to the hand by itself: with places {A, B}, putting C in place
    // 0 gives {C, B}, and Hand() lists A again.
    Places[std::size_t(place)] = card;
    return true;
}

uint16_t TTalonExchange::Place(int place) const {
    if (!IsRunning || place < 0 || place > 1) return 0;
    return Places[std::size_t(place)];
}

std::vector<uint16_t> TTalonExchange::Hand() const {
    std::vector<uint16_t> hand = Ten;
    for (uint16_t placed : Places)
        if (const auto it = std::find(hand.begin(), hand.end(), placed); it != hand.end())
            hand.erase(it);
    return hand;
}
