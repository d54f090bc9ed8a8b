// The game server's requests about accounts: making one, logging in with a
// password or a session, logging out, changing the password and deleting the
// account. The hashing and the store's work run on the workers; what a
// connection is logged in as changes only here, on the server's thread.
// Neither a password nor a session's token is ever logged.

#include "server/ServerTables.h"

#include "platform/ErrorReport.h"
#include "server/MessageFrame.h"
#include "server/PlayerName.h"
#include "server/Secrets.h"
#include "server/TokenHash.h"
#include "server/WebSocket.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace {

constexpr int AccountSweepMs = 60000;

int64_t Now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// One answer for an unknown name and a wrong password alike.
const char WrongLogin[] = "the name or the password is wrong";
// Sent in place of the store's own error text, which goes only to the log.
const char NoStore[] = "the server cannot reach its accounts now; try again later";

// What a deleted account leaves behind, told to its owner.
const char KeptAfterDelete[] =
    "the account, its password's hash and its sessions are deleted; nothing personal is kept, "
    "and the name is free again";

} // namespace

namespace {

using TOutcome = TAccountOutcome;

// An outcome of this kind never reaches a request's done callback: RunAccountJob logs the error
// and answers the client itself.
TOutcome Fail(const QString& error) {
    TOutcome o;
    o.Kind = TOutcome::Failed;
    o.Error = error;
    return o;
}

// Stands for a wrong password, an unknown name, an ended session and an account that is gone; each
// request's done callback words its own refusal.
TOutcome Wrong() {
    TOutcome o;
    o.Kind = TOutcome::Wrong;
    return o;
}

// Gives the account a new session.
TOutcome WithSession(TAccountStore& store, const TStoredAccount& account) {
    TOutcome o;
    o.Account = account;
    // The plain token travels only in the outcome, to be sent to the client once; the store is
    // given nothing but its hash.
    o.Session = NewSeatToken();
    o.SessionHash = TokenHash(o.Session);
    QString error;
    const TAccountStore::TResult r = store.AddSession(account.Id, o.SessionHash, Now(), error);
    if (r == TAccountStore::NotFound) return Wrong(); // deleted meanwhile
    if (r != TAccountStore::Done) return Fail(error);
    return o;
}

// The account of key when password is its password; an unknown name costs
// the same work as a wrong password.
TOutcome Checked(TAccountStore& store, const QString& key, const QString& password) {
    TOutcome o;
    QString error;
    const TAccountStore::TResult r = store.Find(key, o.Account, error);
    if (r == TAccountStore::Failed) return Fail(error);
    if (r == TAccountStore::NotFound) {
        MatchNoPassword(password);
        return Wrong();
    }
    if (!PasswordMatches(o.Account.PasswordHash, password)) return Wrong();
    return o;
}

} // namespace

// Hands the stored names to AccountGuard once at once, on the calling thread, and then again at
// each tick of the sweep timer. Without an account store the timer never starts.
void TServerTables::StartAccounts() {
    TAccountStore* store = TableStore ? TableStore->Accounts() : nullptr;
    if (!store) return;
    // At the start, before the first guest sits down; later on the workers,
    // for accounts made by the other processes of a shared database.
    std::vector<QString> keys;
    QString error;
    // A failed read is only logged and the server still starts; the next sweep tries again.
    if (store->Keys(keys, error) == TAccountStore::Done)
        AccountGuard.SetKeys(keys);
    else
        Log("cannot read the accounts' names: " + error);
    AccountSweep.setInterval(AccountSweepMs);
    connect(&AccountSweep, &QTimer::timeout, this, [this, store] {
        AccountGuard.Sweep(Now());
        Workers.Run(
            [store] {
                std::vector<QString> names;
                QString why;
                // Throwing instead of returning the empty list keeps a failed read from passing
                // for a store without accounts; the callback replaces the keys only when it was
                // given a list.
                if (store->Keys(names, why) != TAccountStore::Done)
                    throw std::runtime_error(why.toStdString());
                return names;
            },
            [this](std::optional<std::vector<QString>> names, const QString&) {
                if (names) AccountGuard.SetKeys(*names);
            });
    });
    AccountSweep.start();
}

