// The SQLite store's reads of kept games and ratings: each on a connection
// of its own, beside the writer's (SqliteGameArchive.h, SqliteRatings.h).

#include "server/SqliteGameArchive.h"
#include "server/SqliteRatings.h"
#include "server/SqliteTableStore.h"

bool TSqliteTableStore::ListGames(const TGameQuery& query, std::vector<TGameSummary>& games,
                                  QString& error) {
    return SqliteListGames(Path, query, games, error);
}

bool TSqliteTableStore::ReadGame(const QString& id, QByteArray& record, bool& found,
                                 QString& error) {
    return SqliteReadGame(Path, id, record, found, error);
}

bool TSqliteTableStore::ListRatings(int limit, std::vector<TRatedPlayer>& players, QString& error) {
    return SqliteListRatings(Path, limit, players, error);
}

bool TSqliteTableStore::ReadRating(const QString& name, TPlayerRating& player, bool& found,
                                   QString& error) {
    return SqliteReadRating(Path, name, player, found, error);
}
