// The leaderboard (/?ratings): the server's rated players, best first,
// with their rating, games and deals; each name opens the player's page.

import { El } from "./dom";
import { AskServer, PlayerHref, RatedPlayer } from "./ratings";

// The link to the leaderboard, for the first page.
export function LeaderboardLink(): HTMLElement {
  const link = El("a", "leaderboard-link", "Leaderboard: the rated players of this server");
  link.href = "/?ratings";
  return link;
}

export async function StartLeaderboard(app: HTMLElement, header: HTMLElement): Promise<void> {
  document.title = "Voru leaderboard";
  const panel = El("section", "ratings");
  const title = El("h1", "ratings-title", "Leaderboard");
  const note = El("p", "ratings-note", "Loading...");
  const home = El("a", "ratings-home", "Back to the first page");
  home.href = "/";
  panel.append(title, note);
  app.append(header, panel);
  const answer = await AskServer<{ players: RatedPlayer[] }>({ type: "leaderboard" });
  if (typeof answer === "string") {
    note.textContent = answer;
    panel.append(home);
    return;
  }
  const players = Array.isArray(answer.players) ? answer.players : [];
  note.textContent = players.length
    ? "Players with an account, rated by the deals they play against people and computers."
    : "Nobody has been rated on this server yet.";
  const table = El("table", "ratings-table");
  const head = El("tr");
  for (const h of ["#", "Player", "Rating", "Games", "Deals"]) head.append(El("th", h === "Player" ? "" : "num", h));
  table.append(head);
  players.forEach((p, i) => {
    const row = El("tr");
    const name = El("a", "", p.name);
    name.href = PlayerHref(p.name);
    const cell = El("td");
    cell.append(name);
    row.append(El("td", "num", String(i + 1)), cell, El("td", "num", p.rating.toFixed(1)),
      El("td", "num", String(p.games)), El("td", "num", String(p.deals)));
    table.append(row);
  });
  if (players.length) panel.append(table);
  panel.append(home);
}
