// The rules' card tables that the page needs, written by the build from the
// rules' own (tools/cardtables): the game's order of the cards, in which a
// hand is sorted, and what a card led asks to be followed.

declare const CARD_TABLES: { rank: number[]; follow: string[] };

// Trumps first from the highest, then spades, clubs and hearts by rank.
export function SortInGameOrder(codes: number[]): number[] {
  const rank = (code: number) => CARD_TABLES.rank[code] ?? 1000 + code;
  return [...codes].sort((a, b) => rank(a) - rank(b));
}

// Why a card that does not follow the card led is refused; empty when every
// card follows it.
export function FollowReason(led: number): string {
  const follow = CARD_TABLES.follow[led] ?? "";
  return follow ? `You must follow ${follow}.` : "";
}