// A logged-in connection sits under its account's name whatever was typed; for a guest the typed
// name is cleaned, with "Player" to fall back on, and then goes through GuestName.
QString TServerTables::SeatName(const TClient& c, const QString& typed) const {
    if (c.Login.Id) return c.Login.Name;
    return GuestName(CleanName(typed, "Player"));
}

// Checks what all account requests share, in order: a store to work on, no other request under
// way, and the right login state. Only then does the request's own method run, so those methods
// can rely on all three.
void TServerTables::AccountRequest(TClient& c, const TClientMessage& m) {
    static const char* const Requests[] = {"makeAccount", "logIn",          "logInSession",
                                           "logOut",      "changePassword", "deleteAccount"};
    // The table is indexed by the distance from MakeAccount, so its order must follow that of the
    // message types, and the caller may pass only these six types; another would read outside the
    // table.
    const QString request = Requests[m.Type - TClientMessage::MakeAccount];
    if (!TableStore || !TableStore->Accounts()) {
        Refuse(c, request, "this server keeps no accounts");
        return;
    }
    // Busy is set when a job is queued and cleared when its answer arrives, so of two logIn frames
    // sent back to back the second is refused here.
    if (c.Login.Busy) {
        Refuse(c, request, "one account request at a time; wait for the answer to the last one");
        return;
    }
    const bool loggedIn = c.Login.Id != 0;
    const bool needsLogin = m.Type == TClientMessage::LogOut ||
                            m.Type == TClientMessage::ChangePassword ||
                            m.Type == TClientMessage::DeleteAccount;
    if (needsLogin && !loggedIn) {
        Refuse(c, request, "this connection is not logged in");
        return;
    }
    if (!needsLogin && loggedIn) {
        Refuse(c, request, "this connection is logged in already; log out first");
        return;
    }
    switch (m.Type) {
    case TClientMessage::MakeAccount:
        MakeAccount(c, m);
        return;
    case TClientMessage::LogIn:
        LogIn(c, m);
        return;
    case TClientMessage::LogInSession:
        LogInSession(c, m);
        return;
    case TClientMessage::LogOut:
        LogOut(c);
        return;
    case TClientMessage::ChangePassword:
        ChangePassword(c, m);
        return;
    default:
        DeleteAccount(c, m);
        return;
    }
}

// Refuses a bad name or a short password before asking AccountGuard, so such mistakes are not
// counted as accounts made from the address. The hashing and the insert then run as one job, which
// also opens the first session.
void TServerTables::MakeAccount(TClient& c, const TClientMessage& m) {
    QString why;
    const QString name = AccountName(m.Name, why);
    if (name.isEmpty()) {
        Refuse(c, "makeAccount", why);
        return;
    }
    if (m.Password.size() < MinPasswordLength) {
        Refuse(c, "makeAccount",
               QString("a password has at least %1 characters").arg(MinPasswordLength));
        return;
    }
    const QString refusal = AccountGuard.MakeRefusal(c.Address, Now());
    if (!refusal.isEmpty()) {
        Refuse(c, "makeAccount", refusal);
        return;
    }
    // Counted before the job runs, not after it succeeds: further requests from the same address
    // see this one while it still waits. An attempt that ends in a taken name is therefore counted
    // too.
    AccountGuard.Made(c.Address, Now());
    const QString key = NameKey(name);
    const QString password = m.Password;
    RunAccountJob(
        c, "makeAccount",
        [name, key, password](TAccountStore& store) {
            const QByteArray hash = HashPassword(password);
            TStoredAccount made;
            QString error;
            // The store alone decides whether the name is taken; nothing on the server's thread
            // has looked it up before.
            const TAccountStore::TResult r = store.Make(name, key, hash, Now(), made, error);
            if (r == TAccountStore::Taken) {
                TOutcome o;
                o.Kind = TOutcome::Taken;
                return o;
            }
            if (r != TAccountStore::Done) return Fail(error);
            return WithSession(store, made);
        },
        [this, key](TClient& c, const TOutcome& o) {
            if (o.Kind == TOutcome::Taken) {
                Refuse(c, "makeAccount", "that name is taken on this server");
                return;
            }
            if (o.Kind != TOutcome::Ok) {
                Refuse(c, "makeAccount", NoStore);
                return;
            }
            // Makes the name known to the guard now instead of at the next sweep, which may be a
            // minute away.
            AccountGuard.AddKey(key);
            c.Login = {o.Account.Id, o.Account.Name, o.SessionHash, false};
            Send(c.Socket, Frame({{"type", "loggedIn"},
                                  {"request", "makeAccount"},
                                  {"name", o.Account.Name},
                                  {"session", o.Session}}));
            Log(QString("account %1: made").arg(o.Account.Name));
        });
}

