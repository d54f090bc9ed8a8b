#pragma once
// What the tests that start headless players as processes share: where the
// program is, and the card set file they deal from.

#include <QCoreApplication>
#include <QString>

// The players are built into the folder of the test programs.
inline QString PlayerPath() { return QCoreApplication::applicationDirPath() + "/voru-player"; }

// The 26 cards of the deck, as "Voru.Ini" lists them.
inline const char* const CardSetText =
    "[CARDS]\n"
    "47=\n45=\n48=\n46=\n43=\n41=\n44=\n42=\n2=\n38=\n50=\n34=\n30=\n"
    "26=\n1=\n37=\n49=\n33=\n3=\n39=\n51=\n35=\n4=\n40=\n52=\n36=\n";
