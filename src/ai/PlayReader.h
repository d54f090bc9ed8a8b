#pragma once
// Reads the cards the others have played: how likely a sampled deal is to
// have produced them. Each card another player played is compared with the
// card a rule-based player would have played from that player's hand in
// the sample, as that player then saw the deal; a deal where they agree is
// likelier than one where they do not. The others need not play by the
// rule: agreement only weighs, it never rules a deal out.

#include "ai/Determinizer.h"

#include <random>
#include <vector>

class TPlayReader {
  public:
    // The plays of the view to read, those of its first readTricks tricks, a
    // play off the rule weighing offRule; false when there is nothing to
    // read (no card of another player played yet).
    bool Prepare(const TPlayerView& view, int readTricks = 8, double offRule = 0.35);

    // The weight of a sampled deal: 1 when every play of the others is the
    // rule's, less for every play that is not.
    double Weight(const TSampledDeal& sample) const;

    // A deal drawn from sampler, weighed among candidates by how well it
    // explains the plays seen.
    TSampledDeal Sample(const TDeterminizer& sampler, std::mt19937_64& gen) const;

  private:
    struct TPlay {
        int Player = 0;      // 1..3
        int Trick = 0;       // index into the view's tricks; the current trick after them
        uint16_t Card = 0;   // the card played
        TCardMask Later = 0; // the player's cards played from this trick on
    };

    const TPlayerView* View = nullptr;
    double OffRule = 0.35;
    std::vector<TPlay> Plays;
};