// Unlike MakeAccount this gives no reason for an unusable name: the name is only cleaned and
// turned into a key, and one that no account has ends in the same answer as a wrong password.
void TServerTables::LogIn(TClient& c, const TClientMessage& m) {
    const QString key = NameKey(CleanName(m.Name, QString()));
    // Asked before the job is queued, so a refused attempt costs neither a place in the queue nor
    // a password hash.
    const QString refusal = AccountGuard.LoginRefusal(c.Address, key, Now());
    if (!refusal.isEmpty()) {
        Refuse(c, "logIn", refusal);
        return;
    }
    const QString password = m.Password;
    RunAccountJob(
        c, "logIn",
        [key, password](TAccountStore& store) {
            TOutcome o = Checked(store, key, password);
            // A session is added only after the password has matched; any other outcome is passed
            // on unchanged.
            return o.Kind == TOutcome::Ok ? WithSession(store, o.Account) : o;
        },
        [this, key](TClient& c, const TOutcome& o) {
            // Only a wrong login counts as a failed attempt. A store that could not be reached was
            // answered in RunAccountJob and is not held against the address or the name.
            if (o.Kind == TOutcome::Wrong) {
                AccountGuard.Failed(c.Address, key, Now());
                Refuse(c, "logIn", WrongLogin);
                return;
            }
            c.Login = {o.Account.Id, o.Account.Name, o.SessionHash, false};
            Send(c.Socket, Frame({{"type", "loggedIn"},
                                  {"request", "logIn"},
                                  {"name", o.Account.Name},
                                  {"session", o.Session}}));
        });
}

// Resumes an existing session by its token. No name is known yet, so the guard is asked, and
// failures are noted, with an empty key beside the address.
void TServerTables::LogInSession(TClient& c, const TClientMessage& m) {
    const QString refusal = AccountGuard.LoginRefusal(c.Address, QString(), Now());
    if (!refusal.isEmpty()) {
        Refuse(c, "logInSession", refusal);
        return;
    }
    const QByteArray hash = TokenHash(m.Token);
    // Read here and copied into the job, so the worker does not touch AccountGuard, which belongs
    // to the server's thread.
    const int64_t life = AccountGuard.Limit().SessionLifeMs;
    RunAccountJob(
        c, "logInSession",
        [hash, life](TAccountStore& store) {
            TOutcome o;
            QString error;
            const int64_t now = Now();
            // The store gets the present and the present less a session's life: with now at 10000
            // and a life of 3000 that is 10000 and 7000.
            const TAccountStore::TResult r =
                store.FindSession(hash, now, now - life, o.Account, error);
            if (r == TAccountStore::NotFound) return Wrong();
            if (r != TAccountStore::Done) return Fail(error);
            // The session goes on under the same hash. No new token is made, which is why the
            // answer below carries no session field.
            o.SessionHash = hash;
            return o;
        },
        [this](TClient& c, const TOutcome& o) {
            if (o.Kind == TOutcome::Wrong) {
                AccountGuard.Failed(c.Address, QString(), Now());
                Refuse(c, "logInSession",
                       "this session has ended; log in with the name and the password");
                return;
            }
            c.Login = {o.Account.Id, o.Account.Name, o.SessionHash, false};
            Send(c.Socket, Frame({{"type", "loggedIn"},
                                  {"request", "logInSession"},
                                  {"name", o.Account.Name}}));
        });
}

