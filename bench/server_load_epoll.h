#pragma once
// A generator process of voru-server-load that plays its tables over raw
// sockets and one epoll loop, with no Qt socket or WebSocket layer and no
// strategy: it answers each state with a random move of those the state
// offers. What it measures is the server's time: a move is stamped just
// before it is written, and a frame with the kernel's stamp of when its
// bytes reached the client's socket (SO_TIMESTAMPNS), so neither this
// process's own work nor its wait for a core is counted. Every socket that
// is ready is read before any frame is handled.
//
// It speaks with the starting process as server_load_worker.h describes;
// plain ws:// on loopback only.

#include "server_load_worker.h"

int RunEpollLoadWorker(const TWorkerOptions& options);
