#include "server_load_epoll.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The clients' pause between tries after a restart's close.
constexpr int RestartPauseMs = 250;

int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The clock of the kernel's receive stamps (SO_TIMESTAMPNS).
int64_t WallNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Reads what the socket holds into in; the kernel's stamp of when the
// bytes came to the socket in stampNs (0 when it gave none). False when
// nothing was there.
bool ReadStamped(int fd, QByteArray& in, int64_t& stampNs, bool& closed) {
    bool any = false;
    stampNs = 0;
    closed = false;
    for (;;) {
        char buffer[65536];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        iovec io{buffer, sizeof buffer};
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(fd, &m, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) closed = true;
        if (got <= 0) break;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (!any && c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec t{};
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                stampNs = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
            }
        any = true;
        in.append(buffer, qsizetype(got));
    }
    return any;
}

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TTableRun;

// One WebSocket client connection: one seat.
struct TClient {
    TTableRun* Table = nullptr;
    int Seat = 0; // the bench's player number 1..3 (the server's seat may differ)
    int Fd = -1;
    bool Open = false;   // past the handshake
    bool Seated = false; // joined
    QByteArray In;
    QByteArray Out;
    int64_t ReadNs = 0; // when the bytes in In came to the socket (CLOCK_REALTIME)
    QByteArray StateKey;
    QByteArray AnsweredKey;
    QJsonObject Moves;
    QJsonObject View;
    QString Token; // the seat's, from "joined": what a resume offers
    bool Resuming = false;
    int Refusals = 0; // 503s in a row: the next try waits the longer // connected again after the
                      // server went; no state yet
};

struct TTableRun {
    int Number = 0;
    QString Code;
    std::unique_ptr<TClient> Clients[4];
    std::mt19937_64 Random;
    int64_t MoveSentNs = -1; // CLOCK_REALTIME
    int Mover = 0;
    bool Seen[4] = {};
    bool Served = true; // after a restart: every seat has its state again
};

struct TTimer {
    TClient* Client;
    QByteArray Key; // empty: start the table
};

class TEpollRun {
  public:
    explicit TEpollRun(const TWorkerOptions& options) : Options(options) {}
    int Run();

  private:
    void Connect(TClient& c);
    void Send(TClient& c, const QJsonObject& message);
    void Flush(TClient& c);
    void Frames(TClient& c);
    void OnText(TClient& c, const QByteArray& text);
    void OnState(TClient& c, const QJsonObject& state);
    void Answer(TClient& c);
    void Watch(TClient& c, bool writing);
    void Stdin();
    void Dropped(TClient& c);
    void Retry(TClient& c, int afterMs);
    int Backoff(TClient& c);

    const TWorkerOptions& Options;
    int Epoll = -1;
    sockaddr_in Server{};
    std::vector<std::unique_ptr<TTableRun>> Tables;
    std::multimap<int64_t, TTimer> Timers;
    std::vector<float> LatenciesMs;
    long Moves = 0;
    bool Measuring = false;
    bool Stopped = false;
    bool Failed = false;
    double CpuStart = 0;
    double Cpu = 0;
    QByteArray Pending;
    // After "restart": a connection the server closes is made again at
    // once and its seat resumed with its token.
    bool Restarting = false;
    int ServedTables = 0;
    int64_t ServedLastNs = 0; // CLOCK_REALTIME: the last table's first state
    bool ToldServed = false;
    long Retries = 0; // connections the server turned away with 503, made again
};

void TEpollRun::Watch(TClient& c, bool writing) {
    epoll_event e{};
    e.events = uint32_t(EPOLLIN) | (writing ? uint32_t(EPOLLOUT) : 0u);
    e.data.ptr = &c;
    epoll_ctl(Epoll, EPOLL_CTL_MOD, c.Fd, &e);
}

// Each try later than the last, and spread, as a client backs off: at once
// and in step, thousands would keep the server answering only refusals.
// After a restart's close, as the window, voru-player and the page do: at
// once, then every quarter second (their restart pause), with no growing
// wait that would keep a client away after the server is back.
int TEpollRun::Backoff(TClient& c) {
    if (Restarting) return RestartPauseMs;
    const int ms = 20 << std::min(c.Refusals++, 5);
    return ms / 2 + int(c.Table->Random() % uint64_t(ms));
}

