/*
 * Turns the store's writes into SQL and sends a batch of it in one go. PgPrepareStatements gives a
 * connection its named statements, PgStatementsOf appends the names and text parameters that a
 * write needs, and PgRunPipeline sends the collected list as one transaction. The names, and the
 * number and order of the parameters, must agree between the first two, as nothing checks them
 * before the server does. A prepared statement belongs to its connection, so a new connection has
 * to be prepared before it runs a pipeline.
 */
#include "server/PgStatements.h"

#include <QDateTime>

namespace {

// The statements of a commit, prepared once per connection: those of the
// SQLite store, each a single statement here, so a commit is one pipeline.
const std::vector<std::pair<const char*, const char*>>& Statements() {
    // A step is taken only right after the table's last stored step, and
    // its seat's row changes with it.
    static const std::string advance =
        "WITH advanced AS (UPDATE voru.tables SET steps = steps + 1 WHERE code = $1::text "
        "AND steps = $2::bigint - 1 AND NOT finished RETURNING code), "
        "added AS (INSERT INTO voru.steps SELECT $1::text, $2::bigint, $3::smallint, "
        "$4::smallint, $5::smallint, $6::smallint, $7::integer, $8::integer, $9::smallint[], "
        "$10::text, $11::smallint, $12::bigint, $13::bytea FROM advanced RETURNING code) ";
    // The three parts form a chain: with steps at 4, step 5 matches the UPDATE, is inserted from
    // advanced, and its seat is written from added. Step 5 sent again, or step 7, matches no row,
    // so both later parts have no source and nothing changes, without an error.
    static const std::string join =
        advance +
        "INSERT INTO voru.seats SELECT $1, $4, $10, $11, $12, $13 FROM added "
        "ON CONFLICT (code, seat) DO UPDATE SET name = EXCLUDED.name, "
        "computer_level = EXCLUDED.computer_level, computer_seed = EXCLUDED.computer_seed, "
        "token_hash = EXCLUDED.token_hash";
    // The seat's row stays with its name and loses just the token. This UPDATE takes no rows from
    // added, so the EXISTS is what ties it to an accepted step.
    static const std::string leave = advance +
                                     "UPDATE voru.seats SET token_hash = NULL WHERE code = $1 "
                                     "AND seat = $4 AND EXISTS (SELECT 1 FROM added)";
    // A WITH needs a main statement after it. A move has no seat row to change, so a count stands
    // there: 1 when the step was taken, else 0.
    static const std::string move = advance + "SELECT count(*) FROM added";
    // The c_str() pointers below stay valid because the strings they point into are static too.
    static const std::vector<std::pair<const char*, const char*>> statements = {
        {"check", "SELECT voru.check_owners($1::text[], $2::bigint[])"},
        // A code is drawn again only after its table finished (40 random
        // bits): the new table takes the code over.
        {"make_table",
         "INSERT INTO voru.tables (code, ordinal, made_ms, options, game_id) "
         "VALUES ($1, $2, $3, $4, $5) "
         "ON CONFLICT (code) DO UPDATE SET ordinal = EXCLUDED.ordinal, "
         "made_ms = EXCLUDED.made_ms, options = EXCLUDED.options, steps = 0, finished = false, "
         "finished_ms = NULL, game_id = EXCLUDED.game_id WHERE voru.tables.finished"},
        {"forget_steps", "DELETE FROM voru.steps WHERE code = $1 "
                         "AND $1 IN (SELECT code FROM voru.tables WHERE steps = 0)"},
        {"forget_seats", "DELETE FROM voru.seats WHERE code = $1 "
                         "AND $1 IN (SELECT code FROM voru.tables WHERE steps = 0)"},
        {"forget_rows", "DELETE FROM voru.score_rows WHERE code = $1 "
                        "AND $1 IN (SELECT code FROM voru.tables WHERE steps = 0)"},
        {"step_join", join.c_str()},
        {"step_leave", leave.c_str()},
        {"step_move", move.c_str()},
        {"add_row",
         "INSERT INTO voru.score_rows VALUES ($1, $2, $3, $4, $5) ON CONFLICT (code, \"row\") "
         "DO UPDATE SET taker = EXCLUDED.taker, taker_delta = EXCLUDED.taker_delta, "
         "defender_delta = EXCLUDED.defender_delta"},
        {"finish", "UPDATE voru.tables SET finished = true, finished_ms = $2 WHERE code = $1"},
        // A game goes with its players (ON DELETE CASCADE).
        {"prune_games",
         "DELETE FROM voru.games g WHERE ended_ms < $1::bigint AND NOT EXISTS (SELECT 1 FROM "
         "voru.game_players p WHERE p.game_id = g.id AND p.account IS NOT NULL)"},
        {"forget_account", "UPDATE voru.game_players SET account = NULL WHERE account = $1"},
        {"forget_rating", "DELETE FROM voru.ratings WHERE account = $1"},
        {"forget_course", "DELETE FROM voru.rating_course WHERE account = $1"},
        {"seat_account", "INSERT INTO voru.seat_accounts VALUES ($1, $2, $3) "
                         "ON CONFLICT (code, seat) DO UPDATE SET account = EXCLUDED.account"},
    };
    return statements;
}

std::string Number(long long n) {
    return std::to_string(n);
}

std::string ByteaText(const QByteArray& bytes) {
    return "\\x" + bytes.toHex().toStdString();
}

// Empty bytes become an SQL null, not a bytea of length zero.
std::optional<std::string> OptionalBytea(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::nullopt;
    return ByteaText(bytes);
}

// PostgreSQL's array literal, such as {12,7,3}. The game archive reads the same column back as
// text with commas.
std::string DeckText(const TDeck& deck) {
    std::string text = "{";
    for (std::size_t i = 0; i < deck.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(deck[i]);
    }
    return text + "}";
}

// The statements of one write.
} // namespace

