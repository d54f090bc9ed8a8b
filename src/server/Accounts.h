#pragma once
// What the server knows of accounts besides the store: who a connection is
// logged in as, the passwords' hashes, the limits on guessing, and the names
// a guest may not take.
//
// Passwords are hashed with Argon2id (libsodium's crypto_pwhash_str, at its
// interactive limits: 64 MiB and two passes, some tens of milliseconds),
// always on a worker thread. A name that has no account costs the same work
// as a wrong password (a hash of a password nobody has is checked instead),
// and both are answered alike, so a guesser cannot tell which names exist.
//
// Failed logins are counted per address and per name (whether or not the
// name has an account): past either limit, logins of that address or name
// are refused until the window ends, without any hashing.

#include "server/AccountStore.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <vector>

// Who a connection is logged in as.
struct TLogin {
    int64_t Id = 0; // 0: a guest
    QString Name;
    QByteArray SessionHash; // TokenHash of its session
    // One account request of the connection is on the workers.
    bool Busy = false;
};

// What an account request's work on the workers found.
struct TAccountOutcome {
    enum TKind { Ok, Wrong, Taken, Failed };
    TKind Kind = Ok;
    TStoredAccount Account;
    // A new session: its token goes to the client once, its hash to the login.
    QString Session;
    QByteArray SessionHash;
    QString Error; // Failed: why, for the log
};

struct TAccountLimits {
    // Failed logins (a wrong password, an unknown name, an ended session)
    // per address and per name, in each window.
    int FailedPerAddress = 20;
    int FailedPerName = 5;
    int64_t WindowMs = 15 * 60 * 1000;
    // Accounts made per address in each window.
    int MadePerAddress = 5;
    // Hashing jobs at once (each holds 64 MiB), and waiting at most.
    int Hashing = 2;
    int Waiting = 64;
    // A session unused for this long has ended.
    int64_t SessionLifeMs = int64_t(180) * 24 * 3600 * 1000;
};

// Argon2id of password, as libsodium's string (its salt and limits inside);
// throws when it cannot (out of memory).
QByteArray HashPassword(const QString& password);
// Whether password is the one of hash; a hash that is no Argon2id string
// matches nothing.
bool PasswordMatches(const QByteArray& hash, const QString& password);
// Does the work of a wrong password for a name that has no account.
void MatchNoPassword(const QString& password);
// Passwords checked so far by this process, matched or not (tests tell by it
// that an unknown name costs what a wrong password costs).
uint64_t PasswordChecks();

// A password of at least MinPasswordLength characters (and at most
// MaxPasswordLength, Protocol.h).
constexpr int MinPasswordLength = 8;

// The name an account may have: cleaned as names are (PlayerName.h); empty
// with why when it cannot be one.
QString AccountName(const QString& typed, QString& why);

class TAccountGuard {
  public:
    explicit TAccountGuard(TAccountLimits limits = {}) : Limits(limits) {}
    const TAccountLimits& Limit() const { return Limits; }

    // Empty, or why a login of this address or name key is refused now.
    QString LoginRefusal(const QString& address, const QString& key, int64_t nowMs);
    void Failed(const QString& address, const QString& key, int64_t nowMs);
    QString MakeRefusal(const QString& address, int64_t nowMs);
    void Made(const QString& address, int64_t nowMs);
    // Forgets the windows that ended.
    void Sweep(int64_t nowMs);

    // The account names (their keys) a guest may not take.
    void SetKeys(const std::vector<QString>& keys);
    void AddKey(const QString& key) { Keys.insert(key); }
    void RemoveKey(const QString& key) { Keys.remove(key); }
    bool IsAccountName(const QString& name) const;
    // A guest's (or a computer's) name, marked as a guest's when it is an
    // account's: "Ann" becomes "Ann (guest)".
    QString GuestName(const QString& cleaned) const;

  private:
    struct TWindow {
        int64_t Start = 0;
        int Count = 0;
    };
    TWindow& At(QHash<QString, TWindow>& windows, const QString& key, int64_t nowMs);

    TAccountLimits Limits;
    QHash<QString, TWindow> FailedFrom;
    QHash<QString, TWindow> FailedFor;
    QHash<QString, TWindow> MadeFrom;
    QSet<QString> Keys;
};
