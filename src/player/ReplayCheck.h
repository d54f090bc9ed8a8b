#pragma once
// voru-player --replay FILE: a game record checked against the rules, its
// rows printed. Exit codes: 0 the record holds, 2 it cannot be read or is no
// game record, 4 it breaks the rules.

#include <QString>
#include <QStringList>

struct TReplayReport {
    int ExitCode = 0;
    QStringList Out; // the rows and the closing line
    QString Error;   // why it does not hold
};

TReplayReport CheckRecordFile(const QString& path);
// Prints the report and gives its exit code.
int RunReplayCheck(const QString& path);
