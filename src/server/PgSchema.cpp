#include "server/PgSchema.h"

#include <vector>

namespace {

// Step i brings the schema from version i to version i + 1. A step is never
// changed once released; a change of the schema is a new step.
const std::vector<std::string>& Steps() {
    static const std::vector<std::string> steps = {
        // 0 -> 1: the tables, their seats, logs and score sheets, and who
        // owns which prefix of codes.
        R"sql(
CREATE TABLE voru.tables (
    code text PRIMARY KEY,
    ordinal bigint NOT NULL,
    made_ms bigint NOT NULL,
    options json NOT NULL,
    steps bigint NOT NULL DEFAULT 0,
    finished boolean NOT NULL DEFAULT false
);
CREATE TABLE voru.seats (
    code text NOT NULL,
    seat smallint NOT NULL,
    name text NOT NULL,
    computer_level smallint NOT NULL,
    computer_seed bigint NOT NULL,
    token_hash bytea,
    PRIMARY KEY (code, seat)
);
CREATE TABLE voru.steps (
    code text NOT NULL,
    seq bigint NOT NULL,
    kind smallint NOT NULL,
    seat smallint NOT NULL,
    command smallint,
    choice smallint,
    first integer,
    second integer,
    deck smallint[],
    name text,
    computer_level smallint,
    computer_seed bigint,
    token_hash bytea,
    PRIMARY KEY (code, seq)
);
CREATE TABLE voru.score_rows (
    code text NOT NULL,
    "row" integer NOT NULL,
    taker smallint NOT NULL,
    taker_delta integer NOT NULL,
    defender_delta integer NOT NULL,
    PRIMARY KEY (code, "row")
);
-- The owner of a prefix holds its advisory lock; epoch grows with every
-- claim, and every commit checks that its process's epoch is still the
-- current one, so a process that lost its prefix cannot write after the
-- new owner has read the tables.
CREATE TABLE voru.owners (
    prefix text PRIMARY KEY,
    epoch bigint NOT NULL,
    claimed_at timestamptz NOT NULL DEFAULT now()
);
CREATE FUNCTION voru.check_owners(prefixes text[], epochs bigint[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    current_epoch bigint;
BEGIN
    FOR i IN 1 .. coalesce(array_length(prefixes, 1), 0) LOOP
        SELECT epoch INTO current_epoch FROM voru.owners WHERE prefix = prefixes[i] FOR SHARE;
        IF current_epoch IS DISTINCT FROM epochs[i] THEN
            RAISE EXCEPTION 'another server process took over the tables of prefix "%"',
                prefixes[i];
        END IF;
    END LOOP;
END
$$;
)sql",
        // 1 -> 2: when a table finished (for pruning old tables), and the
        // unfinished ones found at once at a restart.
        R"sql(
ALTER TABLE voru.tables ADD COLUMN finished_ms bigint;
CREATE INDEX tables_unfinished ON voru.tables (code) WHERE NOT finished;
)sql",
        // 2 -> 3: accounts and their sessions. An id is never given again,
        // so nothing that names a deleted account's id comes to name a new
        // one's.
        R"sql(
CREATE TABLE voru.accounts (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name text NOT NULL,
    name_key text NOT NULL UNIQUE,
    password_hash text NOT NULL,
    made_ms bigint NOT NULL
);
CREATE TABLE voru.sessions (
    token_hash bytea PRIMARY KEY,
    account bigint NOT NULL REFERENCES voru.accounts (id) ON DELETE CASCADE,
    made_ms bigint NOT NULL,
    used_ms bigint NOT NULL
);
CREATE INDEX sessions_account ON voru.sessions (account);
)sql",
        // 3 -> 4: every game kept (GameArchive.h): its id, given to a table
        // when it is made (and now to every unfinished one), its record, and
        // its players, found by seat token or account.
        R"sql(
ALTER TABLE voru.tables ADD COLUMN game_id text;
UPDATE voru.tables SET game_id = substr(replace(gen_random_uuid()::text, '-', ''), 1, 20)
    WHERE NOT finished;
CREATE TABLE voru.games (
    id text PRIMARY KEY,
    code text NOT NULL,
    started_ms bigint NOT NULL,
    ended_ms bigint NOT NULL,
    deals integer NOT NULL,
    left_seat smallint NOT NULL,
    record text NOT NULL
);
CREATE INDEX games_ended ON voru.games (ended_ms);
CREATE TABLE voru.game_players (
    game_id text NOT NULL REFERENCES voru.games (id) ON DELETE CASCADE,
    seat smallint NOT NULL,
    name text NOT NULL,
    computer_level smallint NOT NULL,
    token_hash bytea,
    account text,
    total integer NOT NULL,
    PRIMARY KEY (game_id, seat)
);
CREATE INDEX game_players_token ON voru.game_players (token_hash);
CREATE INDEX game_players_account ON voru.game_players (account);
)sql",
        // 4 -> 5: the account that took each seat (so a kept game is its
        // account's), and the ratings (Rating.h): each rated account's
        // rating and its course game by game with the figures of that game.
        R"sql(
CREATE TABLE voru.seat_accounts (
    code text NOT NULL,
    seat smallint NOT NULL,
    account text,
    PRIMARY KEY (code, seat)
);
CREATE TABLE voru.ratings (
    account text PRIMARY KEY,
    name text NOT NULL,
    rating double precision NOT NULL,
    games integer NOT NULL,
    deals integer NOT NULL,
    ended_ms bigint NOT NULL
);
CREATE INDEX ratings_rating ON voru.ratings (rating);
CREATE TABLE voru.rating_course (
    account text NOT NULL,
    game_id text NOT NULL,
    ended_ms bigint NOT NULL,
    before double precision NOT NULL,
    after double precision NOT NULL,
    deals integer NOT NULL,
    taken integer NOT NULL,
    solo integer NOT NULL,
    won integer NOT NULL,
    points integer NOT NULL,
    pool integer NOT NULL,
    PRIMARY KEY (account, game_id)
);
)sql",
    };
    return steps;
}

