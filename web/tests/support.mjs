// What the page's tests share: a voru-server of the build on a loopback port
// the system picks, Debian's chromium driven by playwright-core, and waits
// that end on the event they wait for (or fail at a bound).
import { spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync } from "node:fs";
import { chromium } from "playwright-core";

export const Diagnostics = [];
export const Chromium = process.env.VORU_CHROMIUM || "/usr/bin/chromium";
export const Bin = process.env.VORU_BIN_DIR;

// Exit code that ctest reads as a skip.
export const Skip = 77;

export function SkipUnlessReady() {
  if (!Bin || !existsSync(`${Bin}/voru-server`)) {
    console.log("skipped: VORU_BIN_DIR names no folder with voru-server");
    process.exit(Skip);
  }
  if (!existsSync(Chromium)) {
    console.log(`skipped: no chromium at ${Chromium} (scripts/setup installs it)`);
    process.exit(Skip);
  }
}

// Starts a server (voru-server, or a stand-in that takes its options) and
// resolves when it listens: { url, port, process }.
export async function StartServer(extra = [], program = "voru-server") {
  const server = spawn(
    `${Bin}/${program}`,
    ["--port", "0", "--computer-pace-ms", "0", "--grace", "60",
      ...(extra.includes("--state") ? [] : ["--no-store"]), ...extra],
    { stdio: [program === "voru-server" ? "ignore" : "pipe", "pipe", "pipe"] },
  );
  let log = "";
  server.stderr.on("data", (d) => (log += d));
  let out = "";
  for await (const chunk of server.stdout) {
    out += chunk;
    const m = out.match(/listening on ws:\/\/127\.0\.0\.1:(\d+)/);
    if (m) return { port: Number(m[1]), url: `http://127.0.0.1:${m[1]}`, process: server, log: () => log };
  }
  throw new Error(`voru-server did not start: ${log}`);
}

export async function StopServer(server) {
  if (server.process.exitCode !== null) return;
  server.process.kill("SIGTERM");
  await once(server.process, "exit");
}

