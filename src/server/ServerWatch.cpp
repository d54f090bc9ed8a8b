// The game server's watchers and table talk: a connection that watches a
// table, the frames it is sent, and the lines said at a table, with their
// limits.

#include "server/ServerTables.h"

#include "server/MessageFrame.h"
#include "server/Secrets.h"
#include "server/WebSocket.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Shared by TellWatcherCount and SendTalkSoFar, so a newcomer reads the count in the same form as
// those already at the table.
QByteArray CountFrame(const QString& code, int count) {
    return Frame({{"type", "watchers"}, {"table", code}, {"count", count}});
}

} // namespace

// Makes a connection without a seat a watcher. All refusals come before Watchers.Add, so a refused
// request leaves neither the table nor the connection changed, apart from the address's count of
// failed joins. The answer is then queued in order: the watching frame, the talk so far, the new
// count.
void TServerTables::Watch(TClient& c, const TClientMessage& m) {
    if (!c.Table.isEmpty()) {
        Refuse(c, "watch", "this connection has a seat already");
        return;
    }
    if (!c.Watching.isEmpty()) {
        Refuse(c, "watch", "this connection watches a table already");
        return;
    }
    // Watching a table takes its code, as joining it does: guesses are
    // counted alike.
    TTableEntry* found = TableByCode(c, m.Code, "watch");
    if (!found) return;
    TTableEntry& entry = *found;
    if (!entry.WatchersAllowed) {
        // The code was right, but the try still counts as a failed join, so asking at closed
        // tables uses up the same allowance as guessing codes.
        ++CountFor(c.Address).FailedJoins;
        Refuse(c, "watch", "the players of this table do not allow watchers");
        return;
    }
    if (entry.Watchers.Count() >= TTableWatchers::MaxPerTable) {
        Refuse(c, "watch", "this table has as many watchers as it takes; try again later");
        return;
    }
    const QString asked = CleanName(m.Name, QString());
    const int number = entry.Watchers.Add(c.Socket, c.Id, asked);
    TTableWatchers::TWatcher& watcher = *entry.Watchers.Find(c.Socket);
    // The default name needs the number that Add has just given out, so it is filled in
    // afterwards: number 3 without a name becomes "Watcher 3".
    if (asked.isEmpty()) watcher.Name = QString("Watcher %1").arg(number);
    c.Watching = entry.Code;
    c.Watcher = number;
    SendRecorded(entry, c.Socket,
                 Frame({{"type", "watching"},
                        {"table", entry.Code},
                        {"watcher", number},
                        {"name", watcher.Name}}));
    Log(QString("table %1: watcher %2 came").arg(entry.Code).arg(number));
    // Its first state, as the others' last one; shown only once committed.
    if (Settled(entry)) {
        const TStateFrames frames(*entry.Table, entry.Code, entry.Sheet);
        // Passing the socket limits this to the newcomer; the other watchers' streams stay where
        // they are.
        PublishWatchers(entry, frames, c.Socket);
    } else {
        entry.PublishDue = true;
    }
    SendTalkSoFar(entry, c.Socket, true);
    TellWatcherCount(entry);
}

// The code is copied before Watching is cleared, because both the lookup and the closing frame
// need it. The left frame goes out even when the table no longer exists.
void TServerTables::StopWatching(TClient& c) {
    const QString code = c.Watching;
    c.Watching.clear();
    c.Watcher = 0;
    const auto t = Tables.find(code);
    if (t != Tables.end()) {
        // Frames still waiting for a commit are dropped, or they would reach the connection after
        // it was told it had left.
        std::erase_if(t->second->Pending,
                      [&](const TPendingFrame& p) { return p.Socket == c.Socket; });
        if (t->second->Watchers.Remove(c.Socket)) TellWatcherCount(*t->second);
    }
    Send(c.Socket, Frame({{"type", "left"}, {"table", code}}));
}

