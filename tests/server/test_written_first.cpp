// Nothing is shown before it is written: a server with a real SQLite store
// whose database another connection holds locked shows no move until the
// store has committed it; when the commit fails, the table is back at what
// is stored, shows that again, and refuses moves with a reason until the
// store takes writes again.

#include "ServerFixture.h"
#include "server/SqliteTableStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

// A game server in this process keeping its tables in folder.
struct TStoredLocalServer {
    explicit TStoredLocalServer(const QString& folder) : Server(TestConfig(), false) {
        QString error;
        std::unique_ptr<TTableStore> store = OpenTableStore(folder, QString(), error);
        EXPECT_TRUE(store) << error.toStdString();
        Server.SetStore(std::move(store));
        EXPECT_TRUE(Server.Restore(error)) << error.toStdString();
        EXPECT_TRUE(Server.Listen(QHostAddress::LocalHost, 0, error)) << error.toStdString();
        Url = QUrl(QString("ws://127.0.0.1:%1").arg(Server.Port()));
    }
    TGameServer Server;
    QUrl Url;
};

// Another connection's write lock on the database, held while this lives.
class TWriteLock {
  public:
    explicit TWriteLock(const QString& path) {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &Db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~TWriteLock() {
        sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(Db);
    }

  private:
    sqlite3* Db = nullptr;
};

int States(const TRawClient& client) {
    int n = 0;
    for (const QJsonObject& f : client.Frames)
        n += f["type"].toString() == "state";
    return n;
}

// The frames before this one were all answered: the server has handled
// every message the client sent before (a refusal is never held back).
void Answered(TRawClient& client) {
    client.Send({{"type", "hello"}, {"version", 1}});
    EXPECT_EQ(client.WaitForError("hello"), "this connection has said hello already");
}

} // namespace

TEST(WrittenFirst, AMoveIsShownOnlyOnceCommittedAndATableNotRecordedGoesBackAndWaits) {
    QTemporaryDir dir;
    TStoredLocalServer local(dir.path());
    TRawTable table(local.Url);
    const QString db = dir.filePath(TSqliteTableStore::FileName);

    {
        TWriteLock lock(db);
        const int before[4] = {0, States(table[1]), States(table[2]), States(table[3])};
        table[2].Send({{"type", "deal"}});
        Answered(table[2]);
        for (int s = 1; s <= 3; ++s)
            EXPECT_EQ(States(table[s]), before[s]) << "seat " << s << " saw an unwritten deal";
    }
    for (int s = 1; s <= 3; ++s)
        ASSERT_TRUE(table[s].WaitForState([](const QJsonObject& st) {
            return st["stage"] == "inDeal";
        })) << s;
    const int bidder = table[1].LastState()["toMove"].toInt();
    ASSERT_GE(bidder, 1);

    {
        // Held past the store's patience: the commit fails.
        TWriteLock lock(db);
        const int seen = States(table[1]);
        table[bidder].Send({{"type", "bid"}, {"bid", "pass"}});
        // The table is shown again as it is stored: the bid still due.
        ASSERT_TRUE(WaitForFrames([&] { return States(table[1]) > seen; }, 20000));
        EXPECT_EQ(table[1].LastState()["toMove"].toInt(), bidder);
        table[bidder].Send({{"type", "bid"}, {"bid", "pass"}});
        EXPECT_EQ(table[bidder].WaitForError("bid"),
                  "the server cannot record this table's moves just now; try again in a moment");
    }
    // The store answers again (its probe is committed): the bid is taken.
    ASSERT_TRUE(WaitForFrames([&] { return local.Server.Store()->Healthy(); }));
    bool taken = false;
    for (int tries = 0; tries < 50 && !taken; ++tries) {
        table[bidder].Send({{"type", "bid"}, {"bid", "pass"}});
        const std::size_t from = table[bidder].Frames.size();
        ASSERT_TRUE(WaitForFrames([&] {
            for (std::size_t i = from; i < table[bidder].Frames.size(); ++i) {
                const QJsonObject& f = table[bidder].Frames[i];
                if (f["type"] == "error") return true;
                if (f["type"] == "state" && f["toMove"].toInt() != bidder) return taken = true;
            }
            return false;
        }));
    }
    EXPECT_TRUE(taken);
}

TEST(WrittenFirst, AServerWhoseDatabaseIsRemovedStopsServingItsTablesAndSaysWhy) {
    QTemporaryDir dir;
    TStoredLocalServer local(dir.path());
    TRawTable table(local.Url);
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(dir.filePath(TSqliteTableStore::FileName) + suffix);
    table[2].Send({{"type", "deal"}});
    // Closed (with 1012, service restart: Qt 6.4's WebSocket cannot carry
    // that code, so it is not looked at here), so the clients come back to
    // be told.
    for (int s = 1; s <= 3; ++s) {
        ASSERT_TRUE(WaitForFrames([&] { return table[s].Closed; })) << s;
        for (const QJsonObject& f : table[s].Frames)
            EXPECT_FALSE(f["type"] == "state" && f["stage"] == "inDeal")
                << "an unwritten deal shown";
    }
    EXPECT_FALSE(local.Server.Store()->Healthy());
    EXPECT_EQ(local.Server.TableCount(), 0);
    TRawClient back(local.Url);
    back.Send({{"type", "resume"}, {"code", table.Code}, {"token", table.Tokens[1]}});
    EXPECT_EQ(back.WaitForError("resume"), "This table is no longer on the server.");
    back.Send({{"type", "newTable"}});
    EXPECT_EQ(back.WaitForError("newTable"),
              "the server cannot record new tables now; try again later");
}
