/*
 * Shared output and ending for both kinds of run; the exit is queued, so the current handler
 * finishes first.
 */
#include "player/RunOutput.h"

#include <QCoreApplication>

void PrintLine(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", qPrintable(text));
    std::fflush(stream);
}

uint32_t NameHash(const QString& name) {
    // FNV-1a over the UTF-8 bytes. Changing it changes what a given --seed plays.
    uint32_t hash = 2166136261u;
    for (char c : name.toUtf8())
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
}

void ExitLoopWith(int code) {
    QMetaObject::invokeMethod(
        qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

void PrintProblems(const QStringList& problems, int exitCode) {
    for (const QString& line : problems)
        PrintLine(stderr, "violation: " + line);
    if (exitCode == ExitLeft) PrintLine(stderr, "left: the game ended because a player left");
}
