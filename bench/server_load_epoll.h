#pragma once
// A generator process of voru-server-load that plays its tables over raw
// sockets and one epoll loop, with no Qt socket or WebSocket layer and no
// strategy: it answers each state with a random move of those the state
// offers. What it measures is the server's time: every socket that is ready
// is read first, each read stamped as it returns, and only then are the
// frames read parsed and answered, so the time one client takes to answer
// a frame is never counted in another client's latency.
//
// It speaks with the starting process as server_load_worker.h describes;
// plain ws:// on loopback only.

#include "server_load_worker.h"

int RunEpollLoadWorker(const TWorkerOptions& options);