void TEpollRun::Retry(TClient& c, int afterMs) {
    if (c.Fd >= 0) close(c.Fd);
    c.Fd = -1;
    c.Open = false;
    c.Seated = false;
    c.In.clear();
    c.Out.clear();
    // A move due on the old connection is not sent on the new one: the
    // state after the resume says what is due.
    c.StateKey.clear();
    c.AnsweredKey.clear();
    c.Resuming = !c.Token.isEmpty();
    Timers.emplace(NowNs() + int64_t(afterMs) * 1000000, TTimer{&c, {}});
}

// The server closed the connection: after "restart" it is made again, as
// the window and the page do on close code 1012.
void TEpollRun::Dropped(TClient& c) {
    if (!Restarting || c.Fd < 0) return;
    if (c.Table->Served) {
        c.Table->Served = false;
        --ServedTables;
    }
    // A connect the server refused (not listening yet) is tried again shortly.
    Retry(c, c.Open ? 0 : Backoff(c));
}

void TEpollRun::Connect(TClient& c) {
    c.Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Restarting && c.Fd >= 0) {
        // Thousands come back at once: a connect that waits for the
        // backlog must not hold the others up, and a refused one (the
        // server not listening yet) is tried again shortly.
        fcntl(c.Fd, F_SETFL, O_NONBLOCK);
        if (connect(c.Fd, reinterpret_cast<sockaddr*>(&Server), sizeof Server) != 0 &&
            errno != EINPROGRESS) {
            Retry(c, Backoff(c));
            return;
        }
        // Loopback: the connect is answered at once.
    } else if (c.Fd < 0 ||
               connect(c.Fd, reinterpret_cast<sockaddr*>(&Server), sizeof Server) != 0) {
        std::fprintf(stderr, "generator: cannot connect: %s\n", std::strerror(errno));
        Failed = true;
        return;
    }
    const int one = 1;
    setsockopt(c.Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Each read tells when its bytes came, however late this process reads.
    setsockopt(c.Fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    fcntl(c.Fd, F_SETFL, O_NONBLOCK);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.ptr = &c;
    epoll_ctl(Epoll, EPOLL_CTL_ADD, c.Fd, &e);
    const QByteArray host =
        QByteArray(inet_ntoa(Server.sin_addr)) + ":" + QByteArray::number(ntohs(Server.sin_port));
    c.Out += "GET / HTTP/1.1\r\nHost: " + host +
             "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    Flush(c);
}

void TEpollRun::Flush(TClient& c) {
    while (!c.Out.isEmpty()) {
        const ssize_t n = write(c.Fd, c.Out.constData(), std::size_t(c.Out.size()));
        if (n < 0) {
            if (errno == EAGAIN) break;
            return;
        }
        c.Out.remove(0, qsizetype(n));
    }
    Watch(c, !c.Out.isEmpty());
}

void TEpollRun::Send(TClient& c, const QJsonObject& message) {
    const QByteArray payload = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // A client's frame is masked (RFC 6455 5.3); the key is fixed, which
    // the server cannot tell from a random one.
    const unsigned char key[4] = {0x37, 0xfa, 0x21, 0x3d};
    QByteArray frame;
    frame.append(char(0x81));
    const qsizetype n = payload.size();
    if (n < 126) {
        frame.append(char(0x80 | n));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char((n >> 8) & 0xff));
        frame.append(char(n & 0xff));
    }
    frame.append(reinterpret_cast<const char*>(key), 4);
    for (qsizetype i = 0; i < n; ++i)
        frame.append(char(payload[i] ^ char(key[i % 4])));
    c.Out += frame;
    Flush(c);
}

