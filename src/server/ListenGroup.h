#pragma once
// Several listening sockets on one address and port (SO_REUSEPORT), each
// with a queue of its own. When every client comes back at once after a
// restart, one queue, capped by the system (somaxconn, 4,096 here), filled
// faster than one thread could accept, and each connection attempt dropped
// then waited a second for its client's system to try again. The system
// spreads new connections over the sockets of a group, so their queues
// together hold as many again per socket, and each is accepted from on its
// own (UpgradeIntake.h).
//
// The port stays the process's alone. A socket bound with SO_REUSEPORT
// lets any other socket of the same user bind the same port if it asks
// for SO_REUSEPORT too, so:
// - the port is first taken the usual way, without the option, which
//   fails as it always did when anything else holds it; only then is that
//   socket given back and the group bound in its place;
// - a socket bound without the option (any program's usual way, and so
//   another voru-server's first step) cannot bind beside the group;
// - and for the moment between the two, the process holds a name of its
//   own for the port (a socket in the system's abstract namespace, which
//   is per network namespace as ports are), so that two servers starting
//   at the same moment cannot both pass the first step and then share the
//   port: the one that finds the name taken keeps its usual socket.

#include <QHostAddress>
#include <QTcpServer>
#include <vector>

class TListenGroup {
  public:
    TListenGroup() = default;
    ~TListenGroup();
    TListenGroup(const TListenGroup&) = delete;
    TListenGroup& operator=(const TListenGroup&) = delete;

    // Listens on server as QTcpServer::listen does; then, with count above
    // one, puts count sockets sharing its port in the place of its socket
    // (the first is the server's own). Whatever of that fails, the server
    // listens as it did; false only when it does not listen at all.
    bool Listen(QTcpServer& server, const QHostAddress& address, quint16 port, int count);
    // The server's socket first, then the others (just the server's own
    // without a group).
    std::vector<int> Descriptors(const QTcpServer& server) const;
    // Closes the others and gives the port's name back; the server closes
    // its own.
    void Close();

  private:
    std::vector<int> Others;
    int PortName = -1;
};
