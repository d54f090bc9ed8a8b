// A game played at the page, then left, is kept: the first page lists it
// under the player's games and the server's recent ones, and its link
// replays it deal by deal and trick by trick with every hand open, by keys
// and by buttons, on a laptop and a phone. The replay is the game played:
// each deal's hand of the page's seat, each trick's cards and winner and each
// deal's row are those the page saw while it played. The record downloaded
// and checked by voru-player --replay gives the same rows.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Bin, Check, NewTableOnPage, PlayUntil, RunTest, ShotDir, Watch } from "./support.mjs";

const state = mkdtempSync(join(tmpdir(), "voru-replay-"));
const Shots = ShotDir;

// What the page saw of each deal: its hand as dealt, the finished tricks,
// and the rows after it.
function Record(watch) {
  const deals = new Map();
  for (const s of watch.states) {
    const v = s.view;
    if (!v || !s.dealNumber) continue;
    const deal = deals.get(s.dealNumber) ?? { hand: null, tricks: [], rows: 0 };
    if (!deal.hand && s.phase === "bidding") deal.hand = [...v.hand].sort((a, b) => a - b);
    if (v.tricks.length >= deal.tricks.length) deal.tricks = v.tricks;
    deal.rows = s.rows.length;
    deals.set(s.dealNumber, deal);
  }
  return deals;
}

const Codes = (locator) => locator.evaluateAll((els) => els.map((e) => Number(e.dataset.code)));

