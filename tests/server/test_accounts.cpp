// Accounts on a server with its SQLite store: made, logged in with the
// password and with the session, logged out, the password changed and the
// account deleted; what the store keeps of them (Argon2id hashes and the
// sessions' SHA-256 only; nothing after a delete); and a table of hostile
// cases: guessing, a stolen session, markup and control characters in
// names, telling names with accounts from names without, guests taking
// account names.

#include "ServerFixture.h"
#include "server/Accounts.h"
#include "server/SqliteTableStore.h"
#include "server/TokenHash.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

// Rows of one query on the database file, each row's columns joined by '|'.
QStringList Rows(const QString& path, const char* sql) {
    QStringList rows;
    sqlite3* db = nullptr;
    // sqlite3_open_v2 hands back a handle even when it fails, as a rule, so it is closed on this
    // path too. The query goes through a second, read-only connection and cannot change what the
    // server has stored.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return {"(cannot open)"};
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) rows << "(cannot prepare)";
    // When the prepare failed, s is still null: the loop is skipped, the marker "(cannot prepare)"
    // is the one row returned, and sqlite3_finalize accepts the null. A caller comparing with
    // expected rows then fails with a readable value.
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            // A blob may hold zero bytes or bytes that are not UTF-8, so it is shown as lower case
            // hex. SQL NULL goes the other way: sqlite3_column_text returns a null pointer, which
            // fromUtf8 turns into an empty column.
            if (sqlite3_column_type(s, c) == SQLITE_BLOB)
                columns << QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)),
                                      sqlite3_column_bytes(s, c))
                               .toHex();
            else
                columns << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
        }
        rows << columns.join('|');
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// Every byte the store has on the disk: the database and its journal.
QByteArray StoreBytes(const QTemporaryDir& dir) {
    QByteArray all;
    // Each file in the folder is read, not just the database, because SQLite may keep recently
    // written pages in a file beside it.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
}

// The limits are small so that a test reaches them in a few requests, and the cases below count on
// the exact numbers: three failures for one name, eight from one address, three open tables left.
// Changing one here means changing the loops and guesses that run up to it.
TServerConfig AccountConfig() {
    TServerConfig config = TestConfig();
    config.AccountLimits.FailedPerName = 3;
    config.AccountLimits.FailedPerAddress = 8;
    config.AccountLimits.MadePerAddress = 4;
    config.OpenLeavesPerMinute = 3;
    return config;
}

// Connections that come to the server from 127.0.0.2 (the server listens on
// 127.0.0.1 alone): a relay on loopback whose outgoing sockets are bound to
// that address, so the server sees another address.
class TOtherAddress {
  public:
    // Each accepted connection gets an outgoing twin, and bytes are copied both ways. The twin is
    // a child of the accepted socket, which itself belongs to Listener, so destroying the relay
    // ends its connections too.
    explicit TOtherAddress(quint16 serverPort) : Port(serverPort) {
        QObject::connect(&Listener, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* in = Listener.nextPendingConnection()) {
                auto* out = new QTcpSocket(in);
                // The bind must come before the connect, as it sets the source address the server
                // sees. No port is given, so the system picks a free one.
                out->bind(QHostAddress("127.0.0.2"));
                out->connectToHost(QHostAddress::LocalHost, Port);
                // The client may send its handshake before the outgoing socket is connected. Those
                // bytes are left unread in the incoming socket and the connected handler below
                // passes them on; without it they could wait for a readyRead that never comes,
                // since the client is itself waiting for an answer.
                QObject::connect(in, &QTcpSocket::readyRead, out, [in, out] {
                    if (out->state() == QAbstractSocket::ConnectedState) out->write(in->readAll());
                });
                QObject::connect(out, &QTcpSocket::connected, in,
                                 [in, out] { out->write(in->readAll()); });
                QObject::connect(out, &QTcpSocket::readyRead, in,
                                 [in, out] { in->write(out->readAll()); });
                // Either side closing closes the other, so the server sees a client go and the
                // client sees the server end the connection.
                QObject::connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::close);
                QObject::connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::close);
            }
        });
        // Port 0 lets the system choose a free port, which Url() then reads back from the
        // listener.
        Listener.listen(QHostAddress::LocalHost, 0);
    }
    QUrl Url() const { return QUrl(QString("ws://127.0.0.1:%1").arg(Listener.serverPort())); }

  private:
    quint16 Port;
    QTcpServer Listener;
};

