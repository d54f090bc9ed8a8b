#pragma once
// A real PostgreSQL server for a test, started by tests/support/postgres.sh
// on 127.0.0.1 and removed with this object (or, should the test process die,
// by the script's own watcher of this process). A test without PostgreSQL on
// the machine skips: Available() is false and Why() says why.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <unistd.h>

#ifndef VORU_POSTGRES_SCRIPT
#error "the build names tests/support/postgres.sh in VORU_POSTGRES_SCRIPT"
#endif

class TPostgresServer {
  public:
    TPostgresServer() {
        QProcess start;
        start.start("bash", {VORU_POSTGRES_SCRIPT, "start", QString::number(::getpid())});
        if (!start.waitForFinished(60000)) {
            start.kill();
            start.waitForFinished();
            Reason = "postgres.sh start did not finish in time";
            return;
        }
        const QString out = QString::fromUtf8(start.readAllStandardOutput());
        const QString err = QString::fromUtf8(start.readAllStandardError()).trimmed();
        for (const QString& line : out.split('\n')) {
            if (line.startsWith("url ")) ServerUrl = line.mid(4);
            if (line.startsWith("dir ")) Folder = line.mid(4);
        }
        if (start.exitCode() == 77) {
            Reason = err;
            Missing = true;
        } else if (start.exitCode() != 0 || ServerUrl.isEmpty()) {
            Reason = "PostgreSQL did not start: " + err;
        }
    }
    ~TPostgresServer() { Stop(); }
    TPostgresServer(const TPostgresServer&) = delete;
    TPostgresServer& operator=(const TPostgresServer&) = delete;

    // Stops the server at once, as a lost database would look to a client.
    void Stop() {
        if (Folder.isEmpty()) return;
        QProcess::execute("bash", {VORU_POSTGRES_SCRIPT, "stop", Folder});
        Folder.clear();
    }

    bool Available() const { return !ServerUrl.isEmpty() && !Folder.isEmpty(); }
    // True when PostgreSQL is not installed at all (a skip, not a failure).
    bool NotInstalled() const { return Missing; }
    QString Why() const { return Reason; }
    // postgresql://voru@127.0.0.1:PORT/voru
    QString Url() const { return ServerUrl; }
    // The URL of database name on the same server.
    QString UrlOf(const QString& name) const {
        return ServerUrl.left(ServerUrl.lastIndexOf('/') + 1) + name;
    }

  private:
    QString ServerUrl;
    QString Folder;
    QString Reason;
    bool Missing = false;
};
