// The games the server keeps, as its clients ask for them: the list of the
// games a connection's seats played, the server's most recent games, and a
// game's record for GET /games/ID.json. Every read of the store runs on a
// worker, never on the event loop; a game still in play is never read.

#include "server/ServerTables.h"

#include "ai/Strategy.h"
#include "platform/ErrorReport.h"
#include "server/GameArchive.h"
#include "server/HttpFront.h"
#include "server/MessageFrame.h"
#include "server/TokenHash.h"
#include "server/WebSocket.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Reads of kept games at once, server-wide; more wait for none and are refused.
constexpr int MaxHistoryReads = 8;
// The games one list holds at most.
constexpr int MaxListedGames = 50;
// The seats a connection remembers for its list.
constexpr std::size_t MaxRememberedSeats = 50;
constexpr int PruneEveryMs = 3600 * 1000;

QJsonObject SummaryJson(const TGameSummary& game) {
    QJsonArray players;
    for (int s = 1; s <= 3; ++s) {
        const TKeptPlayer& p = game.Players[std::size_t(s)];
        QJsonObject o{{"seat", s}, {"name", QString::fromStdString(p.Name)}, {"total", p.Total}};
        o.insert("computer", p.ComputerLevel < 0 ? QJsonValue()
                                                 : QJsonValue(LevelName(TLevel(p.ComputerLevel))));
        players.append(o);
    }
    return {{"id", game.Id},
            {"link", "/g/" + game.Id},
            {"started", double(game.StartedMs)},
            {"ended", double(game.EndedMs)},
            {"deals", game.Deals},
            {"left", game.LeftSeat},
            {"players", players}};
}

struct TListAnswer {
    bool Ok = false;
    std::vector<TGameSummary> Games;
    QString Error;
};

struct TRecordAnswer {
    bool Ok = false;
    bool Found = false;
    QByteArray Record;
    QString Error;
};

} // namespace

QString TServerTables::GameIdOf(const QString& code) const {
    const auto t = Tables.find(code);
    return t == Tables.end() ? QString() : t->second->GameId;
}

void TServerTables::RememberSeat(TClient& c, const TTableEntry& entry, int seat) {
    const QByteArray& hash = entry.TokenHashes[std::size_t(seat)];
    if (hash.isEmpty() ||
        std::find(c.SeatHashes.begin(), c.SeatHashes.end(), hash) != c.SeatHashes.end())
        return;
    if (c.SeatHashes.size() >= MaxRememberedSeats) c.SeatHashes.erase(c.SeatHashes.begin());
    c.SeatHashes.push_back(hash);
}

void TServerTables::ListGames(TClient& c, const TClientMessage& m) {
    const bool mine = m.Type == TClientMessage::MyGames;
    const QString request = mine ? "myGames" : "recentGames";
    if (!TableStore) {
        Refuse(c, request, "this server keeps no games");
        return;
    }
    if (HistoryReads >= MaxHistoryReads) {
        Refuse(c, request, "the server is busy; ask again in a moment");
        return;
    }
    TGameQuery query;
    query.Limit = MaxListedGames;
    if (mine) {
        query.TokenHashes = c.SeatHashes;
        for (const QString& token : m.Tokens)
            query.TokenHashes.push_back(TokenHash(token));
        query.Account = c.Login.Id;
        if (query.TokenHashes.empty() && query.Account == 0) {
            Send(c.Socket,
                 Frame({{"type", "games"}, {"request", request}, {"games", QJsonArray()}}));
            return;
        }
    }
    TTableStore* store = TableStore.get();
    QPointer<TWebSocket> socket(c.Socket);
    ++HistoryReads;
    Workers.Run(
        [store, query] {
            // A list asked for just after a game ended shows it: what was
            // queued before the question is committed first (on this
            // worker, never the event loop).
            store->Flush();
            TListAnswer answer;
            answer.Ok = store->ListGames(query, answer.Games, answer.Error);
            return answer;
        },
        [this, socket, request](std::optional<TListAnswer> answer, const QString& error) {
            --HistoryReads;
            Guarded([&] {
                auto c = Clients.find(socket.data());
                if (!socket || c == Clients.end()) return;
                if (!answer || !answer->Ok) {
                    Log("the kept games cannot be read: " + (answer ? answer->Error : error));
                    Refuse(*c, request, "the server cannot read its games just now; try again");
                    return;
                }
                QJsonArray games;
                for (const TGameSummary& game : answer->Games)
                    games.append(SummaryJson(game));
                Send(socket, Frame({{"type", "games"}, {"request", request}, {"games", games}}));
            });
        });
}

