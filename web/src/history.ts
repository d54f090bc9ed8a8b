// The games this browser's seats played and the server's recent games, as
// lists on the first page (newest first: date, players, result), each
// opening its replay. The seats are remembered by their tokens, kept in this
// browser's storage for this server only; the server finds a seat's games by
// its token and shows nobody else's hands.

import { KeptSession } from "./account";
import { Connection } from "./connection";
import { El } from "./dom";
import { KeptGame, ServerFrame } from "./protocol";
import { ComputerLabel } from "./replay";

const SeatsKey = "voru.seats";
// As many as one myGames may name.
const MaxSeats = 20;

interface KeptSeat {
  token: string;
  game?: string;
}

function LoadSeats(): KeptSeat[] {
  try {
    const seats = JSON.parse(localStorage.getItem(SeatsKey) ?? "[]") as KeptSeat[];
    return Array.isArray(seats) ? seats.filter((s) => typeof s.token === "string") : [];
  } catch {
    return [];
  }
}

// A seat taken: its games are this browser's from now on.
export function RememberSeat(token: string, game?: string): void {
  const seats = LoadSeats().filter((s) => s.token !== token);
  seats.push({ token, game });
  localStorage.setItem(SeatsKey, JSON.stringify(seats.slice(-MaxSeats)));
}

function When(ms: number): string {
  return new Date(ms).toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" });
}

// One game in a list: a link to its replay.
function GameItem(game: KeptGame): HTMLLIElement {
  const item = El("li", "game");
  const link = El("a", "game-link");
  link.href = game.link;
  link.append(El("span", "game-date", When(game.ended)));
  const best = Math.max(...game.players.map((p) => p.total));
  const players = El("span", "game-players");
  game.players.forEach((p, i) => {
    if (i) players.append(", ");
    const who = El("span", p.total === best ? "game-player best" : "game-player",
      `${p.computer ? ComputerLabel(p.name, p.computer) : p.name} ${p.total > 0 ? "+" : ""}${p.total}`);
    players.append(who);
  });
  link.append(players);
  const deals = game.deals === 1 ? "1 deal" : `${game.deals} deals`;
  link.append(El("span", "game-deals", game.left ? `${deals}, ended by a leave` : deals));
  item.append(link);
  return item;
}

function List(title: string, empty: string): { section: HTMLElement; fill: (games: KeptGame[]) => void; say: (t: string) => void } {
  const section = El("section", "history-list");
  const heading = El("h2", "", title);
  const list = El("ol", "games");
  const note = El("p", "history-note", "Loading...");
  section.append(heading, note, list);
  return {
    section,
    fill: (games) => {
      list.replaceChildren(...games.map(GameItem));
      note.textContent = games.length ? "" : empty;
    },
    say: (text) => (note.textContent = text),
  };
}

// The first page's lists: this browser's games and the server's recent ones.
export function HistoryPanel(): HTMLElement {
  const panel = El("div", "history");
  const mine = List("Your games", "No game of yours is kept here yet.");
  const recent = List("Recent games on this server", "No game has been kept here yet.");
  panel.append(mine.section, recent.section);
  // The two answers may come in either order (the server reads them apart).
  const due = new Set(["myGames", "recentGames"]);
  const ask = () => {
    connection.Send({ type: "myGames", tokens: LoadSeats().map((s) => s.token) });
    connection.Send({ type: "recentGames" });
  };
  const connection: Connection = new Connection("/", {
    // Logged in, the list holds the account's games too, wherever they
    // were played.
    Ready: () => {
      const session = KeptSession();
      if (session) connection.Send({ type: "logInSession", session });
      else ask();
    },
    Frame: (frame: ServerFrame) => {
      const f = frame as { type: string; request?: string };
      if ((f.type === "loggedIn" || f.type === "error") && f.request === "logInSession") {
        ask();
        return;
      }
      if (frame.type !== "games" && frame.type !== "error") return;
      if (!due.has(frame.request)) return;
      const list = frame.request === "myGames" ? mine : recent;
      if (frame.type === "games") list.fill(frame.games);
      else list.say(frame.reason);
      due.delete(frame.request);
      if (!due.size) connection.Stop();
    },
    Lost: () => {},
  });
  connection.Open();
  return panel;
}
