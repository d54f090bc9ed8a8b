#include "server/WriteBatch.h"

#include "server/DirectSocket.h"

#include <algorithm>

namespace {

thread_local int Depth = 0;
thread_local std::vector<TDirectSocket*> Waiting;

} // namespace

TWriteBatch::TWriteBatch() {
    ++Depth;
}

TWriteBatch::~TWriteBatch() {
    if (--Depth > 0) return;
    // A send may close a socket (a failed write), which then forgets itself:
    // taken out one by one, never walked while it changes.
    while (!Waiting.empty()) {
        TDirectSocket* socket = Waiting.front();
        Waiting.erase(Waiting.begin());
        socket->SendBatched();
    }
}

bool TWriteBatch::Active() {
    return Depth > 0;
}

void TWriteBatch::Enlist(TDirectSocket* socket) {
    Waiting.push_back(socket);
}

void TWriteBatch::Forget(TDirectSocket* socket) {
    Waiting.erase(std::remove(Waiting.begin(), Waiting.end(), socket), Waiting.end());
}

void SendBatched(QTcpSocket* socket) {
    if (auto* direct = dynamic_cast<TDirectSocket*>(socket)) {
        TWriteBatch::Forget(direct);
        direct->SendBatched();
    }
}
