// The page without dead ends: two tabs on one seat, a game ended because a
// player left, a mistyped code, the rules and the review on a phone, the
// status line of a laptop's window, the away seat's seconds, and no request
// that finds nothing.
import { Check, Drawn, NewTableOnPage, PlayUntil, RunTest, ShotDir, Watch } from "./support.mjs";

const test = process.argv[2];

// Every request of the page that the server answers with 404.
function NotFound(page) {
  const missing = [];
  page.on("response", (r) => {
    if (r.status() === 404) missing.push(r.url());
  });
  return missing;
}

// Joins the table of code from the first page, as a second player.
async function JoinByCode(page, url, code, name) {
  await page.goto(url + "/");
  await page.getByLabel("Your name").fill(name);
  await page.getByLabel("Table code").fill(code);
  await page.getByRole("button", { name: "Join", exact: true }).click();
  await page.waitForURL(new RegExp(`/t/${code}$`));
}

if (test === "twotabs") {
  await RunTest("Web.TwoTabsOnOneSeatTakeItInTurnOnlyWhenAsked", async ({ server, browser }) => {
    const context = await browser.newContext({ viewport: { width: 1144, height: 820 } });
    const first = await context.newPage();
    const watchFirst = Watch(first);
    const code = await NewTableOnPage(first, server.url, "Ann");
    await watchFirst.until((s) => s.seat > 0, 10000, "the seat");
    // The same browser opens the table again: the newer tab takes the seat.
    const second = await context.newPage();
    const watchSecond = Watch(second);
    await second.goto(`${server.url}/t/${code}`);
    const seat = await watchSecond.until((s) => s.seat > 0, 10000, "the seat in the second tab");
    const elsewhere = (page) => page.getByRole("dialog", { name: "The seat is open elsewhere" });
    await elsewhere(first).waitFor({ timeout: 10000 });
    Check((await elsewhere(first).textContent()).includes("This seat is now open in another tab or window"),
      "the older tab says where the seat went");
    await first.screenshot({ path: `${ShotDir}/browser-two-tabs.png` });
    // It stays there until the player asks for it back.
    const count = watchSecond.states.length;
    await second.getByRole("button", { name: "Add computer" }).click();
    await watchSecond.until((_, n) => n > count, 10000, "the table after a computer sat down");
    Check(await elsewhere(second).count() === 0 || !(await elsewhere(second).isVisible()),
      "the newer tab keeps the seat");
    await elsewhere(first).getByRole("button", { name: "Take it back here" }).click();
    await elsewhere(second).waitFor({ timeout: 10000 });
    const back = await watchFirst.until((s) => s.seat === seat.seat && s.players.some((p) => p.computer), 10000,
      "the seat back in the first tab");
    Check(back.seat === seat.seat, "the same seat");
    Check(!(await elsewhere(first).isVisible()), "the first tab plays again");
  });
}

if (test === "over") {
  await RunTest("Web.AGameEndedByALeaveSaysSoAndOffersANewTable", async ({ server, browser }) => {
    const ann = await (await browser.newContext({ viewport: { width: 1144, height: 820 } })).newPage();
    const bob = await (await browser.newContext({ viewport: { width: 1144, height: 820 } })).newPage();
    const watchAnn = Watch(ann);
    const code = await NewTableOnPage(ann, server.url, "Ann");
    await JoinByCode(bob, server.url, code, "Bob");
    await ann.getByRole("button", { name: "Add computer" }).click();
    await watchAnn.until((s) => s.stage !== "waiting", 10000, "the game begun");
    // Bob deals: before the first deal a leave would free his seat and end nothing.
    await bob.getByRole("button", { name: "Dial", exact: true }).click();
    await watchAnn.until((s) => s.stage === "inDeal", 10000, "the deal");
    await bob.getByRole("button", { name: "Leave", exact: true }).click();
    await bob.getByRole("dialog", { name: "Leave the table" })
      .getByRole("button", { name: "Leave the table", exact: true }).click();
    const over = ann.getByRole("dialog", { name: "The game is over" });
    await over.waitFor({ timeout: 10000 });
    const said = await over.textContent();
    Check(said.includes("The game is over: Bob has left the table."), `the page says who left: ${said}`);
    await ann.screenshot({ path: `${ShotDir}/browser-game-over.png` });
    await over.getByRole("button", { name: "New table with the same players" }).click();
    await ann.waitForURL((u) => /\/t\/[0-9A-Z-]+$/.test(u.pathname) && !u.pathname.endsWith(code), { timeout: 10000 });
    // Seated at the new table, with the computer back beside it; the link
    // for the others is in the bar.
    const fresh = await watchAnn.until((s) => s.seat > 0 && s.table !== code && s.players.filter((p) => p.computer).length === 1,
      10000, "the new table with its computer");
    Check(fresh.players.filter((p) => p.taken).length === 2, "Ann and the computer sit there");
    Check((await ann.getByLabel("The table's link").inputValue()).endsWith(fresh.table), "the link to send");
  });
}