// A server with its store in a folder of its own, and its clients.
struct TAccountServer {
    TAccountServer() { Start(); }
    // This is a void method, apart from the constructor, because ASSERT_TRUE returns from the
    // function it stands in and cannot be used in a constructor. It can be called again after
    // Stop(): it opens the same folder, so the new server finds what the last one stored. The
    // relay comes last because it needs the port of the new server.
    void Start() {
        QString error;
        auto store = TSqliteTableStore::Open(Dir.path(), error);
        ASSERT_TRUE(store) << error.toStdString();
        Local = std::make_unique<TLocalServer>(AccountConfig());
        Local->Server->SetStore(std::move(store));
        Relay = std::make_unique<TOtherAddress>(Local->Server->Port());
    }
    // The relay goes before the server it forwards to. The folder stays, so a test can read the
    // files afterwards or call Start() again, but Local is null until then.
    void Stop() {
        Relay.reset();
        Local.reset();
    }
    QString DbPath() const { return Dir.filePath(TSqliteTableStore::FileName); }
    // A client from 127.0.0.1, or from another address.
    std::unique_ptr<TRawClient> Client(bool otherAddress = false) const {
        return std::make_unique<TRawClient>(otherAddress ? Relay->Url() : Local->Url);
    }

    // Members are destroyed in reverse order: relay, server, then folder. Dir must stay first, or
    // the folder would be removed while the server still had its database open.
    QTemporaryDir Dir;
    std::unique_ptr<TLocalServer> Local;
    std::unique_ptr<TOtherAddress> Relay;
};

// The answer to an account request: the frame that answers it, or the refusal.
QJsonObject Ask(TRawClient& c, const QJsonObject& message) {
    // Seen is the client's reading position: each frame passed over here is consumed, whether it
    // matches or not. The first matching frame is taken as the answer without looking at which
    // request it belongs to, so an unread answer to an earlier request would be returned instead.
    // If none arrives in time the object is empty, and the caller's comparison of its type or
    // reason fails.
    c.Send(message);
    QJsonObject answer;
    WaitForFrames([&] {
        while (c.Seen < c.Frames.size()) {
            const QJsonObject& f = c.Frames[c.Seen++];
            if (f["type"] == "error" || f["type"] == "loggedIn" || f["type"] == "loggedOut" ||
                f["type"] == "passwordChanged" || f["type"] == "accountDeleted") {
                answer = f;
                return true;
            }
        }
        return false;
    });
    return answer;
}

QJsonObject Make(TRawClient& c, const QString& name, const QString& password) {
    return Ask(c, {{"type", "makeAccount"}, {"name", name}, {"password", password}});
}

QJsonObject LogIn(TRawClient& c, const QString& name, const QString& password) {
    return Ask(c, {{"type", "logIn"}, {"name", name}, {"password", password}});
}

QJsonObject Session(TRawClient& c, const QString& session) {
    return Ask(c, {{"type", "logInSession"}, {"session", session}});
}

// The name the client's seat goes by at a new table.
QString SeatNameAt(TRawClient& c, const QString& typed) {
    c.Send({{"type", "newTable"}});
    const QString code = c.WaitForType("tableCreated")["code"].toString();
    c.Send({{"type", "join"}, {"code", code}, {"name", typed}});
    // A missing "joined" frame or seat gives 0, which the range check below catches before it is
    // used as an index. Seats count from 1 and the players array from 0, so seat 1 is players[0].
    const int seat = c.WaitForType("joined")["seat"].toInt();
    if (seat < 1 || seat > 3) return "(no seat)";
    const auto player = [&](const QJsonObject& s) {
        return s["players"].toArray()[seat - 1].toObject();
    };
    // The table code is compared as well as the seat, so that a state of a table this connection
    // was at earlier is not mistaken for the new one.
    if (!c.WaitForState([&](const QJsonObject& s) {
            return s["table"] == code && player(s)["taken"].toBool();
        }))
        return "(no state)";
    return player(c.LastState())["name"].toString();
}

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder, a
// new server and its own failure counts. The second base lets the tests call Client(), Stop() and
// Start() directly.
class Accounts : public testing::Test, public TAccountServer {};