// For a connection that has gone: nothing is sent to it, and the others hear a new count only if
// the socket really was on the list.
void TServerTables::WatcherGone(TWebSocket* socket, const QString& code) {
    const auto t = Tables.find(code);
    if (t != Tables.end() && t->second->Watchers.Remove(socket)) TellWatcherCount(*t->second);
}

bool TServerTables::WatcherRefused(TClient& c, const TClientMessage& m) {
    if (c.Watching.isEmpty()) return false;
    // A table dropped without a word to its watchers (the store lost, a
    // table it could not take back) is watched no more.
    const auto t = Tables.find(c.Watching);
    // Looking for the socket as well as the code also covers a later table that was given the same
    // code.
    if (t == Tables.end() || !t->second->Watchers.Find(c.Socket)) {
        c.Watching.clear();
        c.Watcher = 0;
        return false;
    }
    switch (m.Type) {
    case TClientMessage::Join:
    case TClientMessage::Resume:
        Refuse(c, m.Type == TClientMessage::Join ? "join" : "resume",
               "this connection watches a table; leave it before taking a seat");
        return true;
    case TClientMessage::AddComputer:
        Refuse(c, "addComputer", "a watcher seats no computer");
        return true;
    case TClientMessage::Deal:
    case TClientMessage::Bid:
    case TClientMessage::LayAway:
    case TClientMessage::Play:
    case TClientMessage::Ok:
    case TClientMessage::Hint: {
        static const char* const Requests[] = {"deal", "bid", "layAway", "play", "ok", "hint"};
        // The subtraction needs Deal, Bid, LayAway, Play and Ok to be consecutive enumerators in
        // the order of Requests: Play is three after Deal and gives "play". Hint is set apart with
        // its own index, so it may stand anywhere in the enumeration.
        const int i = m.Type == TClientMessage::Hint ? 5 : int(m.Type) - int(TClientMessage::Deal);
        Refuse(c, Requests[i], "a watcher makes no moves");
        return true;
    }
    default:
        return false;
    }
}

// Sends directly, without waiting for a commit, so the caller must make sure the table is settled,
// as Watch does. The frames are built once and shared, while each watcher's own stream decides
// what that watcher gets; an empty result sends nothing. Watchers use seat number 0.
void TServerTables::PublishWatchers(TTableEntry& entry, const TStateFrames& frames,
                                    const TWebSocket* only) {
    for (const auto& w : entry.Watchers.All()) {
        if (only && w->Socket != only) continue;
        const TClient* c = ClientOf(w->Socket);
        if (!c) continue;
        const QByteArray frame = w->Stream.Next(0, c->Id, c->Version, *entry.Table, frames);
        if (!frame.isEmpty()) Send(w->Socket, frame);
    }
}

void TServerTables::TellWatcherCount(TTableEntry& entry) {
    const QByteArray frame = CountFrame(entry.Code, entry.Watchers.Count());
    // Seats are numbered from 1, so slot 0 is passed over; a seat without a connection has a null
    // socket.
    for (int s = 1; s <= 3; ++s)
        if (TWebSocket* socket = entry.Sockets[std::size_t(s)]) SendRecorded(entry, socket, frame);
    for (const auto& w : entry.Watchers.All())
        SendRecorded(entry, w->Socket, frame);
}

void TServerTables::SyncWatcher(TClient& c) {
    const auto t = Tables.find(c.Watching);
    // A non-null watcher also proves that the table was found, which the uses of t below rely on.
    TTableWatchers::TWatcher* w = t == Tables.end() ? nullptr : t->second->Watchers.Find(c.Socket);
    if (!w) {
        Refuse(c, "sync", "this connection has no seat at a table");
        return;
    }
    if (!w->Stream.MayAskAgain(0, Clock.elapsed())) {
        Refuse(c, "sync", "too many requests for the whole state; try again in a minute");
        return;
    }
    const QByteArray frame = w->Stream.Again(0, c.Id, *t->second->Table);
    if (frame.isEmpty())
        Refuse(c, "sync", "this connection was sent no state yet");
    else
        Send(c.Socket, frame);
}

