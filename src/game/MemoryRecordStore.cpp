/*
 * Imitates a record file in memory, so that several stores can contend for one record within a
 * process. The stores share one TMemoryRecord and are told apart in it by numbers from a common
 * counter. Opening draws the number under which locks are kept; presence draws a separate one, so
 * it outlives closing.
 */
#include "game/MemoryRecordStore.h"

#include "platform/Exceptions.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr int CodeFileNotFound = 2;
constexpr int CodeWriteNotOpen = 5;
constexpr int CodeReadBeyondEnd = 100;
constexpr int CodeNotOpen = 103;
} // namespace

TMemoryRecordStore::TMemoryRecordStore(std::shared_ptr<TMemoryRecord> record)
    : Shared(std::move(record)) {}

TMemoryRecordStore::~TMemoryRecordStore() {
    CloseQuietly();
    DropPresence();
}

// The caller passes the code because a closed handle is reported as 5 by Write but as 103
// elsewhere.
void TMemoryRecordStore::Require(int code) const {
    if (Handle == 0) throw EInOutError(code);
}

void TMemoryRecordStore::Open() {
    CloseQuietly();
    if (!Shared->Exists) throw EInOutError(CodeFileNotFound);
    Handle = Shared->NextHandle++;
}

void TMemoryRecordStore::OpenOrCreate() {
    CloseQuietly();
    if (!Shared->Exists) {
        Shared->Exists = true;
        Shared->Bytes.clear();
    }
    Handle = Shared->NextHandle++;
}

void TMemoryRecordStore::Close() {
    Require(CodeNotOpen);
    CloseQuietly();
}

void TMemoryRecordStore::CloseQuietly() noexcept {
    if (Handle == 0) return;
    Shared->Locks.erase(Handle);
    Handle = 0;
}

void TMemoryRecordStore::Truncate() {
    Require(CodeNotOpen);
    // Exists stays true, so a later Open succeeds and Read then fails with 100.
    Shared->Bytes.clear();
}

void TMemoryRecordStore::Read(TGameRecord& rec) {
    Require(CodeNotOpen);
    const auto size = std::min<qsizetype>(Shared->Bytes.size(), qsizetype(sizeof rec));
    // Copied before the size is judged: a short record overwrites only the front of rec, and the
    // rest keeps its old content.
    std::memcpy(&rec, Shared->Bytes.constData(), std::size_t(size));
    if (size < qsizetype(sizeof rec)) throw EInOutError(CodeReadBeyondEnd);
}

void TMemoryRecordStore::Write(const TGameRecord& rec) {
    Require(CodeWriteNotOpen);
    if (Shared->Bytes.size() < qsizetype(sizeof rec)) Shared->Bytes.resize(sizeof rec);
    std::memcpy(Shared->Bytes.data(), &rec, sizeof rec);
}

void TMemoryRecordStore::Lock(bool exclusive) {
    Require(CodeNotOpen);
    // Two shared locks get along (false || false); an exclusive one on either side refuses. The
    // own entry is skipped, so a held lock can change its kind, and a refusal leaves it as it was.
    for (const auto& [handle, held] : Shared->Locks)
        if (handle != Handle && (held || exclusive)) throw EInOutError(EInOutError::CodeForErrno(EAGAIN));
    Shared->Locks[Handle] = exclusive;
}

void TMemoryRecordStore::UnlockQuietly() noexcept {
    Shared->Locks.erase(Handle);
}

bool TMemoryRecordStore::HoldsExclusive() const {
    const auto held = Shared->Locks.find(Handle);
    return held != Shared->Locks.end() && held->second;
}

bool TMemoryRecordStore::PlayerPresent(int player) const {
    Require(CodeNotOpen);
    const auto [first, last] = Shared->Shown.equal_range(player);
    for (auto it = first; it != last; ++it)
        if (it->second != Handle) return true;
    return false;
}

void TMemoryRecordStore::TakePresence(int player) {
    DropPresence();
    if (!Shared->Exists) throw EInOutError(CodeFileNotFound);
    // Never equals Handle, as both come from NextHandle; PlayerPresent therefore counts this
    // store's own presence.
    PresenceHandle = Shared->NextHandle++;
    Shared->Shown.emplace(player, PresenceHandle);
}

void TMemoryRecordStore::DropPresence() noexcept {
    if (PresenceHandle == 0) return;
    for (auto it = Shared->Shown.begin(); it != Shared->Shown.end();)
        it = it->second == PresenceHandle ? Shared->Shown.erase(it) : std::next(it);
    PresenceHandle = 0;
}
