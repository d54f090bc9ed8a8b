#pragma once
// The watchers of one table: connections that see the table as its players
// do, but no hand, no talon and no laid-away cards while a deal runs
// (WatcherView.h). Each has its own stream of state frames, as a seat has.

#include "server/StateStreams.h"

#include <QJsonObject>
#include <QString>
#include <memory>
#include <vector>

class TWebSocket;

// A table's options as the store keeps them (TStoreWrite::Options), and
// whether they let others watch; a table of an older store lets them.
void WriteWatchOptions(QJsonObject& options, bool watchersAllowed);
bool WatchersAllowedBy(const QByteArray& options);

class TTableWatchers {
  public:
    struct TWatcher {
        TWebSocket* Socket = nullptr;
        uint64_t Connection = 0;
        int Number = 0; // 1, 2, 3, ... at this table, never the same twice
        QString Name;
        TStateStreams Stream; // its frames go out as those of seat 0
    };
    // The most watchers a table takes at once.
    static constexpr int MaxPerTable = 200;

    // The new watcher's number.
    int Add(TWebSocket* socket, uint64_t connection, const QString& name);
    // False when socket was no watcher here.
    bool Remove(TWebSocket* socket);
    TWatcher* Find(const TWebSocket* socket);
    int Count() const { return int(List.size()); }
    const std::vector<std::unique_ptr<TWatcher>>& All() const { return List; }

  private:
    std::vector<std::unique_ptr<TWatcher>> List;
    int LastNumber = 0;
};