// The text is checked before any credit is taken, so a malformed line costs the speaker nothing.
// Nothing is stored or sent until every check has passed.
void TServerTables::Say(TClient& c, const TClientMessage& m) {
    const bool player = !c.Table.isEmpty();
    const QString code = player ? c.Table : c.Watching;
    const auto t = Tables.find(code);
    if (code.isEmpty() || t == Tables.end()) {
        Refuse(c, "say", "join or watch a table before talking at it");
        return;
    }
    TTableEntry& entry = *t->second;
    TSaid said;
    // Seat 0 marks a watcher's line; SendTalkSoFar depends on this to keep such lines from the
    // players.
    said.Seat = player ? c.Seat : 0;
    said.Watcher = player ? 0 : c.Watcher;
    if (m.SaysPhrase) {
        if (!IsReadyPhrase(m.Phrase)) {
            Refuse(c, "say",
                   "a ready phrase is \"Well played\", \"Thanks\", \"Oops\" or \"Good luck\"");
            return;
        }
        said.Text = m.Phrase;
        said.Phrase = true;
    } else {
        if (HoldsMarkup(m.Text)) {
            Refuse(c, "say",
                   "table talk is plain text: a tag such as <b> or a reference such as &lt; is "
                   "not sent");
            return;
        }
        said.Text = CleanTalk(m.Text);
        if (said.Text.isEmpty()) {
            Refuse(c, "say", "there is nothing to say");
            return;
        }
    }
    if (!c.TalkCredit.Take(Clock.elapsed(), Config.Talk)) {
        Refuse(c, "say", "too much talk at once; wait a moment");
        return;
    }
    TAddressCount& count = CountFor(c.Address);
    // The count is compared before it grows: with a limit of 20, the twentieth line passes and the
    // next is refused.
    if (count.Said >= Config.Talk.PerAddressPerMinute) {
        Refuse(c, "say", "too much talk from this address; try again in a minute");
        return;
    }
    ++count.Said;
    if (!Recordable(c, "say", entry)) return;
    if (player) {
        said.Name = QString::fromStdString(entry.Table->Seat(c.Seat).Name);
    } else {
        const TTableWatchers::TWatcher* w = entry.Watchers.Find(c.Socket);
        said.Name = w ? w->Name : QString("Watcher %1").arg(c.Watcher);
    }
    if (TableStore) {
        TStoredStep step;
        step.Kind = TStoredStep::Talk;
        step.Seat = said.Seat;
        step.Name = SaidToStored(said);
        // The step must be queued before the frames below, since SendRecorded waits for what the
        // table has queued so far. Sent first, the line could be seen and then lost in a restart.
        RecordStep(entry, std::move(step));
    }
    entry.Talk.Add(said);
    const QByteArray frame = TalkFrame(code, said);
    // A watcher's line reaches the watchers alone.
    if (player)
        for (int s = 1; s <= 3; ++s)
            if (TWebSocket* socket = entry.Sockets[std::size_t(s)])
                SendRecorded(entry, socket, frame);
    // Watchers hear players and watchers alike, and the speaker gets the line back too.
    for (const auto& w : entry.Watchers.All())
        SendRecorded(entry, w->Socket, frame);
}

void TServerTables::SendTalkSoFar(TTableEntry& entry, TWebSocket* socket, bool watcher) {
    for (const TSaid& said : entry.Talk.Lines())
        if (watcher || said.Seat != 0) SendRecorded(entry, socket, TalkFrame(entry.Code, said));
    SendRecorded(entry, socket, CountFrame(entry.Code, entry.Watchers.Count()));
}

void TServerTables::ForgetWatchers(TTableEntry& entry) {
    for (const auto& w : entry.Watchers.All()) {
        auto c = Clients.find(w->Socket);
        if (c == Clients.end()) continue;
        // Without this the connection would still count as watching, and Watch would refuse it
        // another table.
        c->Watching.clear();
        c->Watcher = 0;
        Send(w->Socket,
             Frame({{"type", "left"}, {"table", entry.Code}, {"reason", "the table has closed"}}));
    }
}