// Appends to out without clearing it, so the statements of several writes can be gathered for one
// pipeline. Their order in out is the order in which they run.
void PgStatementsOf(const TStoreWrite& w, std::vector<TPgStatement>& out) {
    const std::string code = w.Code.toStdString();
    switch (w.Kind) {
    case TStoreWrite::TableMade:
        // A table without a game id stores null, and KeepGame passes over such a table.
        out.push_back(
            {"make_table",
             {code, Number(w.Ordinal), Number(w.MadeMs), w.Options.toStdString(),
              w.GameId.isEmpty() ? std::nullopt : std::optional(w.GameId.toStdString())}});
        // These clear what an earlier table left under the same code. They act only while steps is
        // 0, so when make_table was refused because the code's table is still running, a log
        // already begun is not deleted.
        out.push_back({"forget_steps", {code}});
        out.push_back({"forget_seats", {code}});
        out.push_back({"forget_rows", {code}});
        return;
    case TStoreWrite::TableStep: {
        const TStoredStep& s = w.Step;
        const bool join = s.Kind == TStoredStep::Join;
        const bool move = s.Kind == TStoredStep::Move;
        const bool leave = s.Kind == TStoredStep::Leave;
        const bool talk = s.Kind == TStoredStep::Talk;
        std::optional<std::string> none;
        // Columns that do not belong to the step's kind are stored as null. The text is built
        // before the test, so it must be valid to build for every kind of step.
        auto when = [](bool b, std::string text) {
            return b ? std::optional<std::string>(std::move(text)) : std::nullopt;
        };
        // The thirteen values follow $1 to $13 of the shared step statement. A talk step puts its
        // text in the name column, and a deck is stored with a Deal move alone.
        out.push_back(
            // A stand-in's step, as a talk step, changes no seat's row.
            {join    ? "step_join"
             : leave ? "step_leave"
                     : "step_move",
             {code, Number(s.Sequence), Number(s.Kind), Number(s.Seat),
              when(move, Number(s.Command.Kind)), when(move, Number(int(s.Command.Choice))),
              when(move, Number(s.Command.First)), when(move, Number(s.Command.Second)),
              when(move && s.Command.Kind == TCommand::Deal, DeckText(s.Deck)),
              when(join || talk, s.Name), when(join, Number(s.ComputerLevel)),
              when(join, Number(static_cast<long long>(s.ComputerSeed))),
              join ? OptionalBytea(s.TokenHash) : none}});
        // A join without an account writes null over whatever the seat held, so the finished game
        // does not go to the account of someone who sat there earlier.
        if (join)
            out.push_back({"seat_account",
                           {code, Number(s.Seat),
                            s.Account ? std::optional(Number(s.Account)) : std::nullopt}});
        return;
    }
    case TStoreWrite::ScoreRow:
        out.push_back({"add_row",
                       {code, Number(w.RowIndex), Number(w.Row.Taker), Number(w.Row.TakerDelta),
                        Number(w.Row.DefenderDelta)}});
        return;
    case TStoreWrite::TableFinished:
        // The time is this process's clock as the statement is built. Once finished is set, the
        // table takes no more steps and its code may be used again.
        out.push_back({"finish", {code, Number(QDateTime::currentMSecsSinceEpoch())}});
        return;
    case TStoreWrite::Probe:
        return; // the owner check of every commit is the probe
    case TStoreWrite::GameOver:
        return; // kept after the commit (PgKeepGame), from the log it wrote
    case TStoreWrite::PruneGames:
        out.push_back({"prune_games", {Number(w.KeepFromMs)}});
        return;
    case TStoreWrite::ForgetAccount:
        // The account's games stay, with their names, but no longer name the account. prune_games
        // spares games that have an account, so these may now be pruned by age.
        out.push_back({"forget_account", {w.Account.toStdString()}});
        out.push_back({"forget_rating", {w.Account.toStdString()}});
        out.push_back({"forget_course", {w.Account.toStdString()}});
        return;
    }
}

