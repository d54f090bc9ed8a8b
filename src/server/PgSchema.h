#pragma once
// The PostgreSQL store's schema: the tables of the SQLite store in
// PostgreSQL's own types, in a schema (namespace) "voru" of their own so they
// may share a database with others; the version number of the schema in
// voru.schema_version; and the steps that bring an older database to this
// server's version.

#include "server/PgConnection.h"

#include <string>

// The version the database is at: 0 for a database without our schema, -1
// with why when voru.schema_version cannot be read as ours.
int PgSchemaVersionOf(TPgConnection& db, std::string& error);

// Creates the schema in a new database, or migrates an older one step by
// step up to version (each step and its version number in one transaction),
// while holding a lock that keeps two servers starting at once from
// migrating together. A newer database is refused with a message that says
// so. False with why.
bool PgPrepareSchema(TPgConnection& db, int version, std::string& error);

// The version this server writes: the number of steps it knows.
int PgSchemaVersion();

// The advisory lock keys of the store: class and object of a lock.
constexpr int PgLockClass = 0x566F7275; // "Voru"
constexpr int PgSchemaLockObject = -1;
