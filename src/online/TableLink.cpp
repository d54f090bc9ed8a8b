/*
 * Turns what a person types or pastes into a server URL and a table code, and turns such pairs
 * back into text to show or share. The parsers return false with a full sentence in error when the
 * text does not read; the two that fill an address write to it only once everything has passed.
 * Each server they build goes through ServerOf, which checks host and port and, when no scheme was
 * typed, lets SchemeForHost choose between ws and wss. ParseTableInput hands anything with "://"
 * to ParseTableLink and otherwise pairs a bare code with the server it is given.
 */
#include "online/TableLink.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

// U is refused in either case, and the hyphen is optional but may stand only in the middle:
// 7WMP-AM31 and 7wmpam31 both pass.
bool IsCode(const QString& code) {
    // Two groups of four signs of base 32; the server reads the look-alikes
    // O, I and L itself, so they are let through.
    static const QRegularExpression pattern("^[0-9A-Za-z]{4}-?[0-9A-Za-z]{4}$");
    return pattern.match(code).hasMatch() && !code.contains('U', Qt::CaseInsensitive);
}

bool IsPrivate(const QHostAddress& address) {
    if (address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast())
        return true;
    for (const auto& [net, bits] :
         {std::pair{"10.0.0.0", 8}, std::pair{"172.16.0.0", 12}, std::pair{"192.168.0.0", 16}})
        if (address.isInSubnet(QHostAddress(net), bits)) return true;
    return false;
}

// host and port into a server URL; false with why.
bool ServerOf(const QString& scheme, const QString& host, int port, QUrl& server, QString& error) {
    if (host.isEmpty()) {
        error = "it names no server";
        return false;
    }
    if (port < 1 || port > 65535) {
        error = "its port is not a number from 1 to 65535";
        return false;
    }
    // Starts from an empty URL, so no path or query of the caller's old value survives. From here
    // on server is overwritten even when the host then proves invalid.
    server = QUrl();
    server.setScheme(scheme.isEmpty() ? SchemeForHost(host) : scheme);
    server.setHost(host);
    server.setPort(port);
    if (!server.isValid()) {
        error = "its server name is not valid";
        return false;
    }
    return true;
}

} // namespace

QString SchemeForHost(const QString& host) {
    if (host.compare("localhost", Qt::CaseInsensitive) == 0) return "ws";
    QHostAddress address;
    return address.setAddress(host) && IsPrivate(address) ? "ws" : "wss";
}

// Hyphens are dropped before counting, so 7wmpam31 becomes 7WMP-AM31. Text without exactly eight
// other signs comes back trimmed and in capitals, its hyphens kept.
QString ShownTableCode(const QString& code) {
    QString c = code.trimmed().toUpper();
    c.remove('-');
    return c.size() == 8 ? c.left(4) + '-' + c.mid(4) : code.trimmed().toUpper();
}

QString ServerAddressText(const QUrl& server) {
    QString host = server.host();
    // QUrl gives an IPv6 host without brackets; they are put back so its colons do not run into
    // the port.
    if (host.contains(':')) host = '[' + host + ']';
    const QString typed = QString("%1:%2").arg(host).arg(server.port(DefaultServerPort));
    if ((server.path().isEmpty() || server.path() == "/") &&
        server.scheme() == SchemeForHost(server.host()))
        return typed;
    return server.toString();
}

// The link carries no ws or wss; ParseTableLink works it out from the host again.
QString TableLink(const QUrl& server, const QString& code) {
    QString host = server.host();
    if (host.contains(':')) host = '[' + host + ']';
    return QString("voru://%1:%2/%3").arg(host).arg(server.port(DefaultServerPort)).arg(code);
}

