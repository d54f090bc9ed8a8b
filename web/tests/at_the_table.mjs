// The page as a player reads it: the last trick where its players sit, with
// its winner, for every leader.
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