TEST_F(Accounts, AnAccountIsMadeUsedChangedAndDeleted) {
    auto page = Client();
    const QJsonObject made = Make(*page, "Ann", "correct horse");
    ASSERT_EQ(made["type"], "loggedIn") << made["reason"].toString().toStdString();
    EXPECT_EQ(made["request"], "makeAccount");
    EXPECT_EQ(made["name"], "Ann");
    const QString session = made["session"].toString();
    EXPECT_EQ(session.size(), 64);

    // The same session from another connection (the window), then the seat
    // goes by the account's name whatever was typed.
    auto window = Client();
    // Logging in with a session does not hand the token out again, as the check for its absence
    // shows; only the client that already has it can go on using it.
    const QJsonObject again = Session(*window, session);
    ASSERT_EQ(again["type"], "loggedIn");
    EXPECT_EQ(again["name"], "Ann");
    EXPECT_FALSE(again.contains("session"));
    EXPECT_EQ(SeatNameAt(*window, "Someone else"), "Ann");

    EXPECT_EQ(Ask(*page, {{"type", "logOut"}})["type"], "loggedOut");
    EXPECT_EQ(Session(*Client(), session)["type"], "error") << "a logged out session has ended";
    // The window's own connection stays logged in until it logs out.
    EXPECT_EQ(Ask(*window, {{"type", "logOut"}})["type"], "loggedOut");

    auto c = Client();
    EXPECT_EQ(LogIn(*c, "ANN", "correct horse")["name"], "Ann") << "names are told by their key";
    // Both fields are bad here: the old password is wrong and the new one has 1 character where 8
    // are needed. The expected reason shows that the length is reported first.
    const QJsonObject wrongOld =
        Ask(*c, {{"type", "changePassword"}, {"password", "nope nope"}, {"newPassword", "x"}});
    EXPECT_EQ(wrongOld["reason"], "a password has at least 8 characters");
    EXPECT_EQ(Ask(*c, {{"type", "changePassword"},
                       {"password", "correct horse"},
                       {"newPassword", "battery staple"}})["type"],
              "passwordChanged");
    // A client made inside the expression lives until the end of the statement, so each of these
    // logins has a connection of its own and leaves c logged in.
    EXPECT_EQ(LogIn(*Client(), "Ann", "correct horse")["reason"],
              "the name or the password is wrong");
    EXPECT_EQ(LogIn(*Client(), "Ann", "battery staple")["type"], "loggedIn");

    EXPECT_EQ(Ask(*c, {{"type", "deleteAccount"}, {"password", "correct horse"}})["reason"],
              "the password is wrong");
    const QJsonObject deleted =
        Ask(*c, {{"type", "deleteAccount"}, {"password", "battery staple"}});
    ASSERT_EQ(deleted["type"], "accountDeleted");
    EXPECT_TRUE(deleted["kept"].toString().contains("nothing personal"))
        << deleted["kept"].toString().toStdString();
    EXPECT_EQ(LogIn(*Client(), "Ann", "battery staple")["reason"],
              "the name or the password is wrong");
    // The name is free again, and a guest may go by it.
    EXPECT_EQ(SeatNameAt(*Client(), "Ann"), "Ann");
    EXPECT_EQ(Make(*Client(), "ann", "another password")["type"], "loggedIn");
}

