// What the rating views share: one question to the server on a connection
// of its own, and the address of a player's page.

import { Connection } from "./connection";
import { ServerFrame } from "./protocol";

export interface RatedPlayer {
  name: string;
  rating: number;
  games: number;
  deals: number;
}

export interface PlayerPage extends RatedPlayer {
  start: number;
  figures: { deals: number; taken: number; solo: number; wonAsTaker: number; points: number; pointsPerDeal: number; pool: number };
  course: { game: string; ended: number; rating: number }[];
}

export function PlayerHref(name: string): string {
  return `/?player=${encodeURIComponent(name)}`;
}

// Sends ask and resolves with the frame of its type, or the refusal's reason.
export function AskServer<T>(ask: { type: string; name?: string }): Promise<T | string> {
  return new Promise((resolve) => {
    const connection: Connection = new Connection("/", {
      Ready: () => connection.Send(ask),
      Frame: (frame: ServerFrame) => {
        const f = frame as unknown as { type: string; request?: string; reason?: string };
        if (f.type === ask.type) {
          connection.Stop();
          resolve(frame as unknown as T);
        } else if (f.type === "error" && f.request === ask.type) {
          connection.Stop();
          resolve(f.reason ?? "refused");
        }
      },
      Lost: () => {},
    });
    connection.Open();
  });
}