if (test === "mistyped") {
  await RunTest("Web.AMistypedCodeIsSaidOnTheStartScreen", async ({ server, browser }) => {
    const page = await browser.newPage({ viewport: { width: 1144, height: 820 } });
    const missing = NotFound(page);
    await page.goto(server.url + "/");
    await page.getByLabel("Your name").fill("Ann");
    await page.getByLabel("Table code").fill("ABCD-EFGH");
    await page.getByRole("button", { name: "Join", exact: true }).click();
    const alert = page.locator(".lobby .message");
    await page.waitForFunction(() => document.querySelector(".lobby .message")?.textContent === "There is no table with that code",
      null, { timeout: 10000 });
    Check(new URL(page.url()).pathname === "/", "still on the start screen");
    Check(await page.locator(".stage").count() === 0, "no table behind it");
    // A link with a code that names no table comes back to it too, once
    // the player asks to join.
    await page.goto(`${server.url}/t/ABCD-EFGH`);
    await page.getByRole("dialog", { name: "Join the table" }).getByRole("button", { name: "Join" }).click();
    await page.waitForURL(`${server.url}/`);
    await page.waitForFunction(() => document.querySelector(".lobby .message")?.textContent === "There is no table with that code",
      null, { timeout: 10000 });
    Check(await page.getByLabel("Table code").inputValue() === "ABCD-EFGH", "the code is there to mend");
    Check(await alert.isVisible(), "the message shows");
    await page.screenshot({ path: `${ShotDir}/browser-mistyped-code.png` });
    Check(missing.length === 0, `no request finds nothing: ${missing}`);
  });
}

// Every element of the dialog inside the dialog, and the dialog inside the
// screen; what is wider scrolls inside its own box.
async function FitsInDialog(page, dialog) {
  return dialog.evaluate((d) => {
    const box = d.getBoundingClientRect();
    const out = [];
    if (box.left < 0 || box.right > innerWidth + 0.5) out.push(`the dialog ${box.left}..${box.right}`);
    if (d.scrollWidth > d.clientWidth + 1) out.push(`the dialog scrolls sideways: ${d.scrollWidth} > ${d.clientWidth}`);
    for (const el of d.querySelectorAll("*")) {
      const r = el.getBoundingClientRect();
      if (!r.width || !r.height) continue;
      // Inside a box that scrolls by itself an element may lie past its edge.
      let scroller = el.parentElement;
      while (scroller && scroller !== d && getComputedStyle(scroller).overflowX === "visible") scroller = scroller.parentElement;
      const frame = scroller && scroller !== d ? scroller.getBoundingClientRect() : box;
      if (scroller !== d && scroller) continue;
      if (r.left < frame.left - 0.5 || r.right > frame.right + 0.5) out.push(`${el.tagName}.${el.className} ${r.left}..${r.right}`);
    }
    return out;
  });
}