await RunTest("Web.AGameReplayedInThePageIsTheGamePlayed", async ({ server, browser }) => {
  const context = await browser.newContext({ viewport: { width: 1144, height: 820 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  const watch = Watch(page);
  await NewTableOnPage(page, server.url, "Ann");
  for (const level of ["normal", "easy"]) {
    await page.getByLabel("Computer's level").selectOption(level);
    await page.getByRole("button", { name: "Add computer" }).click();
  }
  const last = await PlayUntil(page, watch, (s) => s.rows.length >= 2 && s.stage === "newDeal");
  const seat = last.seat;
  const played = Record(watch);
  const rows = last.rows;

  // Leaving ends the game; the first page lists it.
  await page.getByRole("button", { name: "Leave", exact: true }).click();
  await page.getByRole("button", { name: "Leave the table" }).click();
  await page.waitForURL(server.url + "/");
  const mine = page.locator(".history-list").first().locator("a.game-link");
  await mine.first().waitFor({ timeout: 15000 }).catch(async (e) => {
    throw new Error(`${e.message}\nthe first page shows: ${await page.locator("#app").textContent()}`);
  });
  Check(await mine.count() === 1, "one game of the player's is listed");
  const recent = page.locator(".history-list").nth(1).locator("a.game-link");
  await recent.first().waitFor();
  const listed = await mine.first().textContent();
  Check(listed.includes("Ann") && listed.includes("normal") && listed.includes("easy"),
    `the list names the players: ${listed}`);
  const total = last.players[seat - 1].total;
  Check(listed.includes(`Ann ${total > 0 ? "+" : ""}${total}`), `the list shows Ann's total ${total}: ${listed}`);
  await page.screenshot({ path: `${Shots}/history-desktop.png` });
  const link = await mine.first().getAttribute("href");
  Check(/^\/g\/[0-9a-f]{20}$/.test(link), `the game's link ${link}`);

  // The record, downloaded and checked by the rules alone, has the rows played.
  const record = await (await fetch(server.url + link.replace("/g/", "/games/") + ".json")).text();
  const file = join(state, "game.json");
  writeFileSync(file, record);
  const out = execFileSync(`${Bin}/voru-player`, ["--replay", file], { encoding: "utf8" }).trim().split("\n");
  let totals = [0, 0, 0];
  rows.forEach((row, i) => {
    const changes = [1, 2, 3].map((s) => (s === row.taker ? row.takerDelta : row.defenderDelta));
    totals = totals.map((t, k) => t + changes[k]);
    Check(out[i] === `row ${i + 1} taker=${row.taker} changes=${changes.join(",")} totals=${totals.join(",")}`,
      `voru-player's row ${i + 1}: ${out[i]}`);
  });

  // The replay, deal by deal and trick by trick, by keys.
  await mine.first().click();
  await page.waitForURL(server.url + link);
  const replay = page.locator(".replay");
  await replay.waitFor();
  const deals = JSON.parse(record).deals.length;
  const hand = (s) => page.locator(`.replay-seat[data-seat="${s}"] .replay-hand .rcard`);
  let rowsSeen = 0;
  for (let d = 1; d <= deals; ++d) {
    await page.waitForFunction((n) => document.querySelector(".replay")?.dataset.deal === String(n), d);
    const saw = played.get(d);
    const dealt = (await Codes(hand(seat))).sort((a, b) => a - b);
    Check(saw && JSON.stringify(dealt) === JSON.stringify(saw.hand), `deal ${d}: the page's hand as dealt`);
    for (const s of [1, 2, 3]) Check((await hand(s).count()) === 8, `deal ${d}: seat ${s}'s hand is open`);
    if (d === 1) await page.screenshot({ path: `${Shots}/replay-desktop.png` });
    await page.keyboard.press("ArrowDown");
    for (const [t, trick] of saw.tricks.entries()) {
      await page.keyboard.press("ArrowDown");
      const shown = await Codes(page.locator(".replay-trick .rcard"));
      const cards = [1, 2, 3].map((s) => trick.cards[s - 1]);
      Check(JSON.stringify(shown) === JSON.stringify(cards), `deal ${d}, trick ${t + 1}: ${shown} is ${cards}`);
      const winner = await page.locator(".replay-trick .replay-place").evaluateAll(
        (places) => places.findIndex((p) => p.querySelector(".rcard.winner")) + 1);
      Check(winner === trick.winner, `deal ${d}, trick ${t + 1}: seat ${trick.winner} wins`);
      if (d === 1 && t === 3) await page.screenshot({ path: `${Shots}/replay-trick-desktop.png` });
    }
    if (saw.tricks.length === 8) {
      const sheet = await page.locator(".replay-sheet tr:not(.totals)").evaluateAll((trs) =>
        trs.slice(1).map((tr) => Array.from(tr.querySelectorAll("td")).slice(1).map((td) => Number(td.textContent))));
      const row = rows[rowsSeen++];
      const expected = [1, 2, 3].map((s) => (s === row.taker ? row.takerDelta : row.defenderDelta));
      Check(JSON.stringify(sheet[sheet.length - 1]) === JSON.stringify(expected),
        `deal ${d}: the replay's row ${sheet[sheet.length - 1]} is the row played ${expected}`);
    }
    if (d < deals) await page.keyboard.press("PageDown");
  }
  Check(rowsSeen === rows.length, `every row was replayed (${rowsSeen} of ${rows.length})`);

  // Back and forth by buttons and arrows: one move back shows the card again in its hand.
  await page.keyboard.press("Home");
  await page.waitForFunction(() => document.querySelector(".replay")?.dataset.step === "0");
  await page.getByRole("button", { name: "Move \u25b6" }).click();
  await page.getByRole("button", { name: "Move \u25b6" }).click();
  Check(await replay.getAttribute("data-step") === "2", "two moves on by the button");
  await page.keyboard.press("ArrowLeft");
  Check(await replay.getAttribute("data-step") === "1", "one move back by the arrow");
  await page.keyboard.press("ArrowRight");
  Check(await replay.getAttribute("data-step") === "2", "one move on by the arrow");
  await page.getByRole("button", { name: "|\u25c0 Deal" }).click();
  Check(await replay.getAttribute("data-step") === "0", "back to the deal's start by the button");

  // A phone: the history and the replay fit its width.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const small = await phone.newPage();
  await small.goto(server.url + link);
  await small.locator(".replay .rcard").first().waitFor();
  await small.getByRole("button", { name: "Trick \u25b6\u25b6" }).tap();
  await small.getByRole("button", { name: "Trick \u25b6\u25b6" }).tap();
  await small.getByRole("button", { name: "Trick \u25b6\u25b6" }).tap();
  const width = await small.evaluate(() => document.documentElement.scrollWidth);
  Check(width <= 390, `the replay fits a phone's width (${width} px)`);
  await small.screenshot({ path: `${Shots}/replay-phone.png`, fullPage: true });
  await small.goto(server.url + "/");
  await small.locator(".history-list a.game-link").first().waitFor();
  await small.screenshot({ path: `${Shots}/history-phone.png`, fullPage: true });
  Check(errors.length === 0, `no script errors: ${errors}`);
}, ["--state", state]);
rmSync(state, { recursive: true, force: true });