void TServerTables::AnswerGameRecord(
    const QString& id, std::function<void(int status, const QByteArray& body)> reply) {
    if (!IsGameId(id)) {
        reply(404, "There is no such game here.\n");
        return;
    }
    // A game in play shows nobody its hands: not even whether its record
    // would be there is read before it is over and kept.
    for (const auto& [code, entry] : Tables) {
        if (entry->GameId != id) continue;
        if (entry->Table->Stage() != TTableStage::Over) {
            reply(409, "This game is still being played; its record is shown once it is over.\n");
            return;
        }
        if (!Settled(*entry)) {
            reply(503, "This game is being kept; ask again in a moment.\n");
            return;
        }
    }
    if (!TableStore) {
        reply(404, "This server keeps no games.\n");
        return;
    }
    if (const auto k = GamesBeingKept.find(id); k != GamesBeingKept.end()) {
        if (*k > SettledTicket) {
            reply(503, "This game is being kept; ask again in a moment.\n");
            return;
        }
        GamesBeingKept.erase(k);
    }
    if (HistoryReads >= MaxHistoryReads) {
        reply(503, "The server is busy; ask again in a moment.\n");
        return;
    }
    TTableStore* store = TableStore.get();
    ++HistoryReads;
    Workers.Run(
        [store, id] {
            TRecordAnswer answer;
            answer.Ok = store->ReadGame(id, answer.Record, answer.Found, answer.Error);
            return answer;
        },
        [this, reply](std::optional<TRecordAnswer> answer, const QString& error) {
            --HistoryReads;
            Guarded([&] {
                if (!answer || !answer->Ok) {
                    Log("a kept game cannot be read: " + (answer ? answer->Error : error));
                    reply(503, "The server cannot read its games just now; try again.\n");
                } else if (!answer->Found) {
                    reply(404, "There is no such game here.\n");
                } else {
                    reply(200, answer->Record);
                }
            });
        });
}

void TServerTables::KeepingGame(const QString& id, uint64_t ticket) {
    if (!TableStore || id.isEmpty()) return;
    // Those kept already go, so the list holds only writes in flight.
    for (auto k = GamesBeingKept.begin(); k != GamesBeingKept.end();)
        k = *k <= SettledTicket ? GamesBeingKept.erase(k) : std::next(k);
    GamesBeingKept.insert(id, ticket);
}

void TServerTables::PruneGames() {
    if (!TableStore || StoreLost) return;
    TStoreWrite write;
    write.Kind = TStoreWrite::PruneGames;
    write.KeepFromMs =
        GuestGamesKeptFrom(QDateTime::currentMSecsSinceEpoch(), Config.KeepGamesDays);
    TableStore->Queue(std::move(write));
}

void TServerTables::ForgetAccountGames(int64_t account) {
    if (!TableStore || StoreLost) return;
    TStoreWrite write;
    write.Kind = TStoreWrite::ForgetAccount;
    write.Account = QString::number(account);
    TableStore->Queue(std::move(write));
}

void TServerTables::StartKeepingGames() {
    connect(&PruneTimer, &QTimer::timeout, this, [this] { Guarded([&] { PruneGames(); }); });
    PruneTimer.start(PruneEveryMs);
    PruneGames();
}
