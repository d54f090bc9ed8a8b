/*
 * Keeps a table's watchers in a list in order of arrival, found by socket pointer, and writes and
 * reads the option that admits them.
 */
#include "server/TableWatchers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

void WriteWatchOptions(QJsonObject& options, bool watchersAllowed) {
    options["watchers"] = watchersAllowed;
}

bool WatchersAllowedBy(const QByteArray& options) {
    // Text that does not parse, or holds no boolean here, also gives true.
    return QJsonDocument::fromJson(options).object()["watchers"].toBool(true);
}

int TTableWatchers::Add(TWebSocket* socket, uint64_t connection, const QString& name) {
    auto watcher = std::make_unique<TWatcher>();
    watcher->Socket = socket;
    watcher->Connection = connection;
    // Remove leaves LastNumber alone: once 1, 2 and 3 have left, the next is 4.
    watcher->Number = ++LastNumber;
    watcher->Name = name;
    List.push_back(std::move(watcher));
    return LastNumber;
}

bool TTableWatchers::Remove(TWebSocket* socket) {
    return std::erase_if(List, [&](const auto& w) { return w->Socket == socket; }) > 0;
}

TTableWatchers::TWatcher* TTableWatchers::Find(const TWebSocket* socket) {
    for (const auto& w : List)
        if (w->Socket == socket) return w.get();
    return nullptr;
}