void TEpollRun::Frames(TClient& c) {
    if (!c.Open) {
        const qsizetype end = c.In.indexOf("\r\n\r\n");
        if (end < 0) return;
        if (c.In.startsWith("HTTP/1.1 503") || (!c.In.startsWith("HTTP/1.1 101") && Restarting)) {
            // Too many connections waiting for their upgrade at once (or
            // the server going away): tried again shortly, as a client does.
            ++Retries;
            // Each time later, and spread, as a client backs off: at
            // once and in step, thousands would keep the server answering
            // only refusals.
            Retry(c, Backoff(c));
            return;
        }
        if (!c.In.startsWith("HTTP/1.1 101")) {
            std::fprintf(stderr, "generator: the server refused the upgrade\n");
            Failed = true;
            return;
        }
        c.In.remove(0, end + 4);
        c.Open = true;
        c.Refusals = 0;
        Send(c, {{"type", "hello"}, {"version", 1}});
    }
    for (;;) {
        if (c.In.size() < 2) return;
        const auto byte = [&](qsizetype i) { return uint64_t(uint8_t(c.In[i])); };
        const int opcode = int(byte(0) & 0x0f);
        uint64_t length = byte(1) & 0x7f;
        qsizetype at = 2;
        if (length == 126) {
            if (c.In.size() < 4) return;
            length = byte(2) << 8 | byte(3);
            at = 4;
        } else if (length == 127) {
            if (c.In.size() < 10) return;
            length = 0;
            for (int i = 0; i < 8; ++i)
                length = length << 8 | byte(2 + i);
            at = 10;
        }
        if (uint64_t(c.In.size() - at) < length) return;
        const QByteArray payload = c.In.mid(at, qsizetype(length));
        c.In.remove(0, at + qsizetype(length));
        if (opcode == 0x1) {
            OnText(c, payload);
        } else if (opcode == 0x9) {
            // A ping is answered with a pong of the same bytes, masked.
            QByteArray pong;
            pong.append(char(0x8a));
            pong.append(char(0x80 | payload.size()));
            pong.append(QByteArray(4, '\0'));
            pong.append(payload);
            c.Out += pong;
            Flush(c);
        } else if (opcode == 0x8) {
            // The close is answered, as every client does: the server
            // going away waits for the answers before it ends.
            QByteArray close;
            close.append(char(0x88));
            close.append(char(0x80 | std::min<qsizetype>(payload.size(), 125)));
            close.append(QByteArray(4, '\0'));
            close.append(payload.left(125));
            c.Out += close;
            Flush(c);
            return;
        }
    }
}

void TEpollRun::OnText(TClient& c, const QByteArray& text) {
    TTableRun& t = *c.Table;
    const bool state = text.contains("\"type\":\"state\"");
    // Stamped when read: the time the server took, and loopback.
    if (state && t.MoveSentNs >= 0 && c.Seat != t.Mover && !t.Seen[c.Seat]) {
        t.Seen[c.Seat] = true;
        if (Measuring) LatenciesMs.push_back(float(double(c.ReadNs - t.MoveSentNs) / 1e6));
    }
    const QJsonObject m = QJsonDocument::fromJson(text).object();
    const QString type = m["type"].toString();
    if (type == "welcome") {
        if (!c.Token.isEmpty())
            Send(c, {{"type", "resume"}, {"code", t.Code}, {"token", c.Token}});
        else if (c.Seat == 1)
            Send(c, {{"type", "newTable"}});
        else
            Send(c, {{"type", "join"}, {"code", t.Code}, {"name", QString("P%1").arg(c.Seat)}});
    } else if (type == "tableCreated") {
        t.Code = m["code"].toString();
        Send(c, {{"type", "join"}, {"code", t.Code}, {"name", "P1"}});
    } else if (type == "joined") {
        c.Seated = true;
        c.Token = m["token"].toString();
        if (c.Resuming || c.Seat != 1) return;
        if (Options.Strong) {
            for (int i = 0; i < 2; ++i)
                Send(c, {{"type", "addComputer"}, {"level", "strong"}});
            return;
        }
        for (int p = 2; p <= 3; ++p) {
            t.Clients[p] = std::make_unique<TClient>();
            t.Clients[p]->Table = &t;
            t.Clients[p]->Seat = p;
            Connect(*t.Clients[p]);
        }
    } else if (type == "state") {
        if (c.Resuming) {
            c.Resuming = false;
            bool all = true;
            for (int p = 1; p <= 3; ++p)
                all = all && t.Clients[p] && t.Clients[p]->Fd >= 0 && !t.Clients[p]->Resuming;
            if (all && !t.Served) {
                t.Served = true;
                ++ServedTables;
                ServedLastNs = std::max(ServedLastNs, c.ReadNs);
            }
        }
        OnState(c, m);
    } else if (type == "error" || type == "refused") {
        std::fprintf(stderr, "generator: %s\n", text.constData());
    }
}

