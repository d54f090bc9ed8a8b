#pragma once
// The command line of voru-server.

#include "server/ServerConfig.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

struct TServerOptions {
    TServerConfig Config;
    QHostAddress Address = QHostAddress::LocalHost;
    quint16 Port = 7350;
    QString CertFile;
    QString KeyFile;
    bool AllowPlain = false;
    // Where the tables are kept: the SQLite database in StateDir, or the
    // database StoreUrl names; none at all with NoStore.
    QString StateDir;
    QString StoreUrl;
    bool NoStore = false;
};

// $STATE_DIRECTORY (under systemd), $XDG_STATE_HOME/voru-server, or
// ~/.local/state/voru-server.
QString DefaultStateDir();

struct TParsedServerOptions {
    std::optional<TServerOptions> Options;
    QString Text;     // help, or what is wrong
    int ExitCode = 0; // 0 for --help, 64 for bad arguments
};

TParsedServerOptions ParseServerOptions(const QStringList& arguments);
