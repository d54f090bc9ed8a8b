// The page sends each move once per offer, and shows the hint it is given:
// its WebSocket talks to a stand-in for the server inside the test, which
// holds the page's moves unanswered and sends a state in between (as another
// seat's OK does at a real table), the moment the page may be tempted to
// send the same move again.
import { CardName, Check, Drawn, RunTest } from "./support.mjs";

const Code = "7WMP-AM31";

const Player = (seat, name, confirmed = false) =>
  ({ seat, taken: true, name, computer: seat !== 1, away: false, confirmed, total: 0 });

// A state of seat 1 in the second trick; changes as the cases need.
function StateWith(change) {
  const state = {
    type: "state", table: Code, seat: 1, stage: "trickDone", phase: "play", dealer: 2, pool: 0,
    dealNumber: 1, toMove: 0, players: [Player(1, "Ann"), Player(2, "Bob"), Player(3, "Cid")],
    rows: [], left: 0, moves: { deal: false, bids: [], layAway: false, cards: [], ok: true },
    view: {
      me: 1, dealer: 2, pool: 0, bids: ["pass", "take", "pass"], taker: 2, solo: false,
      hand: [1, 5, 9, 13, 17, 21, 25], talon: [], laidAway: [],
      tricks: [{ leader: 3, cards: [2, 6, 10], winner: 3, points: 0 }], leader: 3, trick: [0, 0, 0],
      sidePoints: 0, takerPoints: 0, defenderPoints: 0, allPassed: false,
    },
  };
  change(state);
  return state;
}

