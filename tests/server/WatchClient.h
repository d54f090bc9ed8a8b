#pragma once
// A raw client of protocol version 2 that watches a table, and keeps every
// frame it receives.

#include "ServerFixture.h"

#include <memory>

// A connection that has said hello with version (and been welcomed).
inline std::unique_ptr<TRawClient> ClientOfVersion(const QUrl& url, int version) {
    auto client = std::make_unique<TRawClient>(url, false);
    client->Send({{"type", "hello"}, {"version", version}});
    EXPECT_FALSE(client->WaitForType("welcome").isEmpty());
    return client;
}

// A version 2 connection watching the table code; its "watching" frame was read.
inline std::unique_ptr<TRawClient> Watcher(const QUrl& url, const QString& code,
                                           const QString& name = "Wendy") {
    auto client = ClientOfVersion(url, 2);
    client->Send({{"type", "watch"}, {"code", code}, {"name", name}});
    EXPECT_FALSE(client->WaitForType("watching").isEmpty());
    return client;
}