if (test === "phone") {
  await RunTest("Web.OnAPhoneTheReviewTheRulesAndTheSheetFit", async ({ server, browser }) => {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    });
    const page = await context.newPage();
    const watch = Watch(page);
    await NewTableOnPage(page, server.url, "Ann");
    const waiting = await page.locator(".notice").textContent();
    Check(!/\((C|N)\)|F1/.test(waiting) && waiting.includes("tap"), `the notice says what to tap: ${waiting}`);
    await page.getByRole("button", { name: "Add computer" }).tap();
    await page.getByRole("button", { name: "Add computer" }).tap();
    const scored = await PlayUntil(page, watch, (s) => s.rows.length >= 1 && s.stage === "newDeal", { tap: true });
    await Drawn(page, scored);
    const notice = await page.locator(".notice").textContent();
    Check(!notice.includes("R reviews"), `no key named on a phone: ${notice}`);
    await page.getByRole("button", { name: "Review", exact: true }).tap();
    const review = page.getByRole("dialog", { name: /^Review of deal/ });
    await review.waitFor();
    const reviewOut = await FitsInDialog(page, review);
    Check(reviewOut.length === 0, `the review fits: ${reviewOut.join("; ")}`);
    await page.screenshot({ path: `${ShotDir}/browser-phone-review.png` });
    await review.getByRole("button", { name: "Close" }).tap();
    await review.waitFor({ state: "hidden" });
    // The rules open at their top, and their score table scrolls inside.
    await page.getByRole("button", { name: "Rules", exact: true }).tap();
    const rules = page.getByRole("dialog", { name: "The rules" });
    await rules.waitFor();
    Check(await rules.evaluate((d) => d.scrollTop) === 0, "the rules open at the top");
    const rulesOut = await FitsInDialog(page, rules);
    Check(rulesOut.length === 0, `the rules fit: ${rulesOut.join("; ")}`);
    await page.screenshot({ path: `${ShotDir}/browser-phone-rules.png` });
    await rules.getByRole("button", { name: "Close" }).tap();
    // The score sheet opens below the bar: Leave stays in reach.
    await page.getByRole("button", { name: "Score sheet" }).tap();
    await page.locator(".sheet tr.totals").waitFor();
    const leaveFree = await page.evaluate(() => {
      const leave = document.querySelector(".b-leave").getBoundingClientRect();
      const top = document.elementFromPoint(leave.left + leave.width / 2, leave.top + leave.height / 2);
      return top && top.closest(".b-leave") !== null;
    });
    Check(leaveFree, "the score sheet does not cover Leave");
    await page.screenshot({ path: `${ShotDir}/browser-phone-sheet-open.png` });
  });
}

if (test === "laptop") {
  await RunTest("Web.OnALaptopTheStatusLineShowsWholeAndTheAwaySeatCountsDown", async ({ server, browser }) => {
    const ann = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
    const missing = NotFound(ann);
    const watchAnn = Watch(ann);
    const code = await NewTableOnPage(ann, server.url, "Ann");
    const bobContext = await browser.newContext({ viewport: { width: 1144, height: 820 } });
    const bob = await bobContext.newPage();
    await JoinByCode(bob, server.url, code, "Bob");
    await ann.getByRole("button", { name: "Add computer" }).click();
    await watchAnn.until((s) => s.stage !== "waiting", 10000, "the deal");
    const statusInside = () => ann.evaluate(() => {
      const r = document.querySelector(".status").getBoundingClientRect();
      const stage = document.querySelector(".stage").getBoundingClientRect();
      return r.bottom <= innerHeight + 0.5 && r.bottom <= stage.bottom + 0.5 && r.height > 0;
    });
    Check(await statusInside(), "the status line shows whole at 1280 x 800");
    // Bob goes away: the line counts down the seconds his seat is kept.
    await bobContext.close();
    const seconds = async () => {
      const text = await ann.getByRole("status").textContent();
      const m = text.match(/Bob is away; the seat is kept (\d+) s more/);
      return m ? Number(m[1]) : -1;
    };
    await ann.waitForFunction(() => /Bob is away; the seat is kept \d+ s more/.test(document.querySelector(".status").textContent),
      null, { timeout: 15000 });
    const before = await seconds();
    await ann.waitForFunction((n) => {
      const m = document.querySelector(".status").textContent.match(/kept (\d+) s more/);
      return m && Number(m[1]) < n;
    }, before, { timeout: 5000 });
    Check(await statusInside(), "the longer line still shows whole");
    await ann.screenshot({ path: `${ShotDir}/browser-laptop-away.png` });
    Check(missing.length === 0, `no request finds nothing: ${missing}`);
  });
}