// The server checks each statement against the tables as it is prepared, so the schema must be in
// place. Parameter types are left to the server. Call it once for a connection and outside
// pipeline mode, where PQprepare is not allowed; a name already prepared is refused.
bool PgPrepareStatements(TPgConnection& db, std::string& error) {
    for (const auto& [name, sql] : Statements()) {
        TPgResult r(PQprepare(db.Raw(), name, sql, 0, nullptr));
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            error = db.LastError();
            return false;
        }
    }
    return true;
}

// True means that the exchange with the server was completed, not that the statements succeeded:
// the caller must also see that failedAt equals statements.size(). After false the connection may
// still be in pipeline mode, and failedAt may not have been set.
bool PgRunPipeline(TPgConnection& db, const std::vector<TPgStatement>& statements,
                   std::size_t& failedAt, std::string& error) {
    PGconn* conn = db.Raw();
    // One pipeline, one round trip: its statements up to the sync are one
    // implicit transaction, committed at the sync or, after any error, undone.
    if (!PQenterPipelineMode(conn)) {
        error = db.LastError();
        return false;
    }
    bool broken = false;
    std::size_t sent = 0;
    std::vector<const char*> values;
    for (const TPgStatement& s : statements) {
        values.clear();
        // The pointers lead into the statements' own strings and a missing value becomes a null
        // pointer, which libpq sends as SQL null. values is reused, which works because libpq
        // copies the parameters while sending.
        for (const auto& p : s.Params)
            values.push_back(p ? p->c_str() : nullptr);
        if (!PQsendQueryPrepared(conn, s.Name, int(values.size()), values.data(), nullptr, nullptr,
                                 0)) {
            broken = true;
            break;
        }
        ++sent;
    }
    // The sync ends the implicit transaction and makes the server send its results; without it the
    // reads below could wait forever.
    if (!broken && !PQpipelineSync(conn)) broken = true;
    failedAt = statements.size();
    for (std::size_t i = 0; i < sent && !broken; ++i) {
        TPgResult r(PQgetResult(conn));
        if (!r) {
            broken = true;
            break;
        }
        // The first error is the one to report. If statement 3 of 10 fails, failedAt becomes 2,
        // and the other seven come back as aborted, not as errors of their own.
        if (PQresultStatus(r.get()) == PGRES_FATAL_ERROR && failedAt == statements.size()) {
            failedAt = i;
            error = PgOneLine(PQresultErrorMessage(r.get()));
        }
        // Each statement's results end with a null.
        while (TPgResult more{PQgetResult(conn)}) {
        }
    }
    if (!broken) {
        // The sync has a result of its own after those of the statements, with no null behind it.
        // It must be read before pipeline mode can be left.
        TPgResult sync(PQgetResult(conn));
        broken = !sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC;
    }
    if (broken || !PQexitPipelineMode(conn)) {
        // An error the server already gave for a statement says more than the connection's last
        // one, so it is kept.
        if (error.empty()) error = db.LastError();
        return false;
    }
    return true;
}
