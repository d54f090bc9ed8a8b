// A rated player's page (/?player=NAME): the rating's course as a small
// plot, drawn here as SVG, and the player's figures over every rated game.

import { El } from "./dom";
import { AskServer, PlayerPage } from "./ratings";

const Svg = "http://www.w3.org/2000/svg";

function SvgEl(tag: string, attrs: Record<string, string | number>): SVGElement {
  const e = document.createElementNS(Svg, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  return e;
}

// The plot: the rating from the start through each game, a dot per game,
// the lowest and highest rating marked on the left.
export function CoursePlot(start: number, course: { ended: number; rating: number }[]): SVGElement {
  const width = 600, height = 200, left = 52, right = 10, top = 12, bottom = 24;
  const points = [start, ...course.map((c) => c.rating)];
  let low = Math.min(...points), high = Math.max(...points);
  if (high - low < 20) {
    const mid = (high + low) / 2;
    low = mid - 10;
    high = mid + 10;
  }
  const x = (i: number) => left + (points.length > 1 ? (i * (width - left - right)) / (points.length - 1) : 0);
  const y = (r: number) => top + ((high - r) * (height - top - bottom)) / (high - low);
  const svg = SvgEl("svg", { viewBox: `0 0 ${width} ${height}`, class: "course-plot", role: "img" });
  svg.setAttribute("aria-label", `Rating course over ${course.length} games, from ${start} to ${points[points.length - 1].toFixed(1)}`);
  svg.append(SvgEl("rect", { x: left, y: top, width: width - left - right, height: height - top - bottom, class: "plot-area" }));
  for (const r of [low, high, start]) {
    if (r < low || r > high) continue;
    svg.append(SvgEl("line", { x1: left, x2: width - right, y1: y(r), y2: y(r), class: r === start ? "plot-start" : "plot-grid" }));
    const label = SvgEl("text", { x: left - 4, y: y(r) + 4, class: "plot-label", "text-anchor": "end" });
    label.textContent = r.toFixed(0);
    svg.append(label);
  }
  svg.append(SvgEl("polyline", { points: points.map((r, i) => `${x(i)},${y(r)}`).join(" "), class: "plot-line" }));
  points.forEach((r, i) => {
    if (i) svg.append(SvgEl("circle", { cx: x(i), cy: y(r), r: 3, class: "plot-dot" }));
  });
  const games = SvgEl("text", { x: (left + width - right) / 2, y: height - 6, class: "plot-label", "text-anchor": "middle" });
  games.textContent = course.length === 1 ? "1 rated game" : `${course.length} rated games`;
  svg.append(games);
  return svg;
}

export async function StartPlayer(app: HTMLElement, header: HTMLElement, name: string): Promise<void> {
  document.title = `Voru: ${name}`;
  const panel = El("section", "ratings player-page");
  const title = El("h1", "ratings-title", name);
  const note = El("p", "ratings-note", "Loading...");
  const board = El("a", "ratings-home", "Leaderboard");
  board.href = "/?ratings";
  panel.append(title, note);
  app.append(header, panel);
  const page = await AskServer<PlayerPage>({ type: "player", name: name.slice(0, 25) });
  if (typeof page === "string") {
    note.textContent = page;
    panel.append(board);
    return;
  }
  note.textContent = `Rating ${page.rating.toFixed(1)} after ${page.games} ${page.games === 1 ? "game" : "games"}`;
  const f = page.figures;
  const figures = El("dl", "player-figures");
  const rows: [string, string][] = [
    ["Deals played", String(f.deals)],
    ["Taken", String(f.taken)],
    ["Solo", String(f.solo)],
    ["Won as taker", String(f.wonAsTaker)],
    ["Points per deal", f.pointsPerDeal.toFixed(2)],
    ["Pool units won", String(f.pool)],
  ];
  for (const [term, value] of rows) figures.append(El("dt", "", term), El("dd", "", value));
  panel.append(CoursePlot(page.start, page.course), figures, board);
}
