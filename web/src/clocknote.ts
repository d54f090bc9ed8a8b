// What the page says when a table's move clock ran out and a computer of the
// server made a seat's move (a "clockPlayed" frame).

import { State } from "./protocol";

const Did: Record<string, string> = {
  deal: "dealt",
  bid: "bid",
  layAway: "laid two cards away",
  play: "played a card",
  ok: "pressed OK",
};

export function ClockNote(state: State | null, seat: number, request: string): string {
  const did = Did[request] ?? "moved";
  if (state && seat === state.seat) return `Your time ran out: a computer ${did} for you.`;
  const name = state?.players[seat - 1]?.name.trim() || `Player ${seat}`;
  return `The time of ${name} ran out: a computer ${did} for them.`;
}

// How long the note stays, unless something else is said meanwhile.
export const ClockNoteMs = 6000;
