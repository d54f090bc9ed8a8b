#pragma once
// The counters the game server reports on GET /metrics, and their text in
// the Prometheus exposition format (version 0.0.4), which every common
// scraper reads: one "# HELP" and "# TYPE" line and one sample per counter.

#include "server/TableStore.h"

#include <QByteArray>
#include <cstdint>

struct TServerMetrics {
    int Tables = 0;
    int Connections = 0;
    uint64_t MovesAccepted = 0; // commands the tables took, people's and computers'
    TStoreCounters Store;
    double UptimeSeconds = 0;
    bool Healthy = true;
};

// The Content-Type of the text below.
inline constexpr const char* MetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

QByteArray MetricsText(const TServerMetrics& metrics);