void TEpollRun::OnState(TClient& c, const QJsonObject& state) {
    c.Moves = state["moves"].toObject();
    c.View = state["view"].toObject();
    const QJsonObject view = c.View;
    int played = 0;
    for (const QJsonValue& card : view["trick"].toArray())
        played += card.toInt() != 0;
    // What changes with every step of the game, as the network player keys it.
    c.StateKey = QByteArray::number(state["dealNumber"].toInt()) + "/" +
                 state["stage"].toString().toUtf8() + "/" + state["phase"].toString().toUtf8() +
                 "/" + QJsonDocument(view["bids"].toArray()).toJson(QJsonDocument::Compact) + "/" +
                 QByteArray::number(view["tricks"].toArray().size()) + "/" +
                 QByteArray::number(played);
    if (state["stage"].toString() == "over") return;
    const QJsonObject& moves = c.Moves;
    const bool any = moves["deal"].toBool() || moves["ok"].toBool() || moves["layAway"].toBool() ||
                     !moves["bids"].toArray().isEmpty() || !moves["cards"].toArray().isEmpty();
    if (!any || c.StateKey == c.AnsweredKey) return;
    if (Options.MoveMs <= 0 || moves["ok"].toBool()) {
        Answer(c);
        return;
    }
    Timers.emplace(NowNs() + int64_t(Options.MoveMs) * 1000000, TTimer{&c, c.StateKey});
}

void TEpollRun::Answer(TClient& c) {
    TTableRun& t = *c.Table;
    c.AnsweredKey = c.StateKey;
    const QJsonObject& moves = c.Moves;
    if (moves["ok"].toBool()) {
        Send(c, {{"type", "ok"}});
        return;
    }
    const auto pick = [&](const QJsonArray& list) {
        return list.at(qsizetype(t.Random() % uint64_t(list.size())));
    };
    QJsonObject move;
    if (moves["deal"].toBool()) {
        move = {{"type", "deal"}};
    } else if (!moves["bids"].toArray().isEmpty()) {
        move = {{"type", "bid"}, {"bid", pick(moves["bids"].toArray())}};
    } else if (moves["layAway"].toBool()) {
        QJsonArray ten = c.View.value("hand").toArray();
        for (const QJsonValue& card : c.View.value("talon").toArray())
            ten.append(card);
        const qsizetype first = qsizetype(t.Random() % uint64_t(ten.size()));
        qsizetype second = qsizetype(t.Random() % uint64_t(ten.size() - 1));
        if (second >= first) ++second;
        move = {{"type", "layAway"}, {"cards", QJsonArray{ten.at(first), ten.at(second)}}};
    } else {
        move = {{"type", "play"}, {"card", pick(moves["cards"].toArray())}};
    }
    if (Measuring) ++Moves;
    t.MoveSentNs = WallNs();
    t.Mover = c.Seat;
    std::fill(std::begin(t.Seen), std::end(t.Seen), false);
    Send(c, move);
}

void TEpollRun::Stdin() {
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        Stopped = Failed = true;
        return;
    }
    Pending.append(buffer, n);
    qsizetype end;
    while ((end = Pending.indexOf('\n')) >= 0) {
        const QByteArray line = Pending.left(end).trimmed();
        Pending.remove(0, end + 1);
        if (line == "measure") {
            Measuring = true;
            CpuStart = OwnCpuSeconds();
        } else if (line == "restart") {
            // What comes after the restart is not measured.
            if (Measuring) Cpu = OwnCpuSeconds() - CpuStart;
            Measuring = false;
            Restarting = true;
            ServedTables = int(Tables.size());
            std::printf("armed\n");
            std::fflush(stdout);
        } else if (line == "stop") {
            if (Measuring) Cpu = OwnCpuSeconds() - CpuStart;
            Measuring = false;
            Stopped = true;
        }
    }
}