TEST_F(Accounts, TheStoreKeepsOnlyArgon2idHashesAndNothingAfterADelete) {
    const QString password = "a password to find";
    auto c = Client();
    const QJsonObject made = Make(*c, "Zebedee Quux", password);
    ASSERT_EQ(made["type"], "loggedIn");
    const QString session = made["session"].toString();
    // The queries below read the file over another connection, so the store must first have
    // written out what it holds.
    Local->Server->Store()->Flush();

    const QStringList accounts =
        Rows(DbPath(), "SELECT name, name_key, password_hash FROM accounts");
    ASSERT_EQ(accounts.size(), 1);
    // Splitting on '|' works because neither this name nor libsodium's password string, made of
    // base64 and the signs $ , = contains one.
    const QStringList row = accounts[0].split('|');
    EXPECT_EQ(row[0], "Zebedee Quux");
    EXPECT_EQ(row[1], "zebedee quux");
    // libsodium's string: Argon2id, version 19, 64 MiB, two passes.
    EXPECT_TRUE(row[2].startsWith("$argon2id$v=19$m=65536,t=2,p=1$")) << row[2].toStdString();
    EXPECT_TRUE(PasswordMatches(row[2].toUtf8(), password));
    // hex() in SQL gives upper case text, hence toUpper() on the expected side. What is stored is
    // the hash of the token, never the token the client was given.
    EXPECT_EQ(Rows(DbPath(), "SELECT hex(token_hash) FROM sessions"),
              QStringList{QString::fromLatin1(TokenHash(session).toHex().toUpper())});
    QByteArray bytes = StoreBytes(Dir);
    EXPECT_FALSE(bytes.contains(password.toUtf8()));
    EXPECT_FALSE(bytes.contains(session.toUtf8()));

    // Seated, its name is in the table's log as well.
    ASSERT_EQ(SeatNameAt(*c, ""), "Zebedee Quux");
    Local->Server->Store()->Flush();
    EXPECT_EQ(Rows(DbPath(), "SELECT name FROM seats"), QStringList{"Zebedee Quux"});

    ASSERT_EQ(Ask(*c, {{"type", "deleteAccount"}, {"password", password}})["type"],
              "accountDeleted");
    // The rows of the seat and of the log remain, since the table can still need them, but their
    // name becomes "Player". The count of rows matters too: one string is expected, so a row
    // removed or doubled would fail.
    EXPECT_EQ(Rows(DbPath(), "SELECT name FROM seats"), QStringList{"Player"});
    EXPECT_EQ(Rows(DbPath(), "SELECT name FROM steps WHERE kind = 0"), QStringList{"Player"});
    EXPECT_EQ(Rows(DbPath(), "SELECT count(*) FROM accounts"), QStringList{"0"});
    EXPECT_EQ(Rows(DbPath(), "SELECT count(*) FROM sessions"), QStringList{"0"});
    // Not left in the file's free pages either, once the store has closed.
    Stop();
    // The name and the hash were both read from this database earlier in the test, so their
    // absence now says something: bytes of deleted rows can stay in a file until they are
    // overwritten.
    bytes = StoreBytes(Dir);
    EXPECT_FALSE(bytes.contains("Zebedee Quux"));
    EXPECT_FALSE(bytes.contains(row[2].toUtf8()));
}

TEST_F(Accounts, AnAccountOutlivesARestart) {
    auto c = Client();
    const QString session = Make(*c, "Bea", "bea's password")["session"].toString();
    ASSERT_FALSE(session.isEmpty());
    // The client is closed before its server goes. Clients made after Start() take the new
    // server's address from Local, as the port may have changed.
    c.reset();
    Stop();
    Start();
    EXPECT_EQ(Session(*Client(), session)["name"], "Bea");
    EXPECT_EQ(SeatNameAt(*Client(), "bea"), "bea (guest)") << "the names are read at the start";
}

// One hostile case, on a fresh server with one account "Ann" (password
// "ann's password"), logged in on owner with the session ownerSession.
struct THostileCase {
    // It becomes part of the GoogleTest test name, so it must be unique in the table and made of
    // ASCII letters, digits or underscores.
    const char* Name;
    std::function<void(TAccountServer& s, TRawClient& owner, const QString& ownerSession)> Run;
};

const char AnnsPassword[] = "ann's password";

