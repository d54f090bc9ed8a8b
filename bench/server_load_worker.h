#pragma once
// One generator process of voru-server-load: it seats three network players
// at each of its share of the tables and plays at the pace asked for. The
// three players of a table are all in this process, so the time from one
// sending a move to the two others receiving the state that shows it is
// measured on one clock.
//
// It speaks with the process that started it in lines. On stdout:
// "seated N" once all its seats are taken (or after a minute with as many
// as were), and after "stop" the result: "result moves=M cpu=S samples=K"
// and K lines of one latency in milliseconds each. On stdin: "measure"
// starts counting, "stop" ends it. It ends by itself when stdin closes or
// its time bound passes.

#include <QUrl>

struct TWorkerOptions {
    QUrl Server;
    int FirstTable = 0;
    int Tables = 0;
    int AllTables = 0; // of every worker: the starts spread over one pause
    int MoveMs = 0;
    int BoundSeconds = 0;
    QString CaCert; // the server's certificate to trust, for wss://
    // Each table is one client and two strong computers of the server (the
    // epoll generator only); nothing is measured at them.
    bool Strong = false;
};

int RunLoadWorker(const TWorkerOptions& options);
