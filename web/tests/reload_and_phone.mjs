// A reload in mid-trick takes the seat back with the token kept for that
// table, and Leave gives it up and forgets the token; a phone held upright
// plays a deal by taps.
import { Check, NewTableOnPage, PlayUntil, ReportDrawTimes, RunTest, ShotDir, Watch } from "./support.mjs";

const test = process.argv[2];

if (test === "reload") {
  await RunTest("Web.AReloadInMidTrickTakesTheSeatBack", async ({ server, browser }) => {
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
    const watch = Watch(page);
    const code = await NewTableOnPage(page, server.url, "Ann");
    await page.getByRole("button", { name: "Add computer" }).click();
    await page.getByRole("button", { name: "Add computer" }).click();
    const before = await PlayUntil(page, watch, (s) =>
      s.stage === "inDeal" && s.phase === "play" && s.moves.cards.length > 0 && s.view.trick.some((c) => c));
    const keys = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("voru.table.")));
    Check(JSON.stringify(keys) === JSON.stringify([`voru.table.${code}`]), `the token is kept for this table only: ${keys}`);
    const count = watch.states.length;
    await page.reload();
    const after = await watch.until((s, n) => n > count && s.seat === before.seat, 20000, "the seat back");
    Check(JSON.stringify(after.view.hand) === JSON.stringify(before.view.hand), "the hand is back");
    Check(JSON.stringify(after.view.trick) === JSON.stringify(before.view.trick), "the trick is back");
    Check(after.players.every((p) => !p.away), "nobody is away");
    await page.locator(".hand .card").nth(before.view.hand.length - 1).waitFor();
    await PlayUntil(page, watch, (s) => s.rows.length >= 1);

    // Leave, once confirmed: the seat is given up, the token forgotten, and
    // the page is back at its start.
    await page.getByRole("button", { name: "Leave", exact: true }).click();
    await page.getByRole("dialog", { name: "Leave the table" })
      .getByRole("button", { name: "Leave the table", exact: true }).click();
    await page.waitForURL(`${server.url}/`);
    await page.getByRole("button", { name: "New table" }).waitFor();
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("voru.table.")));
    Check(kept.length === 0, `no token is kept: ${kept}`);
    Check(server.log().includes(`table ${code}: seat ${before.seat} left`), "the server saw the seat given up");
  });
}

if (test === "phone") {
  await RunTest("Web.APhonePlaysADealByTaps", async ({ server, browser }) => {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    });
    const page = await context.newPage();
    const watch = Watch(page);
    await NewTableOnPage(page, server.url, "Ann");
    await page.getByRole("button", { name: "Add computer" }).tap();
    await page.getByRole("button", { name: "Add computer" }).tap();
    await PlayUntil(page, watch, (s) => s.stage === "inDeal" && s.phase === "play" && s.view.tricks.length >= 2 &&
      s.view.trick.some((c) => c), { tap: true });
    // Fingertip-sized: every card of the hand and every shown button.
    const small = await page.evaluate(() => Array.from(document.querySelectorAll(".hand .card, .strip button"))
      .map((el) => el.getBoundingClientRect()).filter((r) => r.width > 0 && (r.width < 44 || r.height < 44)).length);
    Check(small === 0, `${small} targets are smaller than 44 px`);
    await page.screenshot({ path: `${ShotDir}/browser-phone.png` });
    const last = await PlayUntil(page, watch, (s) => s.rows.length >= 1, { tap: true });
    // The score sheet is one tap away.
    await page.getByRole("button", { name: "Score sheet" }).tap();
    const totals = page.locator(".sheet tr.totals td");
    await totals.nth(1).waitFor();
    Check(await totals.nth(1).textContent() === String(last.players[0].total), "the sheet shows the totals");
    await page.screenshot({ path: `${ShotDir}/browser-phone-sheet.png` });
    await ReportDrawTimes(page, "phone");
  });
}
