// The page at a server of protocol version 2 keeps one whole state that the
// change frames patch. Here frames on their way to it go missing now and
// then (the test stands between page and server): the page sees the gap in
// the numbers, asks for the whole state, plays on through scored deals, and
// ends drawing exactly the state the server's frames make.
import { Act, Check, NewTableOnPage, RunTest, StateFollower } from "./support.mjs";

const Canonical = (v) =>
  Array.isArray(v) ? `[${v.map(Canonical).join(",")}]`
  : typeof v === "object" && v !== null
    ? `{${Object.keys(v).sort().map((k) => `${JSON.stringify(k)}:${Canonical(v[k])}`).join(",")}}`
    : JSON.stringify(v);

await RunTest("Web.APageThatMissesFramesAsksForTheStateAndPlaysOn", async ({ server, browser }) => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  let truth = null;
  let syncs = 0;
  let missed = 0;
  await page.routeWebSocket(/\/t\//, (ws) => {
    const upstream = ws.connectToServer();
    const follow = StateFollower();
    let changes = 0;
    ws.onMessage((message) => {
      if (JSON.parse(message).type === "sync") ++syncs;
      upstream.send(message);
    });
    upstream.onMessage((message) => {
      const frame = JSON.parse(message);
      truth = follow(frame) || truth;
      // A frame that gives a computer the move: the computer's move makes
      // the next frame, which shows the page the gap.
      const computers = frame.type === undefined && frame.toMove && frame.toMove !== truth.seat;
      if (computers && ++changes % 4 === 0 && missed < 8) {
        ++missed;
        return;
      }
      ws.send(message);
    });
  });
  await NewTableOnPage(page, server.url, "Ann");
  for (let i = 0; i < 2; ++i) await page.getByRole("button", { name: "Add computer" }).click();

  // Plays by the page's controls from the state the page last drew, until
  // two deals are scored; each step waits for the page to draw anew.
  const lastDrawn = () => page.evaluate(() => (window.voruDrawn || []).slice(-1)[0] || "");
  const deadline = Date.now() + 120000;
  for (;;) {
    Check(Date.now() < deadline, "two deals were scored in time");
    const drawn = await lastDrawn();
    const state = drawn ? JSON.parse(drawn) : null;
    if (state && state.rows.length >= 2 && state.stage === "newDeal") break;
    if (state) await Act(page, state);
    await page.waitForFunction((before) => ((window.voruDrawn || []).slice(-1)[0] || "") !== before,
      drawn, { timeout: 30000 });
  }
  Check(missed > 0 && syncs > 0, `the page asked for the whole state (${syncs} times, ${missed} missed)`);
  console.log(`${missed} frames went missing; the page asked for the whole state ${syncs} times`);
  // What the page draws is the state the server's frames make.
  const wanted = Canonical(truth);
  await page.waitForFunction((w) => {
    const canonical = (v) =>
      Array.isArray(v) ? `[${v.map(canonical).join(",")}]`
      : typeof v === "object" && v !== null
        ? `{${Object.keys(v).sort().map((k) => `${JSON.stringify(k)}:${canonical(v[k])}`).join(",")}}`
        : JSON.stringify(v);
    const last = (window.voruDrawn || []).slice(-1)[0];
    return last && canonical(JSON.parse(last)) === w;
  }, wanted, { timeout: 10000 });
});
