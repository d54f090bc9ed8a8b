// An account on this server, optional: the panel on the first page makes
// one, logs in and out, changes the password and deletes the account; a
// table's connection logs in with the session before it takes a seat, so the
// seat goes by the account's name.
//
// The session is kept in the browser's storage (localStorage), which belongs
// to this page's origin (scheme, host and port): another server, even on the
// same host, never sees it. A cookie would be scoped to the host alone, so
// two servers on one host would read each other's, and the session is used
// inside the WebSocket's own messages (as the window and voru-player use it),
// not by the page's HTTP requests; the page runs no script but its own and
// shows every name as text.

import { Connection } from "./connection";
import { Button, El, Show } from "./dom";
import { ServerFrame } from "./protocol";

const SessionKey = "voru.session";
const AccountKey = "voru.account";

interface AccountFrame {
  type: string;
  request?: string;
  reason?: string;
  name?: string;
  session?: string;
  kept?: string;
}

// The session this browser keeps for this server, if any.
export function KeptSession(): string | null {
  return localStorage.getItem(SessionKey);
}

export function AccountName(): string | null {
  return localStorage.getItem(SessionKey) ? localStorage.getItem(AccountKey) : null;
}

function Keep(name: string, session: string): void {
  localStorage.setItem(AccountKey, name);
  localStorage.setItem(SessionKey, session);
}

function Forget(): void {
  localStorage.removeItem(SessionKey);
  localStorage.removeItem(AccountKey);
}

// -- At a table: log in first ---------------------------------------------------------

let Waiting: (() => void) | null = null;

// Logs the connection in with the kept session (if any), then goes on with
// then: the seat taken after it goes by the account's name.
export function LogInFirst(connection: Connection, then: () => void): void {
  const session = localStorage.getItem(SessionKey);
  if (!session) {
    then();
    return;
  }
  Waiting = then;
  connection.Send({ type: "logInSession", session });
}

// Takes the answer to LogInFirst; false for any other frame.
export function TakeAccountFrame(frame: ServerFrame): boolean {
  const f = frame as AccountFrame;
  const answer = f.type === "loggedIn" || (f.type === "error" && f.request === "logInSession");
  if (f.type === "loggedOut") return true;
  if (!answer) return false;
  // An ended session is forgotten: the page goes on as a guest.
  if (f.type === "error" && f.reason?.startsWith("this session has ended")) Forget();
  const then = Waiting;
  Waiting = null;
  then?.();
  return true;
}

// -- The panel ------------------------------------------------------------------------

// One request on a connection of its own; answer gets the server's answer,
// or an error frame of the page's own when the server cannot be reached.
function Ask(request: object, answer: (frame: AccountFrame) => void): void {
  let done = false;
  const finish = (f: AccountFrame) => {
    if (done) return;
    done = true;
    connection.Stop();
    answer(f);
  };
  const connection: Connection = new Connection("/", {
    Ready: () => {
      const session = localStorage.getItem(SessionKey);
      const type = (request as { type: string }).type;
      // A request of a logged in account goes after the session's login
      // is answered: the server takes one account request at a time.
      if (["logOut", "changePassword", "deleteAccount"].includes(type) && session)
        connection.Send({ type: "logInSession", session });
      else connection.Send(request);
    },
    Frame: (frame: ServerFrame) => {
      const f = frame as AccountFrame;
      if (f.type === "loggedIn" && f.request === "logInSession") {
        connection.Send(request);
      } else if (f.type === "error" && f.request === "logInSession") {
        Forget();
        finish(f);
      } else {
        finish(f);
      }
    },
    Lost: () => finish({ type: "error", reason: "The server cannot be reached; try again." }),
  });
  connection.Open();
}

