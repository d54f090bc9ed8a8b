// One seat played by the page at a table that others make: opens
// URL/t/CODE, joins under NAME, plays until the sheet has GAMES rows, and
// prints the page's sheet as one JSON line. Used by the desktop window's test
// that plays one table with a page and a headless player.
//
//   node page_seat.mjs URL CODE NAME GAMES
import { Check, LaunchBrowser, PlayUntil, SheetOnPage, Skip, Watch } from "./support.mjs";
import { existsSync } from "node:fs";
import { Chromium } from "./support.mjs";

const [url, code, name, games] = process.argv.slice(2);
if (!existsSync(Chromium)) {
  console.log(`skipped: no chromium at ${Chromium}`);
  process.exit(Skip);
}
const browser = await LaunchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const watch = Watch(page);
  await page.goto(`${url}/t/${code}`);
  const dialog = page.getByRole("dialog", { name: "Join the table" });
  await dialog.getByLabel("Your name").fill(name);
  await dialog.getByRole("button", { name: "Join", exact: true }).click();
  await watch.until((s) => s.seat > 0, 20000, "a seat");
  await PlayUntil(page, watch, (s) => s.rows.length >= Number(games));
  Check(watch.refused.length === 0, "the server refused no move");
  console.log(JSON.stringify(await SheetOnPage(page)));
} catch (e) {
  console.error(e.stack || String(e));
  process.exitCode = 1;
} finally {
  await browser.close();
}
