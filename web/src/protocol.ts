// The frames of the online protocol (docs/online-protocol.md) as the page
// reads them. The page draws from the last state alone.

import type { TalkLine } from "./talk";

export type Bid = "none" | "pass" | "take" | "solo";

export interface PlayerInfo {
  seat: number;
  taken: boolean;
  name: string;
  computer: boolean;
  away: boolean;
  confirmed: boolean;
  total: number;
}

export interface Row {
  taker: number;
  takerDelta: number;
  defenderDelta: number;
}

export interface Moves {
  deal: boolean;
  bids: Bid[];
  layAway: boolean;
  cards: number[];
  ok: boolean;
}

export interface SeenTrick {
  leader: number;
  cards: number[]; // by seat 1..3
  winner: number;
  points: number;
}

export interface View {
  me: number;
  dealer: number;
  pool: number;
  bids: Bid[]; // by seat 1..3
  taker: number;
  solo: boolean;
  hand: number[];
  talon: number[];
  laidAway: number[];
  tricks: SeenTrick[];
  leader: number;
  trick: number[]; // by seat 1..3, 0: not played yet
  sidePoints: number;
  takerPoints: number;
  defenderPoints: number;
  allPassed: boolean;
}

// A move as a client sends it; a hint names one in the same form.
export type Move =
  | { type: "deal" }
  | { type: "ok" }
  | { type: "bid"; bid: Bid }
  | { type: "layAway"; cards: number[] }
  | { type: "play"; card: number };

export type Stage = "waiting" | "newDeal" | "inDeal" | "trickDone" | "over";

export interface State {
  type: "state";
  table: string;
  seat: number;
  stage: Stage;
  phase: "none" | "bidding" | "layAway" | "play" | "done";
  dealer: number;
  pool: number;
  dealNumber: number;
  toMove: number;
  players: PlayerInfo[];
  rows: Row[];
  left: number;
  moves: Moves;
  view?: View;
}

// An open table as the lobby lists it.
export interface OpenTable {
  code: string;
  players: { seat: number; name: string; computer: boolean; away: boolean }[];
  free: number;
  computers: number;
  takeable: number;
  level: string;
  whenAway: "end" | "computer";
  deals: number;
  stage: "waiting" | "playing";
}

export type ServerFrame =
  | { type: "welcome"; version: number }
  | { type: "refused"; reason: string }
  | { type: "tableCreated"; code: string; link: string }
  | { type: "joined"; table: string; seat: number; token: string; game?: string }
  | { type: "left"; table: string; reason?: string }
  | { type: "watching"; table: string; watcher: number; name: string }
  | { type: "watchers"; table: string; count: number }
  | TalkLine
  | { type: "games"; request: string; games: KeptGame[] }
  | { type: "error"; request: string; reason: string }
  | { type: "hint"; move: Move }
  | { type: "clockPlayed"; seat: number; request: string }
  | { type: "lobby"; tables: OpenTable[]; more: number }
  | { type: "seatComing"; table: string; seat: number }
  | State;

// A kept game as a list of games shows it (docs/online-protocol.md).
export interface KeptGame {
  id: string;
  link: string;
  started: number;
  ended: number;
  deals: number;
  left: number;
  players: { seat: number; name: string; total: number; computer: string | null }[];
}

export const ProtocolVersion = 2;

// The seat after seat, round the table.
export function NextSeat(seat: number): number {
  return (seat % 3) + 1;
}

// A code as the server writes it: Crockford's signs in groups, a typed O read
// as 0 and I or L as 1; empty when it cannot be one.
export function NormalCode(typed: string): string {
  const signs = typed
    .toUpperCase()
    .replace(/[^0-9A-Z]/g, "")
    .replace(/O/g, "0")
    .replace(/[IL]/g, "1");
  if (/U/.test(signs)) return "";
  if (signs.length === 8) return signs.slice(0, 4) + "-" + signs.slice(4);
  if (signs.length === 9) return [signs.slice(0, 3), signs.slice(3, 6), signs.slice(6)].join("-");
  return "";
}
