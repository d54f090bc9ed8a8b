#pragma once
// A table's address: the server to connect to and the table's code, read
// from an invitation link "voru://HOST:PORT/CODE", or from a code typed with
// the server known already.

#include <QString>
#include <QUrl>

struct TTableAddress {
    QUrl Server; // ws:// or wss://
    QString Code;
};

// The port a server listens on unless told otherwise.
constexpr int DefaultServerPort = 7350;

// Reads a link; false, with what is wrong in plain words, when it is none.
bool ParseTableLink(const QString& text, TTableAddress& address, QString& error);
// What the Join box takes: a link, or a table code for server.
bool ParseTableInput(const QString& text, const QUrl& server, TTableAddress& address,
                     QString& error);
// A server address as typed ("host", "host:port", "ws://host:port" or
// "wss://host:port", the last two with a path where a proxy serves the game
// under one); false with why when it is none.
bool ParseServerAddress(const QString& text, QUrl& server, QString& error);
// A server's address as a person types it: "host:port" where that reads back
// as the same server, the whole URL otherwise.
QString ServerAddressText(const QUrl& server);
// The code as the server writes it: upper case, "XXXX-XXXX".
QString ShownTableCode(const QString& code);
// The link of a table of server.
QString TableLink(const QUrl& server, const QString& code);
// The address of the table's page that the server serves to browsers:
// http(s)://HOST:PORT[/path]/t/CODE, on the same address as its WebSocket.
QString BrowserTableLink(const QUrl& server, const QString& code);
// Plain WebSocket for a server on this machine or on a private network (a
// server started by a window for its local network), TLS otherwise.
QString SchemeForHost(const QString& host);
