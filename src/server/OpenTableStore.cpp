/*
 * Picks the table store by its URL: an empty one opens SQLite in stateDir, a PostgreSQL scheme
 * opens that store, and any other gives null with error set.
 */
#include "server/PgTableStore.h"
#include "server/SqliteTableStore.h"
#include "server/TableStore.h"

std::unique_ptr<TTableStore> OpenTableStore(const QString& stateDir, const QString& storeUrl,
                                            QString& error) {
    if (storeUrl.isEmpty()) return TSqliteTableStore::Open(stateDir, error);
    if (storeUrl.startsWith("postgresql://") || storeUrl.startsWith("postgres://"))
        return TPgTableStore::Open(storeUrl, error);
    // Not the url itself: it may hold a password.
    error = "--store needs a postgresql:// URL";
    return nullptr;
}