const THostileCase HostileCases[] = {
    {"GuessingOneNamesPasswordIsStoppedForThatName",
     [](TAccountServer& s, TRawClient&, const QString&) {
         // Three wrong guesses use up FailedPerName, so the fourth login is refused although its
         // password is right. The address has at most a few failures by then, under its limit of
         // 8, which is why the reason speaks of the name.
         auto guesser = s.Client(true);
         for (const char* guess : {"password1", "letmein!!", "ann12345"})
             EXPECT_EQ(LogIn(*guesser, "Ann", guess)["reason"],
                       "the name or the password is wrong");
         // Past the limit even the right password is refused, from any
         // address, without being checked.
         const uint64_t checks = PasswordChecks();
         EXPECT_EQ(LogIn(*guesser, "Ann", AnnsPassword)["reason"],
                   "too many failed logins for this name; try again later");
         EXPECT_EQ(LogIn(*s.Client(), "ann", AnnsPassword)["reason"],
                   "too many failed logins for this name; try again later");
         EXPECT_EQ(PasswordChecks(), checks);
         // Other names are not held up.
         EXPECT_EQ(Make(*s.Client(), "Bob", "bob's password")["type"], "loggedIn");
     }},
    {"GuessingManyNamesIsStoppedForThatAddress",
     [](TAccountServer& s, TRawClient&, const QString&) {
         // Eight names with one failure each reach FailedPerAddress while each name stays under
         // its own limit of 3. Login by session is refused as well, so changing the way of logging
         // in does not get round the count.
         auto guesser = s.Client(true);
         for (int i = 0; i < 8; ++i)
             EXPECT_EQ(LogIn(*guesser, QString("name%1").arg(i), "password")["reason"],
                       "the name or the password is wrong");
         EXPECT_EQ(LogIn(*guesser, "Ann", AnnsPassword)["reason"],
                   "too many failed logins from this address; try again later");
         EXPECT_EQ(Session(*guesser, QString(64, 'a'))["reason"],
                   "too many failed logins from this address; try again later");
         // The owner, from its own address, is not locked out.
         EXPECT_EQ(LogIn(*s.Client(), "Ann", AnnsPassword)["type"], "loggedIn");
     }},
    {"AnUnknownNameIsAnsweredAndCostsAsAWrongPassword",
     [](TAccountServer& s, TRawClient&, const QString&) {
         auto c = s.Client(true);
         // A wrong password costs one check, and so must an unknown name: an answer without the
         // check would come sooner and tell that there is no such account. Comparing the whole
         // frames shows that no field gives it away either.
         uint64_t checks = PasswordChecks();
         const QJsonObject wrong = LogIn(*c, "Ann", "not the password");
         EXPECT_EQ(PasswordChecks(), checks + 1);
         checks = PasswordChecks();
         const QJsonObject unknown = LogIn(*c, "Nobody At All", "not the password");
         EXPECT_EQ(PasswordChecks(), checks + 1);
         EXPECT_EQ(wrong, unknown);
         // And an unknown name is held up past the limit as a known one is.
         LogIn(*c, "Nobody At All", "x1234567");
         // This is the third failure for the unknown name, after the first one above and the one
         // before it, so the next is refused. With the one for Ann, the address has four failures,
         // under its 8.
         LogIn(*c, "Nobody At All", "x1234568");
         EXPECT_EQ(LogIn(*c, "Nobody At All", "x1234569")["reason"],
                   "too many failed logins for this name; try again later");
     }},
    {"AStolenSessionIsThatSessionOnly",
     [](TAccountServer& s, TRawClient& owner, const QString& ownerSession) {
         // The session is used from another address while the owner is still connected with it, so
         // both connections are logged in at once. The two wrong passwords below stay under the
         // three failures allowed for a name, so the owner's own change is not held up.
         auto thief = s.Client(true);
         ASSERT_EQ(Session(*thief, ownerSession)["name"], "Ann");
         // It cannot change the password or delete the account without the password.
         EXPECT_EQ(Ask(*thief, {{"type", "changePassword"},
                                {"password", "a guess!"},
                                {"newPassword", "the thief's now"}})["reason"],
                   "the password is wrong");
         EXPECT_EQ(Ask(*thief, {{"type", "deleteAccount"}, {"password", "a guess!"}})["reason"],
                   "the password is wrong");
         // The owner's change of password ends every session, the stolen
         // one too: the thief's connection is logged out, the token opens
         // nothing, and the owner goes on with a new session.
         const QJsonObject changed = Ask(owner, {{"type", "changePassword"},
                                                 {"password", AnnsPassword},
                                                 {"newPassword", "a new password"}});
         ASSERT_EQ(changed["type"], "passwordChanged");
         const QString fresh = changed["session"].toString();
         EXPECT_EQ(fresh.size(), 64);
         EXPECT_NE(fresh, ownerSession);
         EXPECT_EQ(thief->WaitForType("loggedOut")["reason"], "the account's password was changed");
         EXPECT_EQ(Session(*s.Client(true), ownerSession)["reason"],
                   "this session has ended; log in with the name and the password");
         EXPECT_EQ(Session(*s.Client(), fresh)["name"], "Ann");
         // The owner's own connection stays logged in.
         EXPECT_EQ(SeatNameAt(owner, "x"), "Ann");
     }},
    {"MarkupAndControlCharactersInANameAreCleanedAndCut",
     [](TAccountServer& s, TRawClient&, const QString&) {
         // Cleaning drops the bell character, the line break, the tab and the right-to-left
         // override. What remains is cut at 25 characters: 13 for the opening tag, 3 for Eve, 4
         // for the closing tag, which leaves room for 01234.
         auto c = s.Client();
         const QJsonObject made =
             Make(*c, QString("<b onclick=x>\u0007Eve</b>\n\t") + QChar(0x202e) + "0123456789",
                  "eve's password");
         ASSERT_EQ(made["type"], "loggedIn") << made["reason"].toString().toStdString();
         // Kept as text, as long as any name: the page shows it as text.
         EXPECT_EQ(made["name"], "<b onclick=x>Eve</b>01234");
         EXPECT_EQ(SeatNameAt(*c, ""), "<b onclick=x>Eve</b>01234");
         // The first name has nothing left after cleaning. The others would look like the marks
         // the server itself gives to guests and computers, and full width brackets do not get
         // past that rule.
         for (const char* name :
              {"\u0001\u0002 ", "Ann (guest)", "Computer (easy)", "Bo \uff08guest\uff09"})
             EXPECT_EQ(Make(*s.Client(), name, "a password!")["type"], "error") << name;
         EXPECT_EQ(Make(*s.Client(), "ANN", "a password!")["reason"],
                   "that name is taken on this server");
         EXPECT_EQ(Make(*s.Client(), QString::fromUtf8("\uff21nn"), "a password!")["reason"],
                   "that name is taken on this server")
             << "full width letters are the same name";
     }},
    {"AGuestCannotTakeAnAccountsName",
     [](TAccountServer& s, TRawClient& owner, const QString&) {
         // The whole name is compared, not its beginning, so Annabel stays as typed. For " aNN "
         // the spaces go and the case is kept: the mark is added to what the guest typed, not to
         // the account's spelling.
         EXPECT_EQ(SeatNameAt(*s.Client(), "Ann"), "Ann (guest)");
         EXPECT_EQ(SeatNameAt(*s.Client(), " aNN "), "aNN (guest)");
         EXPECT_EQ(SeatNameAt(*s.Client(), "Annabel"), "Annabel");
         EXPECT_EQ(SeatNameAt(owner, "Ann"), "Ann");
         // Nor can a computer seated by a guest.
         auto guest = s.Client();
         // The guest has to sit at a table before it can add a computer; the name returned is of
         // no interest here. The computer is looked for at players[1], which is seat 2.
         SeatNameAt(*guest, "Guest");
         guest->Send({{"type", "addComputer"}, {"level", "easy"}, {"name", "ann"}});
         EXPECT_TRUE(guest->WaitForState([](const QJsonObject& st) {
             return st["players"].toArray()[1].toObject()["name"] == "ann (guest)";
         }));
     }},
    {"OversizedAndOverlappingRequestsAreRefused",
     [](TAccountServer& s, TRawClient& owner, const QString&) {
         // Each text is one character past its limit, 257 for 256 and 101 for 100, so a limit
         // moved by one would show.
         auto c = s.Client();
         EXPECT_EQ(LogIn(*c, "Ann", QString(257, 'p'))["reason"],
                   "the field \"password\" is longer than 256 characters");
         EXPECT_EQ(Session(*c, QString(101, 'a'))["reason"],
                   "the field \"session\" is longer than 100 characters");
         EXPECT_EQ(Ask(*c, {{"type", "logOut"}})["reason"], "this connection is not logged in");
         EXPECT_EQ(Make(owner, "Other", "a password!")["reason"],
                   "this connection is logged in already; log out first");
         // A second request while the first is on the workers.
         c->Send({{"type", "logIn"}, {"name", "Ann"}, {"password", "wrong one"}});
         // The refusal overtakes the answer to the first login, which still waits for its password
         // check, so LogIn() returns the refusal even though this password is right. The late
         // answer to the first login is then read on its own below.
         EXPECT_EQ(LogIn(*c, "Ann", AnnsPassword)["reason"],
                   "one account request at a time; wait for the answer to the last one");
         EXPECT_EQ(c->WaitForError("logIn"), "the name or the password is wrong");
     }},
    {"ADeletedAccountsOtherConnectionsAreLoggedOut",
     [](TAccountServer& s, TRawClient& owner, const QString& ownerSession) {
         auto other = s.Client(true);
         ASSERT_EQ(Session(*other, ownerSession)["type"], "loggedIn");
         ASSERT_EQ(Ask(owner, {{"type", "deleteAccount"}, {"password", AnnsPassword}})["type"],
                   "accountDeleted");
         EXPECT_EQ(other->WaitForType("loggedOut")["reason"], "the account was deleted");
         EXPECT_EQ(SeatNameAt(*other, "Ann"), "Ann") << "a guest now, and the name is free";
     }},
};

