#include "server/PgConnection.h"

#include <cstdlib>
#include <utility>

TPgConnection::~TPgConnection() {
    Close();
}

TPgConnection::TPgConnection(TPgConnection&& other) noexcept
    : Conn(std::exchange(other.Conn, nullptr)) {}

TPgConnection& TPgConnection::operator=(TPgConnection&& other) noexcept {
    if (this != &other) {
        Close();
        Conn = std::exchange(other.Conn, nullptr);
    }
    return *this;
}

bool TPgConnection::Open(const std::string& url, std::string& error) {
    Close();
    // A server that does not answer is a failure in seconds, not minutes,
    // and a connection whose peer vanished without a word is noticed by the
    // system's keepalives. These come after the URL (dbname), so they hold
    // whatever it says; it may name the connection, though
    // (?application_name=...), for pg_stat_activity.
    const char* keys[] = {"dbname",
                          "connect_timeout",
                          "keepalives",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "fallback_application_name",
                          nullptr};
    const char* values[] = {url.c_str(), "10", "1", "10", "5", "3", "voru-server", nullptr};
    Conn = PQconnectdbParams(keys, values, 1);
    if (Conn == nullptr) {
        error = "out of memory";
        return false;
    }
    if (PQstatus(Conn) != CONNECTION_OK) {
        error = LastError();
        Close();
        return false;
    }
    // The server's notices (a connection ended at its shutdown, say) are
    // no errors of ours; what fails is told by the statement that failed.
    PQsetNoticeProcessor(
        Conn, [](void*, const char*) {}, nullptr);
    return true;
}

void TPgConnection::Close() {
    if (Conn) PQfinish(Conn);
    Conn = nullptr;
}

bool TPgConnection::Alive() const {
    return Conn && PQstatus(Conn) == CONNECTION_OK;
}

bool TPgConnection::Run(const std::string& sql, std::string& error) {
    if (!Conn) {
        error = "not connected";
        return false;
    }
    TPgResult r(PQexec(Conn, sql.c_str()));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
    error = LastError();
    return false;
}

TPgResult TPgConnection::Query(const std::string& sql, const std::vector<std::string>& params,
                               std::string& error) {
    if (!Conn) {
        error = "not connected";
        return nullptr;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& p : params)
        values.push_back(p.c_str());
    TPgResult r(PQexecParams(Conn, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                             nullptr, 0));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
    error = r ? PgOneLine(PQresultErrorMessage(r.get())) : LastError();
    if (error.empty()) error = LastError();
    return nullptr;
}

std::string TPgConnection::LastError() const {
    const std::string text = PgOneLine(Conn ? PQerrorMessage(Conn) : "not connected");
    return text.empty() ? "the connection to the database was lost" : text;
}

std::string PgOneLine(const char* message) {
    std::string text = message ? message : "";
    for (char& c : text)
        if (c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string PgText(const PGresult* r, int row, int column) {
    if (PQgetisnull(r, row, column)) return {};
    return std::string(PQgetvalue(r, row, column), std::size_t(PQgetlength(r, row, column)));
}

long long PgInteger(const PGresult* r, int row, int column) {
    return std::strtoll(PQgetvalue(r, row, column), nullptr, 10);
}
