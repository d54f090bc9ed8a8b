// Two pages that find each other through the first page's open tables: Ann
// asks for Play now (no computers), which opens a table; Bea sees it in the
// live list and joins it with a click. Once both sit, "seated CODE" is
// printed; they play until the sheet has GAMES rows, and each page's sheet
// is printed as one JSON line. Used by the desktop window's test in which a
// window takes the third seat from its Online dialog's list.
//
//   node lobby_pages.mjs URL GAMES
import { existsSync } from "node:fs";
import { Check, Chromium, LaunchBrowser, PlayUntil, SheetOnPage, Skip, Watch } from "./support.mjs";

const [url, games] = process.argv.slice(2);
if (!existsSync(Chromium)) {
  console.log(`skipped: no chromium at ${Chromium}`);
  process.exit(Skip);
}
const browser = await LaunchBrowser();
try {
  const ann = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const bea = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const watchAnn = Watch(ann);
  const watchBea = Watch(bea);
  await bea.goto(`${url}/`);
  await bea.getByLabel("Your name").fill("Bea");
  await ann.goto(`${url}/`);
  await ann.getByLabel("Your name").fill("Ann");
  await ann.getByLabel("Computers take the empty seats after").uncheck();
  await ann.getByRole("button", { name: "Play now" }).click();
  await ann.waitForURL(/\/t\/[0-9A-Z-]+$/, { timeout: 20000 });
  const code = new URL(ann.url()).pathname.slice(3);
  await watchAnn.until((s) => s.seat > 0, 20000, "Ann's seat");
  // Bea's list shows Ann's table live: she joins it there.
  const row = bea.locator(`tr[data-code="${code}"]`);
  await row.getByText("Ann").waitFor({ timeout: 20000 });
  await row.getByRole("button").click();
  await bea.waitForURL(new RegExp(`/t/${code}$`), { timeout: 20000 });
  await watchBea.until((s) => s.seat > 0, 20000, "Bea's seat");
  console.log(`seated ${code}`);
  const playing = [PlayUntil(ann, watchAnn, (s) => s.rows.length >= Number(games)),
    PlayUntil(bea, watchBea, (s) => s.rows.length >= Number(games))];
  await Promise.all(playing);
  Check(watchAnn.refused.length === 0 && watchBea.refused.length === 0, "the server refused no move");
  console.log(JSON.stringify({ ann: await SheetOnPage(ann), bea: await SheetOnPage(bea) }));
} catch (e) {
  console.error(e.stack || String(e));
  process.exitCode = 1;
} finally {
  await browser.close();
}