class AccountsHostile : public testing::TestWithParam<THostileCase> {};

// The owner is declared after the server and so is closed before it. An ASSERT inside Run leaves
// that lambda alone, which is enough because nothing follows the call.
TEST_P(AccountsHostile, Holds) {
    TAccountServer s;
    auto owner = s.Client();
    const QJsonObject made = Make(*owner, "Ann", AnnsPassword);
    ASSERT_EQ(made["type"], "loggedIn");
    GetParam().Run(s, *owner, made["session"].toString());
}

INSTANTIATE_TEST_SUITE_P(Cases, AccountsHostile, testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AccountStore, ADatabaseOfVersion2IsMigratedAndTakesAccounts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(TSqliteTableStore::FileName);
    {
        // Version 2 as an older server left it: the tables' schema, one table.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // The schema is written out here instead of being made by the store, so the test keeps a
        // true version 2 file when the store's own schema moves on. It has no tables for accounts
        // or sessions, and user_version states its version.
        const char* sql =
            "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
            "CREATE TABLE tables(code TEXT PRIMARY KEY, ordinal INTEGER NOT NULL,"
            " made_ms INTEGER NOT NULL, options TEXT NOT NULL, steps INTEGER NOT NULL DEFAULT 0,"
            " finished INTEGER NOT NULL DEFAULT 0, finished_ms INTEGER);"
            "CREATE INDEX tables_unfinished ON tables(finished, code);"
            "CREATE TABLE seats(code TEXT NOT NULL, seat INTEGER NOT NULL, name TEXT NOT NULL,"
            " computer_level INTEGER NOT NULL, computer_seed INTEGER NOT NULL, token_hash BLOB,"
            " PRIMARY KEY(code, seat)) WITHOUT ROWID;"
            "CREATE TABLE steps(code TEXT NOT NULL, seq INTEGER NOT NULL, kind INTEGER NOT NULL,"
            " seat INTEGER NOT NULL, command INTEGER, choice INTEGER, first INTEGER, second "
            "INTEGER, deck BLOB, name TEXT, computer_level INTEGER, computer_seed INTEGER,"
            " token_hash BLOB, PRIMARY KEY(code, seq)) WITHOUT ROWID;"
            "CREATE TABLE score_rows(code TEXT NOT NULL, row INTEGER NOT NULL, taker INTEGER NOT "
            "NULL, taker_delta INTEGER NOT NULL, defender_delta INTEGER NOT NULL,"
            " PRIMARY KEY(code, row)) WITHOUT ROWID;"
            "INSERT INTO tables(code, ordinal, made_ms, options) VALUES('ABCD1234', 3, 1, '{}');"
            "PRAGMA application_id = 1450136181; PRAGMA user_version = 2;";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        // The setup connection is closed before the store opens the same file and migrates it.
        sqlite3_close(db);
    }
    QString error;
    auto store = TSqliteTableStore::Open(dir.path(), error);
    ASSERT_TRUE(store) << error.toStdString();
    TStoredTables tables;
    ASSERT_TRUE(store->Load("", tables, error));
    ASSERT_EQ(tables.Tables.size(), 1u);
    // The reference comes from the store and is not used after store.reset() below.
    TAccountStore& accounts = *store->Accounts();
    TStoredAccount made, found;
    ASSERT_EQ(accounts.Make("Cy", "cy", HashPassword("cy's password"), 5, made, error),
              TAccountStore::Done)
        << error.toStdString();
    // The spelling differs but the key "cy" is the same, and the key decides. The hash "x" is no
    // real one: this layer takes the text as given, and checking passwords is done elsewhere.
    EXPECT_EQ(accounts.Make("CY", "cy", "x", 6, found, error), TAccountStore::Taken);
    ASSERT_EQ(accounts.AddSession(made.Id, TokenHash("t"), 7, error), TAccountStore::Done);
    // The session was added at time 7 and is looked up at 8 with 0 as the oldest time allowed, so
    // it is found. The next lookup, at 100, allows nothing older than 50, and a last use at 7 or 8
    // is before that.
    ASSERT_EQ(accounts.FindSession(TokenHash("t"), 8, 0, found, error), TAccountStore::Done);
    EXPECT_EQ(found.Name, "Cy");
    // A session unused since before the oldest time allowed has ended.
    EXPECT_EQ(accounts.FindSession(TokenHash("t"), 100, 50, found, error), TAccountStore::NotFound);
    // A deleted account's id is never given again.
    ASSERT_EQ(accounts.Delete(made.Id, error), TAccountStore::Done);
    TStoredAccount next;
    ASSERT_EQ(accounts.Make("Cy", "cy", "y", 9, next, error), TAccountStore::Done);
    // An id given out twice would tie anything still holding the old one to the new account, so it
    // has to grow even when the name is the same.
    EXPECT_GT(next.Id, made.Id);
    store.reset();
    EXPECT_EQ(Rows(path, "SELECT user_version FROM pragma_user_version"),
              QStringList{QString::number(TSqliteTableStore::SchemaVersion)});
}

} // namespace

