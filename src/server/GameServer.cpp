/*
 * Joins the connections and the tables into one server and passes most calls straight to one of
 * the two. The HTTP front reaches the tables through callbacks set in the constructor, and the
 * tables are built with a reference to the connections. That mutual wiring is why the order of
 * building, stopping and tearing down matters here.
 */
#include "server/GameServer.h"

#include "platform/ErrorReport.h"
#include "server/HttpFront.h"
#include "server/ServerConnections.h"
#include "server/ServerTables.h"

// Links is built first: it reads config before Tables moves it away, and Tables needs it by
// reference. The three hooks are references into Tables, so they must not be used once Tables is
// gone.
TGameServer::TGameServer(TServerConfig config, bool secure, QObject* parent)
    : QObject(parent), Links(std::make_unique<TServerConnections>(config, secure)),
      Tables(std::make_unique<TServerTables>(std::move(config), *Links)),
      FlushStore(Tables->FlushStore), StoreHealthy(Tables->StoreHealthy),
      StoreCounters(Tables->StoreCounters), Secure(secure) {
    Clock.start();
    Links->SetTables(Tables.get());
    THttpFront& front = Links->Front();
    front.SetProbes([this] { return Tables->StoreAnswers(); },
                    [this] { return MetricsText(Metrics()); });
    front.SetGames([this](const QString& id, THttpFront::TReply reply) {
        Guarded([&] { Tables->AnswerGameRecord(id, std::move(reply)); });
    });
}

TGameServer::~TGameServer() {
    Links->ReportHandling();
    // The tables go first, their store's counts said; nothing of theirs
    // answers a connection after.
    Links->SetTables(nullptr);
    Tables.reset();
}

void TGameServer::SetSslConfiguration(const QSslConfiguration& ssl) {
    Links->SetSslConfiguration(ssl);
}

bool TGameServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    return Links->Listen(address, port, error);
}

quint16 TGameServer::Port() const {
    return Links->Port();
}

QHostAddress TGameServer::Address() const {
    return Links->Address();
}

int TGameServer::TableCount() const {
    return Tables->TableCount();
}

int TGameServer::ConnectionCount() const {
    return Links->ConnectionCount();
}

int TGameServer::SocketCount() const {
    return Links->SocketCount();
}

int TGameServer::ConnectionCap() const {
    return Links->ConnectionCap();
}

const TTable* TGameServer::FindTable(const QString& code) const {
    return Tables->FindTable(code);
}

int TGameServer::Thinking() const {
    return Tables->Thinking();
}

void TGameServer::SetStore(std::unique_ptr<TTableStore> store) {
    Tables->SetStore(std::move(store));
}

TTableStore* TGameServer::Store() const {
    return Tables->Store();
}

bool TGameServer::Restore(QString& error) {
    return Tables->Restore(error);
}

QString TGameServer::GameIdOf(const QString& code) const {
    return Tables->GameIdOf(code);
}

// A second call while shutting down returns at once and its done is never called. The tables stop
// before the flush, so that no later change is left out of it.
void TGameServer::Shutdown(std::function<void()> done, int waitMs) {
    if (Links->ShuttingDown()) return;
    Tables->Stop();
    Links->Shutdown(
        [this] {
            if (FlushStore) FlushStore();
        },
        std::move(done), waitMs);
}

bool TGameServer::ShuttingDown() const {
    return Links->ShuttingDown();
}

// Works only after Shutdown. Listening comes last, so no client can connect before both halves
// serve again.
bool TGameServer::Reopen(const QHostAddress& address, quint16 port, QString& error) {
    if (!Links->ShuttingDown()) {
        error = "the server is serving";
        return false;
    }
    Links->Serve();
    Tables->Reopen();
    return Links->Listen(address, port, error);
}

TServerMetrics TGameServer::Metrics() const {
    TServerMetrics m;
    m.Tables = TableCount();
    m.Connections = ConnectionCount();
    m.MovesAccepted = Tables->AcceptedMoves();
    // Without a store hook the counters keep their defaults.
    if (StoreCounters) m.Store = StoreCounters();
    m.Healthy = Tables->StoreAnswers();
    // Counted from construction, as Reopen does not restart Clock; 1500 ms gives 1.5.
    m.UptimeSeconds = double(Clock.elapsed()) / 1000.0;
    return m;
}
