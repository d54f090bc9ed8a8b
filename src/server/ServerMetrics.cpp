/*
 * Renders one snapshot of the server's counters as a text page for a scraper. MetricsText appends
 * its samples in a fixed order through Add, and it neither keeps state nor changes the metrics it
 * is given.
 */
#include "server/ServerMetrics.h"

namespace {

void Add(QByteArray& text, const char* name, const char* type, const char* help,
         const QByteArray& value) {
    text += QByteArray("# HELP ") + name + ' ' + help + '\n';
    text += QByteArray("# TYPE ") + name + ' ' + type + '\n';
    // The name is wrapped in a QByteArray because adding ' ' to a bare const char* would move the
    // pointer instead of joining text. With 3 tables this line reads "voru_tables 3".
    text += QByteArray(name) + ' ' + value + '\n';
}

} // namespace

QByteArray MetricsText(const TServerMetrics& m) {
    QByteArray text;
    Add(text, "voru_tables", "gauge", "Tables the server holds.", QByteArray::number(m.Tables));
    Add(text, "voru_connections", "gauge", "Open WebSocket connections.",
        QByteArray::number(m.Connections));
    Add(text, "voru_moves_accepted_total", "counter",
        "Moves the tables accepted, of people and of computers.",
        QByteArray::number(m.MovesAccepted));
    Add(text, "voru_store_commits_total", "counter", "Transactions the store committed.",
        QByteArray::number(m.Store.Commits));
    Add(text, "voru_store_commit_seconds_total", "counter",
        "Time the store's commits took, in all.",
        QByteArray::number(m.Store.CommitSeconds, 'f', 6));
    Add(text, "voru_store_healthy", "gauge", "1 while the store answers, 0 otherwise.",
        m.Healthy ? "1" : "0");
    Add(text, "voru_uptime_seconds", "gauge", "Seconds since the server started.",
        QByteArray::number(m.UptimeSeconds, 'f', 3));
    return text;
}
