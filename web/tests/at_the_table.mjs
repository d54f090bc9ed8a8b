// The page as a player reads it: the last trick where its players sit, with
// its winner, for every leader; the result held on the table while a computer
// deals the next deal; a refused card's reason; the hand in the game's order
// at every step, with the keyboard's mark on the same card.
import { Check, Drawn, NewTableOnPage, PlayUntil, RunTest, ShotDir, Watch } from "./support.mjs";

const test = process.argv[2];

const NextSeat = (seat) => (seat % 3) + 1;

async function TableWithComputers(browser, server, viewport = { width: 1144, height: 820 }) {
  const page = await browser.newPage({ viewport });
  const watch = Watch(page);
  await NewTableOnPage(page, server.url, "Ann");
  await page.getByRole("button", { name: "Add computer" }).click();
  await page.getByRole("button", { name: "Add computer" }).click();
  return { page, watch };
}

if (test === "lasttrick") {
  await RunTest("Web.TheLastTrickLiesWhereItsPlayersSit", async ({ server, browser }) => {
    const { page, watch } = await TableWithComputers(browser, server);
    const leaders = new Set();
    const newestTrick = (s) => s.view && s.view.tricks.length ? s.view.tricks[s.view.tricks.length - 1] : null;
    while (leaders.size < 3) {
      const state = await PlayUntil(page, watch, (s) =>
        s.stage === "inDeal" && s.phase === "play" && !!newestTrick(s) && !leaders.has(newestTrick(s).leader));
      await Drawn(page, state);
      const trick = newestTrick(state);
      const left = NextSeat(state.seat);
      const right = NextSeat(left);
      const shown = async (place) => Number(await page.locator(`.sidepanel .${place}`).getAttribute("data-code"));
      const where = `leader ${trick.leader}, seat ${state.seat}`;
      Check(await shown("talon-a") === trick.cards[left - 1], `the left player's card upper left (${where})`);
      Check(await shown("talon-b") === trick.cards[right - 1], `the right player's card upper right (${where})`);
      Check(await shown("talon-mid") === trick.cards[state.seat - 1], `our own card below (${where})`);
      const winner = trick.winner === state.seat ? "you" : state.players[trick.winner - 1].name;
      const said = await page.locator(".last-winner").textContent();
      Check(said === `Won by ${winner}`, `the winner is shown: "${said}" (${where})`);
      if (leaders.size === 0) await page.screenshot({ path: `${ShotDir}/browser-last-trick.png` });
      leaders.add(trick.leader);
    }
  });
}

// The game's order, written out here by hand: the trumps from the queen of
// clubs down to the seven of diamonds, then spades, clubs and hearts, each
// ace, ten, king, nine.
const Code = (value, suit) => 4 * (value - 1) + suit + 1;
const GameOrder = [47, 45, 48, 46, 43, 41, 44, 42, 2, 38, 50, 34, 30, 26,
  ...[0, 2, 3].flatMap((suit) => [1, 10, 13, 9].map((value) => Code(value, suit)))];
const LedClass = (led) => {
  const value = Math.floor((led - 1) / 4) + 1;
  const suit = (led - 1) % 4;
  if (suit === 1 || value === 11 || value === 12) return "trumps";
  return ["spades", "", "clubs", "hearts"][suit];
};

if (test === "held") {
  await RunTest("Web.TheResultIsHeldWhileAComputerDeals", async ({ server, browser }) => {
    const { page, watch } = await TableWithComputers(browser, server);
    // A scored or passed deal, the next dealt by a computer, and this
    // player's choice due in it.
    const due = await PlayUntil(page, watch, (s) => s.rows.length + (s.pool > 0 ? 1 : 0) >= 1 &&
      s.stage === "inDeal" && s.phase === "bidding" && s.dealer !== s.seat && s.toMove === s.seat &&
      s.view.bids[s.seat - 1] === "none" && (s.rows.length > 0 || s.view.pool > 0), { deadlineMs: 120000 });
    await Drawn(page, due);
    const held = page.locator(".held-notice");
    Check(await held.isVisible(), "the result stays on the table");
    const text = await held.textContent();
    Check(text.startsWith("Deal ") || text.startsWith("All passed"), `it is the result: "${text}"`);
    Check(await page.locator(".hand .card").count() === 8, "beside the new hand");
    await page.screenshot({ path: `${ShotDir}/browser-held-result.png` });
    await page.getByRole("button", { name: "Pass", exact: true }).click();
    await held.waitFor({ state: "hidden", timeout: 15000 });
  });
}

if (test === "refused") {
  await RunTest("Web.ARefusedCardSaysWhatToFollow", async ({ server, browser }) => {
    const { page, watch } = await TableWithComputers(browser, server);
    const refusable = (s) => s.stage === "inDeal" && s.phase === "play" && s.toMove === s.seat &&
      s.moves.cards.length > 0 && s.view.hand.some((c) => !s.moves.cards.includes(c));
    const state = await PlayUntil(page, watch, refusable, { deadlineMs: 120000 });
    await Drawn(page, state);
    const card = state.view.hand.find((c) => !state.moves.cards.includes(c));
    await page.locator(`.hand .card[data-code="${card}"]`).dblclick();
    const led = state.view.trick[state.view.leader - 1];
    const said = await page.getByRole("status").textContent();
    Check(said === `You must follow ${LedClass(led)}.`, `the status says why: "${said}"`);
    Check(await page.locator(`.hand .card[data-code="${card}"]`).isVisible(), "the card stays in the hand");
  });
}

if (test === "sorted") {
  await RunTest("Web.TheHandIsSortedAtEveryStep", async ({ server, browser }) => {
    const { page, watch } = await TableWithComputers(browser, server);
    const inOrder = (codes) => codes.every((c, i) => i === 0 || GameOrder.indexOf(codes[i - 1]) < GameOrder.indexOf(c));
    const markedCode = async () => Number(await page.locator(".hand .card.marked").first().getAttribute("data-code")
      .catch(() => 0)) || 0;
    // Every state of two deals as drawn: the hand in the game's order.
    let seen = 0;
    let checked = 0;
    let toggled = false;
    for (;;) {
      const state = await PlayUntil(page, watch, (s) => s.rows.length >= 2 || watch.states.length > seen);
      if (state.rows.length >= 2) break;
      seen = watch.states.length;
      await Drawn(page, state);
      const codes = await page.locator(".hand .card").evaluateAll((els) => els.map((e) => Number(e.dataset.code)));
      Check(inOrder(codes), `the hand in the game's order: ${codes}`);
      ++checked;
      // Once, with a full hand: the keyboard's mark stays on its card when
      // the order changes under it, off and on again.
      if (!toggled && codes.length === 8 && state.view && !inOrder(state.view.hand) && state.view.hand[1] !== codes[1]) {
        toggled = true;
        await page.keyboard.press("ArrowRight");
        await page.keyboard.press("ArrowRight");
        const marked = await markedCode();
        Check(codes.includes(marked), `the mark on a card of the hand: ${marked}`);
        const sort = page.getByLabel("Sorted hand");
        await sort.uncheck();
        Check(await markedCode() === marked, "the mark stays on its card unsorted");
        await sort.check();
        Check(await markedCode() === marked, "and sorted again");
        const again = await page.locator(".hand .card").evaluateAll((els) => els.map((e) => Number(e.dataset.code)));
        Check(JSON.stringify(again) === JSON.stringify(codes), "sorted as before");
      }
    }
    Check(toggled, "the setting was turned off and on");
    Check(checked > 20, `every step checked: ${checked}`);
  });
}