export async function LaunchBrowser() {
  return chromium.launch({
    executablePath: Chromium,
    // Tests run as root in CI, where chromium's sandbox cannot start.
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
}

// The whole state each state or change frame makes (protocol version 2), as
// a client written from docs/online-protocol.md keeps it: a state frame gives
// it, a change frame numbered one more than the last patches it. Null for any
// other frame; throws at a gap, which the page's own server never leaves.
export function StateFollower() {
  let state = null;
  let number = -1;
  const apply = (target, patch) => {
    const object = (v) => typeof v === "object" && v !== null && !Array.isArray(v);
    if (object(patch) && object(target)) {
      const out = { ...target };
      for (const [k, v] of Object.entries(patch)) {
        if (v === null) delete out[k];
        else out[k] = apply(out[k], v);
      }
      return out;
    }
    if (object(patch) && Array.isArray(target)) {
      const out = "*" in patch ? target.map((item) => apply(item, patch["*"])) : [...target];
      for (const [k, v] of Object.entries(patch)) if (k !== "+" && k !== "*") out[Number(k)] = apply(out[Number(k)], v);
      return patch["+"] ? out.concat(patch["+"]) : out;
    }
    return patch;
  };
  return (frame) => {
    if (frame.type === "state") {
      ({ n: number = -1, ...state } = frame);
      return state;
    }
    if (frame.type !== undefined || frame.n === undefined) return null;
    if (frame.n !== number + 1) throw new Error(`change ${frame.n} after ${number}`);
    const { n, ...patch } = frame;
    number = n;
    state = apply(state, patch);
    return state;
  };
}

// The states a page receives, as the page's own WebSocket sees them.
export function WatchStates(page) {
  const states = [];
  page.on("websocket", (ws) => {
    const follow = StateFollower();
    ws.on("framereceived", (f) => {
      if (typeof f.payload !== "string") return;
      const state = follow(JSON.parse(f.payload));
      if (state) states.push(state);
    });
  });
  return states;
}

// Every state frame the page receives, and a wait for the one that the
// condition holds for (given the frame and its number), bounded; and every
// refusal of a move the page sent (a move sent twice is one).
const MoveTypes = ["deal", "bid", "layAway", "play", "ok"];
export function Watch(page) {
  const watch = { states: [], waiters: new Set(), refused: [] };
  watch.last = () => watch.states[watch.states.length - 1];
  page.on("pageerror", (e) => Diagnostics.push(`page error: ${e.stack || e.message}`));
  page.on("websocket", (ws) => {
    const follow = StateFollower();
    ws.on("framereceived", (f) => {
      if (typeof f.payload !== "string") return;
      const frame = JSON.parse(f.payload);
      if (frame.type === "error" && MoveTypes.includes(frame.request)) watch.refused.push(frame);
      const state = follow(frame);
      if (!state) return;
      watch.states.push(state);
      for (const w of [...watch.waiters]) if (w.test(state, watch.states.length)) w.done(state);
    });
  });
  watch.until = (test, ms = 30000, what = "a state") =>
    new Promise((resolve, reject) => {
      const last = watch.last();
      if (last && test(last, watch.states.length)) return resolve(last);
      const w = {
        test,
        done: (frame) => {
          clearTimeout(w.timer);
          watch.waiters.delete(w);
          resolve(frame);
        },
      };
      w.timer = setTimeout(() => {
        watch.waiters.delete(w);
        reject(new Error(`no ${what} within ${ms} ms; last: ${JSON.stringify(watch.last())}`));
      }, ms);
      watch.waiters.add(w);
    });
  return watch;
}

const Values = ["ace", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
  "jack", "queen", "king"];
const Suits = ["spades", "diamonds", "clubs", "hearts"];
export const CardName = (code) => `${Values[Math.floor((code - 1) / 4)]} of ${Suits[(code - 1) % 4]}`;

// Does what a person at the page would do next, by the page's own controls,
// from what the last state offers; false when nothing is this seat's to do,
// or when the page holds the move back because it has sent it already (a
// later state of another seat's OK offers the same move again): a control
// the page shows off is not pressed.
export async function Act(page, state, tap) {
  const press = (locator) => (tap ? locator.tap({ timeout: 10000 }) : locator.click({ timeout: 10000 }));
  const button = (name) => page.getByRole("button", { name, exact: true });
  const offered = async (locator) => (await locator.isVisible()) && (await locator.isEnabled());
  const m = state.moves;
  const one = async (name) => {
    if (!(await offered(button(name)))) return false;
    await press(button(name));
    return true;
  };
  if (m.ok) return one("OK");
  if (m.deal) return one("Dial");
  if (m.bids.length) return one(m.bids.includes("take") ? "Take" : "Pass");
  if (m.layAway) {
    if (!(await offered(button("Play")))) return false;
    // Exchanges the first hand card with the first talon card, then plays.
    const first = page.locator(".hand .card").first();
    await press(first);
    await press(page.locator(".talon-a"));
    await press(button("Play"));
    return true;
  }
  if (m.cards.length) {
    if (!(await page.locator(`.hand .card.playable[data-code="${m.cards[0]}"]`).count())) return false;
    const card = page.locator(".hand").getByRole("button", { name: CardName(m.cards[0]), exact: true });
    await press(card); // lifts it
    await press(card); // plays it
    return true;
  }
  return false;
}

// Waits until the page has drawn state (the same fields, in any order).
export async function Drawn(page, state) {
  await page.waitForFunction(
    (s) => {
      const canonical = (v) =>
        Array.isArray(v) ? `[${v.map(canonical).join(",")}]`
        : typeof v === "object" && v !== null
          ? `{${Object.keys(v).sort().map((k) => `${JSON.stringify(k)}:${canonical(v[k])}`).join(",")}}`
          : JSON.stringify(v);
      const wanted = canonical(JSON.parse(s));
      return (window.voruDrawn || []).some((d) => canonical(JSON.parse(d)) === wanted);
    },
    JSON.stringify(state),
    { timeout: 10000 },
  );
}

// Plays the page's seat until done(state) holds, acting on every state the
// page has drawn, bounded by deadlineMs. While the seat has a move the table
// waits for it, so a control never goes away under a press; and a state that
// comes between a move and its answer offers the move again, which the page
// must not send twice: the server refuses none of the page's moves.
export async function PlayUntil(page, watch, done, { tap = false, deadlineMs = 120000 } = {}) {
  const deadline = Date.now() + deadlineMs;
  for (;;) {
    const count = watch.states.length;
    const state = watch.last();
    Check(watch.refused.length === 0, `the server refused no move: ${JSON.stringify(watch.refused)}`);
    if (state && done(state)) return state;
    if (state) {
      await Drawn(page, state);
      if (watch.states.length !== count) continue;
      try {
        await Act(page, state, tap);
      } catch (e) {
        Diagnostics.push(`while acting on state ${watch.states.length}: ${JSON.stringify(state)}`);
        Diagnostics.push(`states since: ${JSON.stringify(watch.states.slice(count))}`);
        throw e;
      }
    }
    await watch.until((_, n) => n > count, Math.max(1, deadline - Date.now()), "next state");
  }
}

// The score sheet as the page shows it: totals and rows, by seat.
export async function SheetOnPage(page) {
  return page.evaluate(() => {
    const cells = (tr) => Array.from(tr.querySelectorAll("td")).slice(1).map((td) => td.textContent);
    return {
      totals: cells(document.querySelector(".sheet tr.totals")),
      rows: Array.from(document.querySelectorAll(".sheet tbody tr")).map(cells),
    };
  });
}

// How long the page took from a state's arrival to the next frame drawn.
export async function ReportDrawTimes(page, label) {
  const times = await page.evaluate(() => window.voruDrawTimes || []);
  if (!times.length) return;
  const sorted = [...times].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))].toFixed(1);
  console.log(`${label}: ${times.length} states drawn; message to next frame p50 ${at(0.5)} ms, ` +
    `p95 ${at(0.95)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms`);
}

export function Check(condition, what) {
  if (!condition) throw new Error(`failed: ${what}`);
}

// Makes a new table from the page's first page and sits there; the code.
export async function NewTableOnPage(page, url, name) {
  await page.goto(url + "/");
  await page.getByLabel("Your name").fill(name);
  await page.getByRole("button", { name: "New table" }).click();
  await page.waitForURL(/\/t\/[0-9A-Z-]+$/);
  await page.getByRole("button", { name: "Add computer" }).waitFor();
  return new URL(page.url()).pathname.slice(3);
}

// Runs a test body with a server and a browser, and ends both whatever happens.
export async function RunTest(name, body, serverArgs = [], program = "voru-server") {
  SkipUnlessReady();
  const server = await StartServer(serverArgs, program);
  const browser = await LaunchBrowser();
  try {
    await body({ server, browser });
    console.log(`${name}: passed`);
  } catch (e) {
    console.error(`${name}: ${e.stack || e}`);
    console.error(Diagnostics.join("\n"));
    console.error(`server log:\n${server.log()}`);
    process.exitCode = 1;
  } finally {
    await browser.close();
    await StopServer(server);
  }
}

export const ShotDir = process.env.VORU_SHOT_DIR || ".";
