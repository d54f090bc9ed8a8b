// A page and two computers of the server play scored deals; the page's score
// sheet is the server's, the page's first load stays small, every card and
// control has a name a screen reader reads, and H marks the card the server
// hints.
import { Check, Drawn, NewTableOnPage, PlayUntil, ReportDrawTimes, RunTest, SheetOnPage, ShotDir, Watch }
  from "./support.mjs";

await RunTest("Web.PageAndTwoComputersPlayScoredDeals", async ({ server, browser }) => {
  const context = await browser.newContext({ viewport: { width: 1144, height: 820 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  let bytes = 0;
  page.on("response", async (r) => {
    if (r.url().startsWith(server.url)) bytes += Number((await r.allHeaders())["content-length"] || 0);
  });
  const watch = Watch(page);
  await NewTableOnPage(page, server.url, "Ann");
  console.log(`first load: ${bytes} bytes as sent (compressed where the browser accepts it)`);
  Check(bytes > 0 && bytes <= 400 * 1024, "the first load is at most 400 KB");

  for (const level of ["strong", "normal"]) {
    await page.getByLabel("Computer's level").selectOption(level);
    await page.getByRole("button", { name: "Add computer" }).click();
  }
  // Mid-deal: the page's own card in a trick, for the screenshot.
  await PlayUntil(page, watch, (s) => s.phase === "play" && s.stage === "inDeal" && s.view.trick.some((c) => c) &&
    s.view.tricks.length >= 2);
  await page.locator(".hand .card").first().waitFor();
  await page.screenshot({ path: `${ShotDir}/browser-desktop.png` });
  Check(await page.getByRole("img", { name: /^(ace|two|three|four|five|six|seven|eight|nine|ten|jack|queen|king) of/ })
    .count() > 0, "the cards on the table have names");

  // The page's card to play: H marks one of the cards it may play, once.
  const due = await PlayUntil(page, watch, (s) => s.phase === "play" && s.stage === "inDeal" &&
    s.toMove === s.seat && s.view.trick.some((c) => c));
  await Drawn(page, due);
  await page.keyboard.press("h");
  const hinted = page.locator(".hand .card.hinted");
  await hinted.waitFor();
  Check(await hinted.count() === 1, "one card is marked");
  const code = Number(await hinted.getAttribute("data-code"));
  Check(due.moves.cards.includes(code), `the marked card ${code} may be played`);
  Check((await page.getByRole("status").textContent()).startsWith("Hint: play the "), "the status says the hint");
  await page.screenshot({ path: `${ShotDir}/browser-hint.png` });

  const last = await PlayUntil(page, watch, (s) => s.rows.length >= 2 && s.stage === "newDeal");
  const sheet = await SheetOnPage(page);
  Check(JSON.stringify(sheet.totals) === JSON.stringify(last.players.map((p) => String(p.total))),
    `the sheet's totals ${sheet.totals} are the server's`);
  Check(sheet.rows.length === last.rows.length, "the sheet has a row for every deal");
  const newest = last.rows[last.rows.length - 1];
  Check(JSON.stringify(sheet.rows[0]) === JSON.stringify([1, 2, 3].map((s) =>
    String(s === newest.taker ? newest.takerDelta : newest.defenderDelta))), "the newest row stands first");

  // The review of the last deal and the rules, each closed with Escape.
  await page.keyboard.press("r");
  const review = page.getByRole("dialog", { name: `Review of deal ${last.rows.length}` });
  await review.waitFor();
  Check((await review.locator("table.tricks tr").count()) === 9, "the review lists eight tricks");
  await page.keyboard.press("Escape");
  await review.waitFor({ state: "hidden" });
  await page.keyboard.press("F1");
  const rules = page.getByRole("dialog", { name: "The rules" });
  await rules.getByRole("img", { name: "queen of clubs" }).first().waitFor();
  await page.keyboard.press("Escape");
  Check(errors.length === 0, `no script errors: ${errors}`);
  await ReportDrawTimes(page, "desktop");
});
