/*
 * Hashes and checks account passwords with libsodium, vets account names, and limits failed logins
 * and new accounts. TAccountGuard counts events per address or name key in time windows: the
 * refusal methods only read the counts, so the caller must report each outcome through Failed or
 * Made. It also holds the set of account keys, from which GuestName marks a guest whose name
 * belongs to an account.
 */
#include "server/Accounts.h"

#include "server/PlayerName.h"
#include "server/Table.h"

#include <atomic>
#include <mutex>
#include <sodium.h>
#include <stdexcept>

namespace {

void InitSodium() {
    static std::once_flag once;
    // If the start throws, call_once leaves the flag unset and the next call tries again.
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    });
}

// An array, not a pointer, because GuestName takes its length from sizeof.
const char GuestMark[] = " (guest)";

std::atomic<uint64_t> Checks{0};

} // namespace

QByteArray HashPassword(const QString& password) {
    InitSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The string written to out carries the salt and the limits along with the hash, so it is all
    // that a later check needs.
    if (crypto_pwhash_str_alg(
            out, utf8.constData(), std::size_t(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("not enough memory to hash a password");
    return QByteArray(out);
}

bool PasswordMatches(const QByteArray& hash, const QString& password) {
    InitSodium();
    // Counted before the format test, so a hash turned down there counts as a check too.
    ++Checks;
    // Only Argon2id: a hash of another kind in the database is not ours.
    if (!hash.startsWith("$argon2id$") || hash.size() >= crypto_pwhash_STRBYTES) return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), std::size_t(utf8.size())) ==
           0;
}

// Runs a full check and drops its result, so a login with no stored hash to compare takes about as
// long as one that has it.
void MatchNoPassword(const QString& password) {
    // Made once, of a random password nobody knows, at the same limits.
    static const QByteArray nobody = [] {
        InitSodium();
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        return HashPassword(QString::fromLatin1(
            QByteArray(reinterpret_cast<char*>(random), sizeof random).toHex()));
    }();
    PasswordMatches(nobody, password);
}

uint64_t PasswordChecks() {
    return Checks.load();
}

QString AccountName(const QString& typed, QString& why) {
    const QString name = CleanName(typed, QString());
    if (name.isEmpty()) {
        why = "an account needs a name";
        return {};
    }
    // Guests and computers are told apart by a closing bracket ("Ann
    // (guest)", "Computer (easy)"); no account may look like them.
    // By the key: a full-width bracket is a bracket too.
    if (NameKey(name).endsWith(')')) {
        why = "an account's name may not end in \")\"";
        return {};
    }
    return name;
}

TAccountGuard::TWindow& TAccountGuard::At(QHash<QString, TWindow>& windows, const QString& key,
                                          int64_t nowMs) {
    // Creates the entry when the key is new, so even a mere question leaves one behind until
    // Sweep.
    TWindow& w = windows[key];
    // The window is fixed, not sliding: with WindowMs 1000 and Start 5000, a call at 5999 still
    // adds to the old count, and one at 6000 starts again from 0.
    if (nowMs - w.Start >= Limits.WindowMs) w = {nowMs, 0};
    return w;
}

QString TAccountGuard::LoginRefusal(const QString& address, const QString& key, int64_t nowMs) {
    if (At(FailedFrom, address, nowMs).Count >= Limits.FailedPerAddress)
        return "too many failed logins from this address; try again later";
    // An empty key is skipped, or all logins without a usable name would share one count.
    if (!key.isEmpty() && At(FailedFor, key, nowMs).Count >= Limits.FailedPerName)
        return "too many failed logins for this name; try again later";
    return {};
}

void TAccountGuard::Failed(const QString& address, const QString& key, int64_t nowMs) {
    ++At(FailedFrom, address, nowMs).Count;
    if (!key.isEmpty()) ++At(FailedFor, key, nowMs).Count;
}

QString TAccountGuard::MakeRefusal(const QString& address, int64_t nowMs) {
    if (At(MadeFrom, address, nowMs).Count >= Limits.MadePerAddress)
        return "too many new accounts from this address; try again later";
    return {};
}

void TAccountGuard::Made(const QString& address, int64_t nowMs) {
    ++At(MadeFrom, address, nowMs).Count;
}

// Drops just the entries that At would restart anyway, so sweeping changes no answer.
void TAccountGuard::Sweep(int64_t nowMs) {
    for (QHash<QString, TWindow>* windows : {&FailedFrom, &FailedFor, &MadeFrom})
        for (auto it = windows->begin(); it != windows->end();)
            it = nowMs - it->Start >= Limits.WindowMs ? windows->erase(it) : std::next(it);
}

void TAccountGuard::SetKeys(const std::vector<QString>& keys) {
    Keys = QSet<QString>(keys.begin(), keys.end());
}

bool TAccountGuard::IsAccountName(const QString& name) const {
    return !Keys.isEmpty() && Keys.contains(NameKey(name));
}

QString TAccountGuard::GuestName(const QString& cleaned) const {
    if (!IsAccountName(cleaned)) return cleaned;
    // The mark takes 8 characters of the allowed length.
    const int room = TTable::MaxNameLength - int(sizeof GuestMark - 1);
    // Cut by whole code points, so that a surrogate pair is never split.
    QList<uint> kept = cleaned.toUcs4();
    if (kept.size() > room) kept.resize(room);
    // Trimming keeps a cut that ends in a space from leaving two before the mark. The result ends
    // in ")", which AccountName refuses, so it matches no name accepted there.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size())
               .trimmed() +
           GuestMark;
}
