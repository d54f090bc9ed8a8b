// The first page's open tables: Play now with computers starts a game within
// the wait asked for; another person sees the table live in the list, with
// its computers, joins it in mid-deal and takes a computer's seat once the
// deal is over, with the seat's total. Pictures of the list on a desktop and
// a phone go to VORU_SHOT_DIR.
import { Check, PlayUntil, RunTest, ShotDir, Watch } from "./support.mjs";

await RunTest("Web.PlayNowWithComputersAndAnArrivalTakingAComputersSeat", async ({ server, browser }) => {
  const ann = await browser.newPage({ viewport: { width: 1000, height: 760 } });
  const watchAnn = Watch(ann);
  await ann.goto(`${server.url}/`);
  await ann.getByLabel("Your name").fill("Ann");
  await ann.getByLabel("The wait for people").selectOption("5");
  await ann.getByLabel("of the level").selectOption("easy");
  const asked = Date.now();
  await ann.getByRole("button", { name: "Play now" }).click();
  await ann.waitForURL(/\/t\/[0-9A-Z-]+$/, { timeout: 20000 });
  const code = new URL(ann.url()).pathname.slice(3);
  // Begun within the wait (and a little for the loopback).
  const begun = await watchAnn.until((s) => s.stage !== "waiting", 5000 + 3000, "the game begun");
  Check(Date.now() - asked <= 8000, "begun within the wait");
  Check(begun.players.slice(1).every((p) => p.computer && p.name === "Computer (easy)"),
    `two easy computers: ${JSON.stringify(begun.players)}`);
  await PlayUntil(ann, watchAnn, (s) => s.phase === "play");

  // Bea finds the table in the list, with its computers, and joins mid-deal.
  const bea = await browser.newPage({ viewport: { width: 1000, height: 760 } });
  const watchBea = Watch(bea);
  await bea.goto(`${server.url}/`);
  await bea.getByLabel("Your name").fill("Bea");
  const row = bea.locator(`tr[data-code="${code}"]`);
  await row.getByText("2 (easy)").waitFor({ timeout: 10000 });
  await bea.screenshot({ path: `${ShotDir}/lobby-desktop.png` });
  const phone = await browser.newPage({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  await phone.goto(`${server.url}/`);
  await phone.locator(`tr[data-code="${code}"]`).waitFor({ timeout: 10000 });
  await phone.screenshot({ path: `${ShotDir}/lobby-phone.png`, fullPage: true });
  await phone.close();
  await row.getByRole("button").click();
  await bea.waitForURL(new RegExp(`/t/${code}$`), { timeout: 10000 });
  await bea.getByText("you take a computer's seat when the deal in play is over").waitFor({ timeout: 10000 });
  Check(watchBea.states.length === 0, "no seat yet in mid-deal");
  // Ann plays the deal out; then Bea sits in a computer's seat with its total.
  const scored = await PlayUntil(ann, watchAnn, (s) => s.rows.length >= 1);
  const first = await watchBea.until((s) => s.seat > 0, 20000, "Bea's seat");
  const mine = first.players[first.seat - 1];
  Check(first.seat !== 1 && mine.name === "Bea" && !mine.computer, `Bea in a computer's seat: ${JSON.stringify(mine)}`);
  Check(mine.total === scored.players[first.seat - 1].total, `the seat's total ${mine.total} goes with it`);
  Check(JSON.stringify(first.rows) === JSON.stringify(scored.rows), "the sheet's rows are the table's");
  const annSees = await watchAnn.until((s) => s.players[first.seat - 1].name === "Bea", 10000, "Bea at Ann's table");
  Check(!annSees.players[first.seat - 1].computer, "a person now");
});