// Ends only this connection's session. The login is cleared in the callback, after the store has
// dropped the session, so when the store fails the connection stays logged in and can ask again.
void TServerTables::LogOut(TClient& c) {
    const QByteArray hash = c.Login.SessionHash;
    RunAccountJob(
        c, "logOut",
        [hash](TAccountStore& store) {
            QString error;
            // Only Failed is an error here; a session the store no longer has is as good as
            // dropped.
            return store.DropSession(hash, error) == TAccountStore::Failed ? Fail(error)
                                                                           : TOutcome();
        },
        [this](TClient& c, const TOutcome&) {
            c.Login = {};
            Send(c.Socket, Frame({{"type", "loggedOut"}, {"reason", "you logged out"}}));
        });
}

// Asks for the old password although the connection is logged in, and so passes the same guard as
// a login: wrong guesses made here count for the address and the name.
void TServerTables::ChangePassword(TClient& c, const TClientMessage& m) {
    const QString key = NameKey(c.Login.Name);
    const QString refusal = AccountGuard.LoginRefusal(c.Address, key, Now());
    if (!refusal.isEmpty()) {
        Refuse(c, "changePassword", refusal);
        return;
    }
    if (m.NewPassword.size() < MinPasswordLength) {
        Refuse(c, "changePassword",
               QString("a password has at least %1 characters").arg(MinPasswordLength));
        return;
    }
    const QString password = m.Password, newPassword = m.NewPassword;
    const int64_t id = c.Login.Id;
    RunAccountJob(
        c, "changePassword",
        [key, id, password, newPassword](TAccountStore& store) {
            TOutcome o = Checked(store, key, password);
            if (o.Kind != TOutcome::Ok) return o;
            // The account was found by name, and the name may have changed hands since this
            // connection logged in. If account 7 was deleted and the name made again as account
            // 12, the ids differ and the request is refused.
            if (o.Account.Id != id) return Wrong();
            // Every session ends, this one too: a copy of its token taken
            // by someone else opens nothing after the change. This
            // connection goes on with a new one.
            QString error;
            if (store.SetPassword(id, HashPassword(newPassword), error) == TAccountStore::Failed ||
                store.DropSessions(id, QByteArray(), error) == TAccountStore::Failed)
                return Fail(error);
            // Must come after the sessions are dropped, or the new one would go with them.
            return WithSession(store, o.Account);
        },
        [this, key, id](TClient& c, const TOutcome& o) {
            if (o.Kind == TOutcome::Wrong) {
                AccountGuard.Failed(c.Address, key, Now());
                Refuse(c, "changePassword", "the password is wrong");
                return;
            }
            // Has to be set before EndLogins runs, which spares the connections that hold this
            // hash; with the old hash still in place this connection would be logged out too.
            c.Login.SessionHash = o.SessionHash;
            Send(c.Socket, Frame({{"type", "passwordChanged"}, {"session", o.Session}}));
            EndLogins(id, o.SessionHash, "the account's password was changed");
        });
}

// Checks the password and the account's id as ChangePassword does, then deletes in the store
// first. What the server itself remembers of the account is cleared only in the callback, once the
// store has succeeded.
void TServerTables::DeleteAccount(TClient& c, const TClientMessage& m) {
    const QString key = NameKey(c.Login.Name);
    const QString refusal = AccountGuard.LoginRefusal(c.Address, key, Now());
    if (!refusal.isEmpty()) {
        Refuse(c, "deleteAccount", refusal);
        return;
    }
    const QString password = m.Password;
    const int64_t id = c.Login.Id;
    RunAccountJob(
        c, "deleteAccount",
        [key, id, password](TAccountStore& store) {
            TOutcome o = Checked(store, key, password);
            if (o.Kind != TOutcome::Ok) return o;
            if (o.Account.Id != id) return Wrong();
            QString error;
            if (store.Delete(id, error) == TAccountStore::Failed) return Fail(error);
            return o;
        },
        [this, key, id](TClient& c, const TOutcome& o) {
            if (o.Kind == TOutcome::Wrong) {
                AccountGuard.Failed(c.Address, key, Now());
                Refuse(c, "deleteAccount", "the password is wrong");
                return;
            }
            AccountGuard.RemoveKey(key);
            ForgetAccountGames(id);
            // Copied before the login is cleared, as the log line at the end still needs it.
            const QString name = c.Login.Name;
            // Cleared before EndLogins, so this connection no longer matches the id and gets
            // accountDeleted alone, without a loggedOut after it.
            c.Login = {};
            Send(c.Socket, Frame({{"type", "accountDeleted"}, {"kept", KeptAfterDelete}}));
            EndLogins(id, QByteArray(), "the account was deleted");
            Log(QString("account %1: deleted").arg(name));
        });
}