namespace {

TEST(AccountLog, NeitherAPasswordNorASessionReachesTheLog) {
    QTemporaryDir dir;
    TServerProcess server({"--state", dir.path()}, false);
    const QString password = "a password for the log";
    QString session, changed;
    {
        TRawClient c(server.Url);
        session = Make(c, "Logged", password)["session"].toString();
        ASSERT_FALSE(session.isEmpty());
        EXPECT_EQ(
            LogIn(*std::make_unique<TRawClient>(server.Url), "Logged", "wrong password")["type"],
            "error");
        EXPECT_EQ(Session(*std::make_unique<TRawClient>(server.Url), session)["type"], "loggedIn");
        // The new password begins with the old one, so the search of the log for the old text
        // would find the new one as well.
        changed = Ask(c, {{"type", "changePassword"},
                          {"password", password},
                          {"newPassword", password + " 2"}})["session"]
                      .toString();
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(Ask(c, {{"type", "deleteAccount"}, {"password", password + " 2"}})["type"],
                  "accountDeleted");
    }
    // The log is read after the process has ended, so that it is complete, with the lines written
    // while stopping. The client is closed by the end of its block before that.
    server.Process.terminate();
    ASSERT_TRUE(server.Process.waitForFinished(10000));
    const QByteArray log = server.Process.readAllStandardError();
    // This line must be there first: with an empty or uncaptured log, the checks that the secrets
    // are absent would pass without showing anything.
    EXPECT_TRUE(log.contains("account Logged: made")) << log.toStdString();
    for (const QString& secret : {password, session, changed})
        EXPECT_FALSE(log.contains(secret.toUtf8())) << log.toStdString();
}

// A player who leaves open tables over and over is slowed as an account,
// from whatever address it comes next.
TEST_F(Accounts, AnAccountThatLeavesOpenTablesOverAndOverIsSlowedFromAnotherAddressToo) {
    auto here = Client();
    const QJsonObject made = Make(*here, "Hop", "correct horse");
    ASSERT_EQ(made["type"], "loggedIn") << made["reason"].toString().toStdString();
    // Three rounds use up OpenLeavesPerMinute, so the next playNow is the first refused. Each
    // round waits for "joined" before leaving and for "left" before the next, so that every leave
    // counts as one from a seat taken.
    for (int i = 0; i < 3; ++i) {
        here->Send({{"type", "playNow"}, {"name", "Hop"}});
        ASSERT_FALSE(here->WaitForType("joined").isEmpty()) << i;
        here->Send({{"type", "leave"}});
        ASSERT_FALSE(here->WaitForType("left").isEmpty()) << i;
    }
    auto there = Client(true);
    ASSERT_EQ(Session(*there, made["session"].toString())["type"], "loggedIn");
    there->Send({{"type", "playNow"}, {"name", "Hop"}});
    EXPECT_EQ(there->WaitForError("playNow"),
              "this account has left open tables too often; try again in a minute");
    // A guest from that address is not the account.
    auto guest = Client(true);
    guest->Send({{"type", "playNow"}, {"name", "Bea"}});
    EXPECT_FALSE(guest->WaitForType("joined").isEmpty());
}

} // namespace
