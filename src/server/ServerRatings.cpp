// The ratings as the server's clients ask for them: the leaderboard of the
// rated players and a rated player's page. Only accounts that have been
// rated are named: asking for any other name (an account not yet rated, a
// guest, nobody) gets the same answer, so the pages tell nothing of which
// accounts exist. Every read runs on a worker, never on the event loop.

#include "server/ServerTables.h"

#include "platform/ErrorReport.h"

#include "server/MessageFrame.h"
#include "server/WebSocket.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// Reads of ratings and games at once share the history's bound.
constexpr int MaxRatingReads = 8;

// A rating as shown: to one decimal.
double Shown(double rating) {
    return std::round(rating * 10.0) / 10.0;
}

QJsonObject PlayerJson(const TRatedPlayer& p) {
    return {{"name", p.Name}, {"rating", Shown(p.Rating)}, {"games", p.Games}, {"deals", p.Deals}};
}

struct TRatingAnswer {
    bool Ok = false;
    bool Found = false;
    std::vector<TRatedPlayer> Players;
    TPlayerRating Player;
    QString Error;
};

} // namespace

void TServerTables::RatingRequest(TClient& c, const TClientMessage& m) {
    const bool board = m.Type == TClientMessage::Leaderboard;
    const QString request = board ? "leaderboard" : "player";
    if (!TableStore) {
        Refuse(c, request, "this server keeps no ratings");
        return;
    }
    if (HistoryReads >= MaxRatingReads) {
        Refuse(c, request, "the server is busy; ask again in a moment");
        return;
    }
    TTableStore* store = TableStore.get();
    QPointer<TWebSocket> socket(c.Socket);
    const QString name = m.Name;
    ++HistoryReads;
    Workers.Run(
        [store, board, name] {
            // A game just ended is rated before the question is answered.
            store->Flush();
            TRatingAnswer answer;
            answer.Ok = board ? store->ListRatings(MaxLeaderboard, answer.Players, answer.Error)
                              : store->ReadRating(name, answer.Player, answer.Found, answer.Error);
            return answer;
        },
        [this, socket, request, board](std::optional<TRatingAnswer> answer, const QString& error) {
            --HistoryReads;
            Guarded([&] {
                auto c = Clients.find(socket.data());
                if (!socket || c == Clients.end()) return;
                if (!answer || !answer->Ok) {
                    Log("the ratings cannot be read: " + (answer ? answer->Error : error));
                    Refuse(*c, request, "the server cannot read its ratings just now; try again");
                    return;
                }
                if (board) {
                    QJsonArray players;
                    for (const TRatedPlayer& p : answer->Players)
                        players.append(PlayerJson(p));
                    Send(socket, Frame({{"type", "leaderboard"}, {"players", players}}));
                    return;
                }
                if (!answer->Found) {
                    Refuse(*c, request, "there is no rated player of that name");
                    return;
                }
                const TPlayerRating& p = answer->Player;
                const TSeatFigures& f = p.Figures;
                QJsonArray course;
                for (const TRatingPoint& point : p.Course)
                    course.append(QJsonObject{{"game", point.GameId},
                                              {"ended", double(point.EndedMs)},
                                              {"rating", Shown(point.Rating)}});
                QJsonObject json = PlayerJson(p.Player);
                json.insert("type", "player");
                json.insert("start", GuestRating);
                json.insert(
                    "figures",
                    QJsonObject{{"deals", f.Deals},
                                {"taken", f.Taken},
                                {"solo", f.Solo},
                                {"wonAsTaker", f.WonAsTaker},
                                {"points", f.Points},
                                {"pointsPerDeal",
                                 f.Deals ? std::round(100.0 * f.Points / f.Deals) / 100.0 : 0.0},
                                {"pool", f.PoolUnits}});
                json.insert("course", course);
                Send(socket, Frame(json));
            });
        });
}
