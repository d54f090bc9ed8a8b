#pragma once
// The SQL of the PostgreSQL store's commits: the statements each write of
// TableStore.h becomes, prepared once per connection, and one commit sent
// as a single pipeline.

#include "server/PgConnection.h"
#include "server/TableStore.h"

#include <optional>
#include <string>
#include <vector>

// A prepared statement's name and its parameters as text; nullopt is NULL.
struct TPgStatement {
    const char* Name;
    std::vector<std::optional<std::string>> Params;
};

// Prepares every statement below on db; false with why.
bool PgPrepareStatements(TPgConnection& db, std::string& error);

// Appends the statements of one write. The first statement of a commit is
// the owners' check ("check": the prefixes as a text array, their epochs as
// a bigint array), which the caller adds.
void PgStatementsOf(const TStoreWrite& write, std::vector<TPgStatement>& out);

// Sends the statements in one pipeline, one round trip: they run as one
// implicit transaction, committed at its end or, after any error, undone.
// True when the connection came through it: then failedAt is the index of
// the first statement that failed (statements.size() when none did, that
// is when the transaction committed) and error says why. False when the
// connection broke on the way (error says why); it is then of no more use.
bool PgRunPipeline(TPgConnection& db, const std::vector<TPgStatement>& statements,
                   std::size_t& failedAt, std::string& error);
