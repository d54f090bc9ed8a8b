#pragma once
// One libpq connection and its results, owned as C++ values, so no path of
// the PostgreSQL store leaks a connection or a result when a statement fails.
// Every statement goes with its parameters apart from its text (no quoting of
// values anywhere), as text, which is how libpq passes them most plainly.

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

struct TPgResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using TPgResult = std::unique_ptr<PGresult, TPgResultFree>;

class TPgConnection {
  public:
    TPgConnection() = default;
    ~TPgConnection();
    TPgConnection(TPgConnection&& other) noexcept;
    TPgConnection& operator=(TPgConnection&& other) noexcept;
    TPgConnection(const TPgConnection&) = delete;
    TPgConnection& operator=(const TPgConnection&) = delete;

    // Connects to url (postgresql://...); false with why.
    bool Open(const std::string& url, std::string& error);
    void Close();
    bool IsOpen() const { return Conn != nullptr; }
    // Whether the connection still stands as far as libpq knows.
    bool Alive() const;
    PGconn* Raw() const { return Conn; }

    // Runs a statement without parameters (may be several, separated by ;).
    bool Run(const std::string& sql, std::string& error);
    // Runs one statement with text parameters; a null result with why. A
    // command that returns no rows gives an empty result.
    TPgResult Query(const std::string& sql, const std::vector<std::string>& params,
                    std::string& error);
    bool Exec(const std::string& sql, const std::vector<std::string>& params, std::string& error) {
        return Query(sql, params, error) != nullptr;
    }

    // The text of the server's last error, or libpq's, on one line.
    std::string LastError() const;

  private:
    PGconn* Conn = nullptr;
};

// A message of libpq or of the server on one line, for the log.
std::string PgOneLine(const char* message);

// The value at row, column of r as text ("" for null).
std::string PgText(const PGresult* r, int row, int column);
long long PgInteger(const PGresult* r, int row, int column);