// Logs out every connection in Clients that is logged in as the account, except those whose
// session hash is keep; an empty keep spares none. It changes only the connections' state, so the
// caller must already have ended the sessions in the store.
void TServerTables::EndLogins(int64_t id, const QByteArray& keep, const QString& reason) {
    for (TClient& other : Clients) {
        if (other.Login.Id != id || (!keep.isEmpty() && other.Login.SessionHash == keep)) continue;
        // Carried over because a job of that connection may still be queued or running. Clearing
        // it would let a second request in beside the first; the job's own answer resets it.
        const bool busy = other.Login.Busy;
        other.Login = {};
        other.Login.Busy = busy;
        if (!Links.Closing(other.Socket))
            Send(other.Socket, Frame({{"type", "loggedOut"}, {"reason", reason}}));
    }
}

// Queues work for a worker and brings its outcome back to done on the server's thread. The work
// gets only the store and its own copies, since the client may be gone before it runs; done is
// called only if the connection is still there and the store did not fail.
void TServerTables::RunAccountJob(TClient& c, const QString& request, TAccountWork work,
                                  TAccountDone done) {
    // Counts only the jobs still waiting, not those running. The refusal comes before Busy is set,
    // so the client may try again.
    if (int(AccountQueue.size()) >= AccountGuard.Limit().Waiting) {
        Refuse(c, request, "the server is busy with other logins; try again in a moment");
        return;
    }
    c.Login.Busy = true;
    // The reference c cannot be kept until the answer, as the client may leave meanwhile. The
    // pointer turns null when the socket is destroyed, and the id must match as well, so an answer
    // cannot reach another client.
    const QPointer<TWebSocket> socket = c.Socket;
    const uint64_t id = c.Id;
    TAccountStore* store = TableStore->Accounts();
    AccountQueue.push_back([this, socket, id, request, store, work, done] {
        // Counted when the job is handed to the workers, not when it is queued; the limit in
        // StartAccountJobs compares against this number.
        ++AccountJobs;
        Workers.Run([store, work] { return work(*store); },
                    [this, socket, id, request, done](std::optional<TAccountOutcome> outcome,
                                                      const QString& error) {
                        // Comes before any look at the client, so the place is freed and the next
                        // job starts even when the connection has gone.
                        --AccountJobs;
                        Guarded([&] {
                            StartAccountJobs();
                            const auto it = socket ? Clients.find(socket.data()) : Clients.end();
                            // The answer is dropped, but what the job did in the store stands: an
                            // account made for a client that left remains made.
                            if (it == Clients.end() || it->Id != id || Links.Closing(it->Socket))
                                return;
                            // Cleared before the failure test, so a failed request does not leave
                            // the connection refusing all later ones.
                            it->Login.Busy = false;
                            if (!outcome || outcome->Kind == TAccountOutcome::Failed) {
                                // Without an outcome the job itself broke off, and the worker's
                                // error text is logged in place of the store's.
                                Log(request + ": " + (outcome ? outcome->Error : error));
                                Refuse(*it, request, NoStore);
                                return;
                            }
                            done(*it, *outcome);
                        });
                    });
    });
    StartAccountJobs();
}

// Fills the free places from the front of the queue, so jobs start in the order they came. With a
// limit of 2, one job running and three waiting, it starts one and leaves two. It is called after
// each new job and after each answer, so no job is left waiting beside a free place.
void TServerTables::StartAccountJobs() {
    while (AccountJobs < AccountGuard.Limit().Hashing && !AccountQueue.empty()) {
        // Taken out of the queue before it is called; the call raises AccountJobs at once, which
        // is what ends the loop at the limit.
        std::function<void()> start = std::move(AccountQueue.front());
        AccountQueue.pop_front();
        start();
    }
}
