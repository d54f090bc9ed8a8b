#include "window/FileSeat.h"

#include "window/ComputerPlayers.h"

#include <algorithm>

int TFileSeat::FreeSeats() const {
    if (!Voru.Connected() || Voru.MyNumber() == 0) return 0;
    // A leave empties the record: the copy is about to forget its game, and
    // no seat of it can be filled any more.
    if (LeaveWasPosted(Voru.Record())) return 0;
    const int players = std::clamp<int>(Voru.Record().Players, 0, 3);
    // A computer player started but not yet in the record holds its seat.
    QStringList joined;
    for (int p = 1; p <= players; ++p)
        joined << Voru.NameOf(p);
    int joining = 0;
    if (Computers)
        for (const QString& name : Computers->Names())
            if (!joined.contains(name)) ++joining;
    return std::max(0, 3 - players - joining);
}

void TFileSeat::AddComputer(TLevel level, const QString& name) {
    if (Computers) Computers->Add(Voru.GameDir, level, name);
}