int TEpollRun::Run() {
    Server.sin_family = AF_INET;
    Server.sin_port = htons(quint16(Options.Server.port()));
    if (inet_pton(AF_INET, Options.Server.host().toUtf8().constData(), &Server.sin_addr) != 1) {
        std::fprintf(stderr, "generator: the server is no IPv4 address\n");
        return 2;
    }
    Epoll = epoll_create1(EPOLL_CLOEXEC);
    epoll_event in{};
    in.events = EPOLLIN;
    in.data.ptr = nullptr; // standard input
    epoll_ctl(Epoll, EPOLL_CTL_ADD, STDIN_FILENO, &in);

    const int64_t start = NowNs();
    for (int n = Options.FirstTable; n < Options.FirstTable + Options.Tables; ++n) {
        auto t = std::make_unique<TTableRun>();
        t->Number = n;
        t->Random.seed(uint64_t(n) * 7919 + 1);
        t->Clients[1] = std::make_unique<TClient>();
        t->Clients[1]->Table = t.get();
        t->Clients[1]->Seat = 1;
        // The tables start spread over one pause, as the games of many
        // people would be: not all in step.
        const int64_t startMs =
            Options.MoveMs > 0 ? int64_t(n) * Options.MoveMs / std::max(1, Options.AllTables) : 0;
        Timers.emplace(start + startMs * 1000000, TTimer{t->Clients[1].get(), {}});
        Tables.push_back(std::move(t));
    }

    const int seatsWanted = Options.Tables * (Options.Strong ? 1 : 3);
    bool toldSeated = false;
    const int64_t bound = start + int64_t(Options.BoundSeconds) * 1000000000;
    std::vector<epoll_event> ready(1024);
    std::vector<TClient*> readable;
    std::vector<TClient*> dropped;
    while (!Stopped && !Failed && NowNs() < bound) {
        const int64_t now = NowNs();
        int timeoutMs = 50;
        if (!Timers.empty())
            timeoutMs =
                int(std::clamp<int64_t>((Timers.begin()->first - now + 999999) / 1000000, 0, 50));
        const int n = epoll_wait(Epoll, ready.data(), int(ready.size()), timeoutMs);
        // Every ready socket is read before any frame is handled, each read
        // stamped as it returns.
        readable.clear();
        for (int i = 0; i < n; ++i) {
            auto* c = static_cast<TClient*>(ready[std::size_t(i)].data.ptr);
            if (!c) {
                Stdin();
                continue;
            }
            if (ready[std::size_t(i)].events & EPOLLOUT) Flush(*c);
            if (!(ready[std::size_t(i)].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
            int64_t stamp = 0;
            bool closed = false;
            const bool got = ReadStamped(c->Fd, c->In, stamp, closed);
            if (got) {
                c->ReadNs = stamp ? stamp : WallNs();
                readable.push_back(c);
            }
            if (closed || (ready[std::size_t(i)].events & (EPOLLHUP | EPOLLERR)))
                dropped.push_back(c);
        }
        for (TClient* c : readable)
            Frames(*c);
        for (TClient* c : dropped)
            Dropped(*c);
        dropped.clear();
        if (Restarting && !ToldServed && ServedTables == int(Tables.size()) && ServedLastNs > 0) {
            ToldServed = true;
            std::printf("served %d %lld\n", ServedTables, static_cast<long long>(ServedLastNs));
            std::fflush(stdout);
        }
        const int64_t due = NowNs();
        while (!Timers.empty() && Timers.begin()->first <= due) {
            const TTimer timer = Timers.begin()->second;
            Timers.erase(Timers.begin());
            TClient& c = *timer.Client;
            if (timer.Key.isEmpty() && c.Fd < 0)
                Connect(c);
            else if (!timer.Key.isEmpty() && c.Seated && !c.Resuming && timer.Key == c.StateKey &&
                     timer.Key != c.AnsweredKey)
                Answer(c);
        }
        if (!toldSeated) {
            int seated = 0;
            for (const auto& t : Tables)
                for (const auto& c : t->Clients)
                    seated += c && c->Seated;
            if (seated >= seatsWanted || NowNs() - start > int64_t(60) * 1000000000) {
                toldSeated = true;
                std::printf("seated %d\n", seated);
                std::fflush(stdout);
            }
        }
    }
    for (const auto& t : Tables)
        for (const auto& c : t->Clients)
            if (c && c->Fd >= 0) close(c->Fd);
    if (Failed || !Stopped) return 1;
    if (Restarting && !ToldServed) {
        int down = 0, connecting = 0, resuming = 0, back = 0;
        for (const auto& t : Tables)
            for (int p = 1; p <= 3; ++p) {
                const TClient* c = t->Clients[p].get();
                if (!c) continue;
                if (c->Fd < 0)
                    ++down;
                else if (!c->Open)
                    ++connecting;
                else if (c->Resuming)
                    ++resuming;
                else
                    ++back;
            }
        std::fprintf(stderr,
                     "generator: not every table back: %d down, %d connecting, %d resuming, %d "
                     "back, %d of %zu tables\n",
                     down, connecting, resuming, back, ServedTables, Tables.size());
    }
    if (Retries > 0)
        std::fprintf(stderr, "generator: %ld connections made again after 503\n", Retries);
    std::printf("result moves=%ld cpu=%.3f samples=%zu\n", Moves, Cpu, LatenciesMs.size());
    for (float ms : LatenciesMs)
        std::printf("%.4f\n", double(ms));
    std::fflush(stdout);
    return 0;
}

} // namespace

int RunEpollLoadWorker(const TWorkerOptions& options) {
    TEpollRun run(options);
    return run.Run();
}