// The transaction's lock: the first of two servers starting at once
// migrates, the second waits and finds the schema done.
constexpr const char* SchemaLock = "SELECT pg_advisory_xact_lock($1, $2)";

} // namespace

int PgSchemaVersionOf(TPgConnection& db, std::string& error) {
    TPgResult exists = db.Query("SELECT to_regclass('voru.schema_version') IS NOT NULL", {}, error);
    if (!exists) return -1;
    if (PgText(exists.get(), 0, 0) != "t") return 0;
    TPgResult version = db.Query("SELECT version FROM voru.schema_version", {}, error);
    if (!version) {
        error = "its table voru.schema_version is not ours: " + error;
        return -1;
    }
    if (PQntuples(version.get()) != 1 || PQnfields(version.get()) != 1 ||
        PQgetisnull(version.get(), 0, 0)) {
        error = "its table voru.schema_version does not hold one version number";
        return -1;
    }
    const long long v = PgInteger(version.get(), 0, 0);
    if (v < 1 || v > 1000000) {
        error = "its table voru.schema_version holds no version number this server knows: " +
                PgText(version.get(), 0, 0);
        return -1;
    }
    return int(v);
}

bool PgPrepareSchema(TPgConnection& db, int version, std::string& error) {
    if (version < 1 || version > int(Steps().size())) {
        error = "no such schema version: " + std::to_string(version);
        return false;
    }
    for (;;) {
        if (!db.Run("BEGIN", error)) return false;
        auto fail = [&] {
            std::string ignored;
            db.Run("ROLLBACK", ignored);
            return false;
        };
        if (!db.Exec(SchemaLock, {std::to_string(PgLockClass), std::to_string(PgSchemaLockObject)},
                     error))
            return fail();
        const int at = PgSchemaVersionOf(db, error);
        if (at < 0) {
            error = "the database cannot be used: " + error;
            return fail();
        }
        if (at > int(Steps().size())) {
            error = "the database has the tables of version " + std::to_string(at) +
                    ", newer than this server knows (version " + std::to_string(Steps().size()) +
                    "); upgrade voru-server, or give it a database of its own";
            return fail();
        }
        if (at >= version) {
            fail(); // nothing to do: the lock goes with the transaction
            return true;
        }
        bool ok = true;
        if (at == 0)
            ok = db.Run("CREATE SCHEMA IF NOT EXISTS voru;"
                        "CREATE TABLE voru.schema_version (version integer NOT NULL);"
                        "INSERT INTO voru.schema_version VALUES (0)",
                        error);
        ok = ok && db.Run(Steps()[std::size_t(at)], error) &&
             db.Exec("UPDATE voru.schema_version SET version = $1", {std::to_string(at + 1)},
                     error) &&
             db.Run("COMMIT", error);
        if (!ok) {
            error = "migrating the database from version " + std::to_string(at) + " to " +
                    std::to_string(at + 1) + " failed: " + error;
            return fail();
        }
    }
}

int PgSchemaVersion() {
    return int(Steps().size());
}