await RunTest("Web.AMoveIsSentOncePerOffer", async ({ server, browser }) => {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  await context.addInitScript((code) =>
    localStorage.setItem(`voru.table.${code}`, JSON.stringify({ token: "0".repeat(64) })), Code);
  const page = await context.newPage();
  const received = [];
  const arrivals = [];
  let socket = null;
  let seated;
  const resumed = new Promise((resolve) => (seated = resolve));
  await page.routeWebSocket(/\/t\//, (ws) => {
    socket = ws;
    ws.onMessage((text) => {
      const message = JSON.parse(text);
      if (message.type === "hello") ws.send(JSON.stringify({ type: "welcome", version: 1 }));
      else if (message.type === "resume") {
        ws.send(JSON.stringify({ type: "joined", table: Code, seat: 1, token: message.token }));
        seated();
      } else received.push(message);
      for (const a of [...arrivals]) if (a.test()) a.done();
    });
  });
  // Waits (bounded) until the stand-in has received count messages.
  const receivedCount = (count) => new Promise((resolve, reject) => {
    const a = { test: () => received.length >= count, done: () => { clearTimeout(a.timer); resolve(); } };
    if (a.test()) return resolve();
    a.timer = setTimeout(() => reject(new Error(`received ${JSON.stringify(received)}, wanted ${count}`)), 10000);
    arrivals.push(a);
  });
  const show = async (state) => {
    socket.send(JSON.stringify(state));
    await Drawn(page, state);
  };
  // A hint request goes out after anything the page sent before it: once
  // it is in, so is every move the page sent until then.
  const sentSoFar = async () => {
    const before = received.length;
    await page.keyboard.press("h");
    await receivedCount(before + 1);
    Check(received.at(-1).type === "hint", `a hint request last: ${JSON.stringify(received)}`);
    return received.slice(0, -1).filter((m) => m.type !== "hint");
  };

  await page.goto(`${server.url}/t/${Code}`);
  await resumed;
  const ok = page.getByRole("button", { name: "OK", exact: true });

  // OK, then another seat's OK before the answer: the page sends it once.
  const trickDone = StateWith(() => {});
  await show(trickDone);
  await ok.click();
  await show(StateWith((s) => { s.players[1].confirmed = true; }));
  Check(await page.locator("button.ok").isHidden(), "OK is gone while the OK sent is unanswered");
  await page.keyboard.press("Enter");
  Check(JSON.stringify(await sentSoFar()) === JSON.stringify([{ type: "ok" }]), `one OK: ${JSON.stringify(received)}`);

  // A refused move may be sent again.
  received.length = 0;
  socket.send(JSON.stringify({ type: "error", request: "ok", reason: "the trick waits" }));
  await ok.waitFor({ state: "visible" });
  await page.waitForFunction(() => !document.querySelector("button.ok").disabled);
  await page.keyboard.press("Enter");
  Check(JSON.stringify(await sentSoFar()) === JSON.stringify([{ type: "ok" }]), "OK again after the refusal");

  // A card played by a double click, then a state in between: once.
  received.length = 0;
  const toPlay = StateWith((s) => {
    s.stage = "inDeal";
    s.toMove = 1;
    s.players.forEach((p) => (p.confirmed = true));
    s.moves = { deal: false, bids: [], layAway: false, cards: [5, 9], ok: false };
    s.view.leader = 1;
  });
  await show(toPlay);
  const five = page.locator('.hand .card[data-code="5"]');
  await five.dblclick();
  await show(StateWith((s) => Object.assign(s, toPlay, { players: toPlay.players.map((p) => ({ ...p, away: p.seat === 3 })) })));
  Check(await page.locator(".hand .card.playable").count() === 0, "no card is playable while the card sent is unanswered");
  await page.locator('.hand .card[data-code="9"]').dblclick({ force: true });
  Check(JSON.stringify(await sentSoFar()) === JSON.stringify([{ type: "play", card: 5 }]),
    `one card: ${JSON.stringify(received)}`);

  // The answer, and the next card: the hint marks the card the server
  // names, and says it.
  const played = (s) => {
    s.view.hand = s.view.hand.filter((c) => c !== 5);
    s.view.trick = [5, 0, 0];
  };
  await show(StateWith((s) => {
    played(s);
    Object.assign(s, { stage: "inDeal", toMove: 2, moves: { ...toPlay.moves, cards: [] } });
  }));
  await show(StateWith((s) => {
    played(s);
    Object.assign(s, { stage: "inDeal", toMove: 1, moves: { ...toPlay.moves, cards: [9, 13] } });
  }));
  received.length = 0;
  await page.keyboard.press("h");
  await receivedCount(1);
  socket.send(JSON.stringify({ type: "hint", move: { type: "play", card: 13 } }));
  await page.locator('.hand .card.hinted[data-code="13"]').waitFor();
  Check(await page.locator(".hand .card.hinted").count() === 1, "one card is marked");
  Check(await page.getByRole("status").textContent() === `Hint: play the ${CardName(13)}`, "the status says it");

  // A bid hint marks the bid's control; a refused hint says why.
  const bidding = StateWith((s) => {
    s.stage = "inDeal";
    s.phase = "bidding";
    s.toMove = 1;
    s.moves = { deal: false, bids: ["pass", "take", "solo"], layAway: false, cards: [], ok: false };
    s.view.bids = ["none", "pass", "pass"];
    s.view.taker = 0;
    s.view.tricks = [];
  });
  await show(bidding);
  await page.getByRole("button", { name: "Hint", exact: true }).click();
  await receivedCount(2);
  socket.send(JSON.stringify({ type: "hint", move: { type: "bid", bid: "pass" } }));
  await page.locator("button.b-pass.hinted").waitFor();
  Check(await page.locator("button.hinted").count() === 1, "only Pass is marked");
  socket.send(JSON.stringify({ type: "error", request: "hint", reason: "it is player 3's move, not player 1's" }));
  await page.getByText("No hint now: it is player 3's move, not player 1's").waitFor();
  Check(JSON.stringify(received.slice(0, 2)) === JSON.stringify([{ type: "hint" }, { type: "hint" }]),
    `the hints asked, nothing else: ${JSON.stringify(received)}`);
});