// The account panel of the first page; changed is called with the account's
// name when it logs in, null when it logs out.
export function AccountPanel(changed: (name: string | null) => void): HTMLElement {
  const panel = El("section", "account");
  panel.setAttribute("aria-label", "Account");
  const title = El("h2", "", "Account");
  const who = El("p", "who");
  const message = El("p", "message");
  message.setAttribute("role", "alert");

  const field = (label: string, className: string, type = "text") => {
    const wrap = El("label", "", `${label} `);
    const input = El("input", className);
    input.type = type;
    wrap.append(input);
    return { wrap, input };
  };
  const name = field("Account name", "a-name");
  name.input.maxLength = 25;
  name.input.autocomplete = "username";
  const password = field("Password", "a-password", "password");
  password.input.autocomplete = "current-password";
  const newPassword = field("New password", "a-new-password", "password");
  newPassword.input.autocomplete = "new-password";
  const logIn = Button("b-login", "Log in");
  const make = Button("b-make-account", "Make account");
  const logOut = Button("b-logout", "Log out");
  const change = Button("b-change-password", "Change password");
  const remove = Button("b-delete-account", "Delete account");
  const guestNote = El(
    "p",
    "note",
    "An account is optional: without one you play as a guest. With one, your name is yours on this server.",
  );
  const buttons = El("div", "account-buttons");
  panel.append(title, who, name.wrap, password.wrap, newPassword.wrap, buttons, message, guestNote);

  const busy = (on: boolean) => {
    for (const b of [logIn, make, logOut, change, remove]) b.disabled = on;
  };
  let disarm = () => {};
  const show = () => {
    const account = AccountName();
    who.textContent = account ? `Logged in as ${account}` : "Not logged in: you play as a guest.";
    Show(name.wrap, !account);
    Show(newPassword.wrap, !!account);
    password.input.value = "";
    newPassword.input.value = "";
    buttons.replaceChildren(...(account ? [logOut, change, remove] : [logIn, make]));
    disarm();
    changed(account);
  };
  const loggedIn = (f: AccountFrame) => {
    if (f.type === "loggedIn" && f.name && f.session) {
      Keep(f.name, f.session);
      message.textContent = "";
      show();
    } else {
      message.textContent = f.reason ?? "The server did not answer.";
    }
  };
  const send = (request: object, answer: (f: AccountFrame) => void) => {
    busy(true);
    message.textContent = "";
    Ask(request, (f) => {
      busy(false);
      answer(f);
    });
  };

  logIn.addEventListener("click", () =>
    send({ type: "logIn", name: name.input.value, password: password.input.value }, loggedIn),
  );
  make.addEventListener("click", () =>
    send({ type: "makeAccount", name: name.input.value, password: password.input.value }, loggedIn),
  );
  logOut.addEventListener("click", () =>
    send({ type: "logOut" }, () => {
      // Logged out here whatever the server said: the session is forgotten.
      Forget();
      show();
    }),
  );
  change.addEventListener("click", () =>
    send(
      { type: "changePassword", password: password.input.value, newPassword: newPassword.input.value },
      (f) => {
        if (f.type === "passwordChanged" && f.session) {
          Keep(AccountName() ?? "", f.session);
          show();
          message.textContent = "The password is changed; every other session has ended.";
        } else {
          message.textContent = f.reason ?? "The server did not answer.";
        }
      },
    ),
  );
  // Deleting asks twice: the first click only says what the second does.
  let armed = false;
  disarm = () => {
    armed = false;
    remove.textContent = "Delete account";
  };
  remove.addEventListener("click", () => {
    if (!armed) {
      armed = true;
      remove.textContent = "Delete for good";
      message.textContent =
        "Type the password and click Delete for good: the account, its name and its sessions are deleted.";
      return;
    }
    disarm();
    send({ type: "deleteAccount", password: password.input.value }, (f) => {
      if (f.type === "accountDeleted") {
        Forget();
        show();
        message.textContent = `The account is deleted: ${f.kept ?? ""}.`;
      } else {
        message.textContent = f.reason ?? "The server did not answer.";
      }
    });
  });
  for (const input of [name.input, password.input, newPassword.input])
    input.addEventListener("keydown", (e) => {
      if (e.key !== "Enter") return;
      if (!AccountName()) logIn.click();
      else if (newPassword.input.value) change.click();
    });
  show();
  return panel;
}
