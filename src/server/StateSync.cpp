// The game server's answer to a client of protocol version 2 that missed a
// frame of its table's state (StateStreams.h).

#include "server/ServerTables.h"

#include "server/WebSocket.h"

const TServerTables::TClient* TServerTables::ClientOf(const TWebSocket* socket) const {
    if (!socket) return nullptr;
    const auto c = Clients.constFind(const_cast<TWebSocket*>(socket));
    return c == Clients.constEnd() ? nullptr : &*c;
}

void TServerTables::Sync(TClient& c) {
    // Version 1 has no such message, and answers it as ever.
    if (c.Version < 2) {
        Fault(c, "unknown message type \"sync\"");
        return;
    }
    if (c.Table.isEmpty() && !c.Watching.isEmpty()) {
        SyncWatcher(c);
        return;
    }
    const auto t = Tables.find(c.Table);
    if (c.Table.isEmpty() || t == Tables.end()) {
        Refuse(c, "sync", "this connection has no seat at a table");
        return;
    }
    TTableEntry& entry = *t->second;
    if (!entry.Streams.MayAskAgain(c.Seat, Clock.elapsed())) {
        Refuse(c, "sync", "too many requests for the whole state; try again in a minute");
        return;
    }
    const QByteArray frame = entry.Streams.Again(c.Seat, c.Id, *entry.Table);
    if (frame.isEmpty())
        Refuse(c, "sync", "this connection has no seat at a table");
    else
        Send(c.Socket, frame);
}
