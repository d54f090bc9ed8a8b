#include "server/ListenGroup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening socket like Qt's (address reuse, the same IPv6 scope), in
// the group of the port.
int GroupSocket(const sockaddr_storage& address, socklen_t size, int v6Only, int backlog) {
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    bool fine = ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) == 0;
    if (fine && address.ss_family == AF_INET6)
        fine = ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof v6Only) == 0;
    fine = fine && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
           ::listen(fd, backlog) == 0;
    if (fine) return fd;
    ::close(fd);
    return -1;
}

// The process's name for the port, or -1 when another holds it.
int TakePortName(quint16 port) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    // Abstract: the first byte is zero, and nothing is left on a disk.
    const int length = std::snprintf(name.sun_path + 1, sizeof name.sun_path - 1,
                                     "voru-server listening on port %u", unsigned(port));
    const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(length));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&name), size) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TListenGroup::~TListenGroup() {
    Close();
}

bool TListenGroup::Listen(QTcpServer& server, const QHostAddress& address, quint16 port,
                          int count) {
    Close();
    if (!server.listen(address, port)) return false;
    if (count < 2) return true;
    const int own = int(server.socketDescriptor());
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(own, reinterpret_cast<sockaddr*>(&bound), &size) != 0) return true;
    if (bound.ss_family != AF_INET && bound.ss_family != AF_INET6) return true;
    int v6Only = 0;
    socklen_t v6Size = sizeof v6Only;
    if (bound.ss_family == AF_INET6 &&
        ::getsockopt(own, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, &v6Size) != 0)
        return true;
    const quint16 boundPort = server.serverPort();
    PortName = TakePortName(boundPort);
    if (PortName < 0) return true;

    const int backlog = server.listenBacklogSize();
    server.close();
    std::vector<int> group;
    for (int i = 0; i < count; ++i) {
        const int fd = GroupSocket(bound, size, v6Only, backlog);
        if (fd < 0) break;
        group.push_back(fd);
    }
    if (!group.empty() && server.setSocketDescriptor(group.front())) {
        Others.assign(group.begin() + 1, group.end());
        return true;
    }
    // The port was lost in between, or Qt would not take the socket: the
    // usual way again, which tells what is wrong if it fails.
    for (const int fd : group)
        ::close(fd);
    Close();
    return server.listen(address, boundPort);
}

std::vector<int> TListenGroup::Descriptors(const QTcpServer& server) const {
    std::vector<int> all{int(server.socketDescriptor())};
    all.insert(all.end(), Others.begin(), Others.end());
    return all;
}

void TListenGroup::Close() {
    for (const int fd : Others)
        ::close(fd);
    Others.clear();
    if (PortName >= 0) ::close(PortName);
    PortName = -1;
}