QString BrowserTableLink(const QUrl& server, const QString& code) {
    QUrl page = server;
    page.setScheme(server.scheme() == "wss" ? "https" : "http");
    QString path = server.path();
    // Trailing slashes go first, so /voru/ gives /voru/t/7WMP-AM31 with no doubled slash.
    while (path.endsWith('/'))
        path.chop(1);
    page.setPath(path + "/t/" + code);
    page.setQuery(QString());
    page.setFragment(QString());
    return page.toString();
}

bool ParseTableLink(const QString& text, TTableAddress& address, QString& error) {
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    auto bad = [&](const QString& why) {
        error = QString("\"%1\" is no table link: %2. A link looks like "
                        "voru://example.org:7350/7WMP-AM31.")
                    .arg(trimmed.left(80), why);
        return false;
    };
    if (trimmed.isEmpty()) return bad("it is empty");
    if (!url.isValid() || url.scheme().compare("voru", Qt::CaseInsensitive) != 0)
        return bad("it does not begin with voru://");
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return bad("it holds more than a server and a code");
    QString code = url.path();
    // One slash is taken from each end; any further one stays in the code and makes IsCode refuse
    // it.
    if (code.startsWith('/')) code.remove(0, 1);
    if (code.endsWith('/')) code.chop(1);
    if (code.isEmpty()) return bad("it names no table code");
    if (!IsCode(code)) return bad("\"" + code.left(30) + "\" is not a table code");
    QUrl server;
    QString why;
    if (!ServerOf(QString(), url.host(), url.port(DefaultServerPort), server, why)) return bad(why);
    address.Server = server;
    address.Code = ShownTableCode(code);
    return true;
}

bool ParseTableInput(const QString& text, const QUrl& server, TTableAddress& address,
                     QString& error) {
    const QString trimmed = text.trimmed();
    // A link brings its own server, so the one passed in matters only for a bare code.
    if (trimmed.contains("://")) return ParseTableLink(trimmed, address, error);
    if (!IsCode(trimmed)) {
        error = trimmed.isEmpty()
                    ? QString("Type the table's code (like 7WMP-AM31) or paste its link.")
                    : QString("\"%1\" is neither a table code (like 7WMP-AM31) nor a link.")
                          .arg(trimmed.left(80));
        return false;
    }
    if (!server.isValid() || server.host().isEmpty()) {
        error = "Type the server's address first.";
        return false;
    }
    address.Server = server;
    address.Code = ShownTableCode(trimmed);
    return true;
}

bool ParseServerAddress(const QString& text, QUrl& server, QString& error) {
    QString t = text.trimmed();
    auto bad = [&](const QString& why) {
        error = QString("\"%1\" is no server address: %2. Type a name or address, with the port "
                        "if it is not 7350: example.org:7350.")
                    .arg(t.left(80), why);
        return false;
    };
    if (t.isEmpty()) return bad("it is empty");
    QString scheme;
    if (t.startsWith("ws://", Qt::CaseInsensitive) || t.startsWith("wss://", Qt::CaseInsensitive) ||
        t.startsWith("voru://", Qt::CaseInsensitive)) {
        scheme = t.section("://", 0, 0).toLower();
        t = t.section("://", 1);
        // With voru cleared, the text is treated as if no scheme was typed: default port, scheme
        // by host, and no path allowed.
        if (scheme == "voru") scheme.clear();
    }
    const QUrl url("x://" + t, QUrl::StrictMode);
    // A path only with its scheme: a server behind a proxy that serves it
    // under a path of its host (wss://cards.example.org/voru/).
    QString path = url.path();
    if (path == "/") path.clear();
    if (!url.isValid() || (!path.isEmpty() && scheme.isEmpty()) || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        return bad("it is not a name with a port");
    QString why;
    // A URL without a port means its scheme's own, as a browser reads it.
    const int port = url.port(scheme == "wss" ? 443 : scheme == "ws" ? 80 : DefaultServerPort);
    if (!ServerOf(scheme, url.host(), port, server, why)) return bad(why);
    // Set last because ServerOf builds the URL afresh and would drop it.
    server.setPath(path);
    return true;
}
